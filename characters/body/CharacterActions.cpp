// Actions and their animations, postures, the per-frame movement of the body, turning in place,
// and the held item.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/body/AnimationController.h"
#include "characters/body/AnimationSets.h"
#include "characters/body/BodySounds.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/GameModeNotices.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "physics/Collision.h"
#include "world/PickResult.h"
#include "world/World.h"

namespace {

// Heights at or above this count as no surface found; eyeHistory starts filled with it, so its
// empty slots are left out of the average.
constexpr float kNoHeight = 3.4e38f;

// Builds each action's ActionFlag byte from its number; an action out of range gets no flags.
// Example: 17 gives 0x17, which is ActionLocks, ActionUsesHands, ActionNoMovement and
// ActionNoTurning.
std::uint8_t ActionFlagsOf(int action)
{
    if (action < 0 || action >= Character::kActionCount)
        return 0;
    // Actions 0 to 15 carry no flags: they never lock, so any of them can be started over another,
    // and they leave the held item in use.
    if (action <= 15)
        return 0x00;
    // Action 16 has only ActionNoStance.
    if (action == 16)
        return 0x20;
    // Actions 17 to 20 are the ones the posture changes start: they lock, end the held item's use,
    // freeze movement and stop turning.
    if (action <= 20)
        return 0x17;
    // The odd actions add ActionNotRiding (0x40), so StartAction refuses them while riding; the
    // even ones have every other bit.
    if (action <= 32)
        return (action % 2) ? 0x7F : 0x3F; // 21, 23, ... 31 lock everything; 22 ... 32 less
    switch (action) {
    case 33: return 0x30;
    case 34: return 0x11;
    case 35:
    case 36: return 0x32;
    case 37:
    case 38:
    case 39: return 0x3F;
    case 44: return 0x3E;
    // Actions 40 to 43 get 0x25: ActionLocks, ActionNoMovement and ActionNoStance.
    default: return 0x25; // 40 to 43
    }
}

// Rows: action; columns: standing, crouching, prone. -1 = no change.
struct ActionRow {
    // One animation per posture column (standing, crouching, prone), read through the clamped
    // posture; -1 leaves the channel as it is.
    int animation[3];
    int alert[3]; // -1: the same as animation
    // Set: the channel stops looping, so the animation plays once.
    bool once;
    // Set: the end pose is kept. HoldsPose reads this, and PlayActionAnimation gives channel 0 no
    // switch times.
    bool hold;
};

// Indexed by action number, so it must keep exactly kActionCount rows. The channel is picked in
// GetActionAnimation, not here. Example: action 0 crouching plays 47, but plays 36 from alert[1]
// while alerted.
constexpr ActionRow kActionRows[Character::kActionCount] = {
    {{0, 47, 51}, {21, 36, -1}, false, false},   // 0
    {{1, 48, 52}, {22, 37, -1}, false, false},   // 1
    {{24, 39, 54}, {-1, -1, -1}, false, false},  // 2
    {{34, 49, 53}, {23, 38, -1}, false, false},  // 3
    {{25, 40, 55}, {-1, -1, -1}, false, false},  // 4
    {{26, 41, 56}, {-1, -1, -1}, false, false},  // 5
    {{27, 42, 57}, {-1, -1, -1}, false, false},  // 6
    {{28, 43, 58}, {-1, -1, -1}, false, false},  // 7
    {{21, 36, 61}, {-1, -1, -1}, false, false},  // 8
    {{22, 37, 61}, {-1, -1, -1}, false, false},  // 9
    {{24, 39, 61}, {-1, -1, -1}, false, false},  // 10
    {{23, 38, 61}, {-1, -1, -1}, false, false},  // 11
    {{25, 40, 61}, {-1, -1, -1}, false, false},  // 12
    {{26, 41, 61}, {-1, -1, -1}, false, false},  // 13
    {{27, 42, 61}, {-1, -1, -1}, false, false},  // 14
    {{28, 43, 61}, {-1, -1, -1}, false, false},  // 15
    {{18, 18, 62}, {-1, -1, -1}, false, false},  // 16 (channel 8)
    {{31, 50, 51}, {-1, -1, -1}, false, false},  // 17
    {{0, 46, 64}, {-1, -1, -1}, false, false},   // 18
    {{0, 46, 63}, {-1, -1, -1}, false, false},   // 19
    {{35, 50, 51}, {-1, -1, -1}, false, false},  // 20
    {{65, 66, 67}, {-1, -1, -1}, true, false},   // 21
    {{83, 84, 85}, {-1, -1, -1}, true, true},    // 22
    {{68, 69, 70}, {-1, -1, -1}, true, false},   // 23
    {{86, 87, 88}, {-1, -1, -1}, true, true},    // 24
    {{71, 72, 73}, {-1, -1, -1}, true, false},   // 25
    {{89, 90, 91}, {-1, -1, -1}, true, true},    // 26
    {{74, 75, 76}, {-1, -1, -1}, true, false},   // 27
    {{92, 93, 94}, {-1, -1, -1}, true, true},    // 28
    {{77, 78, 79}, {-1, -1, -1}, true, false},   // 29
    {{95, 96, 97}, {-1, -1, -1}, true, true},    // 30
    {{80, 81, 82}, {-1, -1, -1}, true, false},   // 31
    {{98, 99, 100}, {-1, -1, -1}, true, true},   // 32
    {{2, -1, -1}, {-1, -1, -1}, false, false},   // 33
    {{3, -1, -1}, {-1, -1, -1}, false, false},   // 34
    {{4, 4, 4}, {-1, -1, -1}, false, false},     // 35
    {{5, 5, 5}, {-1, -1, -1}, false, false},     // 36
    {{6, 6, 6}, {-1, -1, -1}, true, true},       // 37
    {{7, 7, -1}, {-1, -1, -1}, false, false},    // 38
    {{-1, -1, -1}, {-1, -1, -1}, false, false},  // 39 (keeps the animation)
    {{9, 9, 9}, {-1, -1, -1}, false, false},     // 40
    {{10, 10, 10}, {-1, -1, -1}, false, false},  // 41
    {{11, 11, 11}, {-1, -1, -1}, false, false},  // 42
    {{8, 8, 8}, {-1, -1, -1}, false, false},     // 43
    {{19, 19, 20}, {-1, -1, -1}, false, false},  // 44 (channel 8)
};

} // namespace

std::uint8_t Character::GetActionFlags(int action)
{
    // Public wrapper over the table in the unnamed namespace, so tests and subclasses can read the
    // flags.
    return ActionFlagsOf(action);
}

Character::ActionAnimation Character::GetActionAnimation(int action, int posture, bool alerted, bool burning)
{
    ActionAnimation result;
    if (action < 0 || action >= kActionCount)
        return result;
    // A posture outside 0 to 2 reads the nearest column rather than past the end of the row.
    const int p = std::clamp(posture, 0, 2);
    const ActionRow& row = kActionRows[action];
    // Only 16 and 44 drive channel 8; every other action drives channel 0.
    result.channel = (action == 16 || action == 44) ? 8 : 0;
    result.animation = row.animation[p];
    // The alert column wins only where it holds an index. Example: action 3 prone while alerted
    // keeps 53, because alert[2] is -1.
    if (alerted && row.alert[p] >= 0)
        result.animation = row.alert[p];
    // Action 22 on a burning body plays 101 in every posture, overriding both columns.
    if (action == 22 && burning)
        result.animation = 101;
    result.once = row.once;
    result.hold = row.hold;
    return result;
}

bool Character::HoldsPose(int action)
{
    // An action out of range holds no pose.
    return action >= 0 && action < kActionCount && kActionRows[action].hold;
}

// ------------------------------------------------------------------------------------------------
// Actions

bool Character::StartAction(int action, bool force)
{
    if (action < 0 || action >= kActionCount)
        return false;
    // Riding refuses only the actions that carry ActionNotRiding, the odd ones from 21 to 31, even
    // when forced.
    if ((GetActionFlags(action) & ActionNotRiding) && IsRiding())
        return false;
    // A dead body in water is switched to action 37, which holds its pose, whatever was asked.
    if (health < 1 && swimming)
        action = 37;
    // While swimming, the odd actions from 21 to 31 are refused even when forced; the even ones
    // from 22 to 32 are still allowed.
    if (swimming && (action == 21 || action == 23 || action == 25 || action == 27 || action == 29 || action == 31))
        return false;
    // A dead body keeps the pose its death ended in once the death's animation has played and
    // its lock is gone: whatever still asks it to stand or walk (a late network glide, the seat
    // of a vehicle's gun) would stand it up again. Only a forced start (a respawn, a death
    // reported over the network) or drifting into the water changes it.
    if (health < 1 && !force && action != 37 && HoldsPose(currentAction))
        return false;
    // Once an action with ActionLocks has started, every unforced start fails until a forced start
    // replaces it or actionLocked is cleared.
    if (actionLocked && !force)
        return false;
    // A forced start over a lock stops channel 0 before the new animation is requested.
    if (actionLocked && force && animation)
        animation->StopChannel(0, -1.0f);
    const std::uint8_t flags = GetActionFlags(action);
    // The lock follows the new action alone, so starting an action without ActionLocks clears it.
    actionLocked = (flags & ActionLocks) != 0;
    // Actions that need the hands first end the held item's use.
    if (flags & ActionUsesHands)
        StopUsingHeldItem();
    // Only currentAction changes here. UpdateAnimationState reads its flags through
    // previousAction, so a new action's movement and turning rules apply from the following
    // update.
    currentAction = action;
    PlayActionAnimation(action);
    return true;
}

void Character::PlayActionAnimation(int action)
{
    if (!animation)
        return;
    // Action 39 requests nothing new: it only makes channel 0 loop again.
    if (action == 39) {
        if (AnimationController::Channel* channel = animation->GetChannel(0))
            channel->loop = true;
        return;
    }
    const ActionAnimation wanted = GetActionAnimation(action, posture, alerted, burnTime > 0.0f);
    // Entries of -1 (action 33 crouching, for one) leave the channel playing what it plays.
    if (wanted.animation < 0)
        return;
    AnimationController::Channel* channel = animation->GetChannel(wanted.channel);
    if (!channel)
        return;
    if (wanted.channel == 8) {
        // The hands' channel restarts its request unless it plays it already.
        if (channel->playing == wanted.animation)
            return;
        animation->StopChannel(8, -1.0f);
        channel->requested = wanted.animation;
        channel->stopWhenDone = true;
        return;
    }
    // Actions flagged once stop the channel from looping; all the others loop.
    channel->loop = !wanted.once;
    channel->requested = wanted.animation;
    // A holding action gives channel 0 kNoSwitch for both switch times; with HoldsPose in
    // StartAction, this keeps a dead body lying in its pose.
    if (wanted.hold)
        animation->SetSwitchTimes(0, AnimationController::kNoSwitch, AnimationController::kNoSwitch);
}

void Character::ForgetAlert()
{
    if (!alerted)
        return;
    alerted = false;
    if (!animation || previousAction < 0)
        return;
    const bool burning = burnTime > 0.0f;
    const ActionAnimation alert = GetActionAnimation(previousAction, posture, true, burning);
    const ActionAnimation calm = GetActionAnimation(previousAction, posture, false, burning);
    AnimationController::Channel* channel = animation->GetChannel(alert.channel);
    if (channel && alert.animation != calm.animation && channel->requested == alert.animation)
        channel->requested = calm.animation;
}

// ------------------------------------------------------------------------------------------------
// Postures

void Character::SetRadiiForPosture()
{
    // Prone makes the body lower (y 2) and longer (z 5); standing and crouching share the same
    // radii.
    radii = posture == Prone ? Vector3(2.7f, 2.0f, 5.0f) : Vector3(2.7f, 3.0f, 2.7f);
}

void Character::SetPostureImmediate(int target)
{
    posture = std::clamp(target, 0, 2);
    SetRadiiForPosture();
}

bool Character::HasRoomForPosture(int target)
{
    World* world = World::Current();
    if (!world || target == Standing)
        return true;
    // Example: crouching allows a depth up to 3, prone up to 0.5. With gravity these become 0 and
    // -2.5, so a falling body 1 unit under the surface cannot crouch.
    const float depth = world->GetWaterHeight(position) - position.y;
    float limit = target == Crouching ? 3.0f : 0.5f;
    if (gravity)
        limit -= 3.0f;
    return depth <= limit;
}

bool Character::CanChangePosture(int target)
{
    // A change to the same number or a lower one (towards Standing) always passes; only a higher
    // number checks the water.
    if (target <= posture)
        return true;
    return HasRoomForPosture(target);
}

void Character::PostureNext(bool send)
{
    // Blocked while an action locks, while swimming or postureLocked, when dead, or while action
    // 39 was the one in effect.
    if (actionLocked || swimming || postureLocked || health < 1 || previousAction == 39)
        return;
    // One step round the cycle Standing, Crouching, Prone and back to Standing; Prone plus 1 wraps
    // to Standing.
    const int target = (posture + 1) % 3;
    if (!CanChangePosture(target))
        return;
    // The record carries the posture as it was before the change.
    if (IsNetworkGame() && send)
        LevelSession().Send(protocol::PostureNextRecord{.character = std::uint16_t(GetID()), .value = std::uint8_t(posture)},
                            protocol::Direction::Server());
    // The action is started before posture changes, so its animation comes from the old posture's
    // column: 19 from Prone, 17 otherwise. The posture changes even when StartAction refuses the
    // action.
    StartAction(posture == Prone ? 19 : 17, false);
    posture = target;
    SetRadiiForPosture();
}

void Character::PosturePrevious(bool send)
{
    if (actionLocked || swimming || postureLocked || health < 1 || previousAction == 39)
        return;
    // Adding 2 modulo 3 is one step back: Standing goes to Prone, Prone to Crouching, Crouching to
    // Standing.
    const int target = (posture + 2) % 3;
    if (!CanChangePosture(target))
        return;
    if (IsNetworkGame() && send)
        LevelSession().Send(
            protocol::PosturePreviousRecord{.character = std::uint16_t(GetID()), .value = std::uint8_t(posture)},
            protocol::Direction::Server());
    // Action 20 from Standing, 18 from the other two postures; both use the old posture's column,
    // as in PostureNext.
    StartAction(posture == Standing ? 20 : 18, false);
    posture = target;
    SetRadiiForPosture();
}

void Character::SetPosture(int target)
{
    // Example: from Standing to Prone, (0 + 1) % 3 is 1, not 2, so PosturePrevious goes there in
    // one step with action 20. From Prone to Standing, (2 + 1) % 3 is 0, so PostureNext is used.
    if (target == posture || target < 0 || target > 2)
        return;
    // One step only, the short way round.
    const bool next = (posture + 1) % 3 == target;
    if (next)
        PostureNext(true);
    else
        PosturePrevious(true);
}

// ------------------------------------------------------------------------------------------------
// The frame's movement

void Character::TestContacts(Vector3& movement)
{
    // Cleared on every call; only the first living character within 12 units (144 squared) of the
    // next position is kept.
    nearbyCharacter = nullptr;
    // Only living squad members and enemies push or are pushed.
    if (health < 1 || (kind != SquadKind && kind != EnemyKind))
        return;
    // Driving means holding a vehicle item; the vehicle's half width then sets the reach in place
    // of this body's radius.
    const bool driving = heldItem && heldItem->category == CarriedItem::Vehicle;
    const Vector3 next = position + movement;
    for (Character* other : RunningLevel::Scene().Characters()) {
        // A rider sits where the vehicle's body is: no one on foot bumps into him, and the vehicle
        // he rides would otherwise run him over as soon as it is driven fast.
        if (!other || other == this || other->health < 1 || (other->roles & Inactive) || !other->drawBody ||
            other->IsRiding())
            continue;
        // An enemy on foot only collides with other enemies.
        if (kind == EnemyKind && !driving && other->kind != EnemyKind)
            continue;
        Vector3 offset = other->position - next;
        const float d2 = offset.LengthSquared();
        if (!nearbyCharacter && d2 < 144.0f)
            nearbyCharacter = other;
        // Example: two bodies with radii.z 2.7 reach 6.4. At a distance of 5, the push below is
        // 6.4 - 5 + 0.1 = 1.5 units.
        float reach = other->radii.z + radii.z + 1.0f;
        if (driving)
            reach = heldItem->GetHalfWidth() + other->radii.z - 0.5f;
        if (d2 >= reach * reach)
            continue;
        // A player of another machine (controller 1) stands where his own machine puts him: there
        // the others push him, and his records bring him here. Pushed here too, each machine
        // would leave him somewhere else. Nor does he push anyone here: his glide to a place
        // received runs into where this machine's player has since been pushed, whose records then
        // push him on over there, and two players side by side shove each other across the map.
        if (!driving && (GetController() == 1 || other->GetController() == 1))
            continue;
        // The push points from the next position towards the other and is taken off the movement,
        // so this character backs out of the overlap. y is cleared after scaling, so a height
        // difference shortens the horizontal part.
        Vector3 push = offset;
        push.Normalize();
        push *= (reach - std::sqrt(d2)) + 0.1f;
        push.y = 0.0f;
        movement -= push;
        // A vehicle faster than 25 kills a body that is not already hurt. hurtTime 2 makes this
        // check skip that body while hurtTime stays positive.
        if (driving && other->hurtTime <= 0.0f && heldItem->GetSpeed() > 25.0f) {
            // In the tutorial, squad members are not run over: the push is undone, and the vehicle
            // passes through them.
            if (other->kind == SquadKind && RunningLevel::Scene().IsTutorial()) {
                movement += push;
                continue;
            }
            // With no owner on the vehicle, 0xFFFF goes as the killer.
            const std::int16_t killer = heldItem->owner ? heldItem->owner->GetID() : std::int16_t(-1);
            other->Die(true, killer == -1 ? 0xFFFF : killer, 1, heldItem->name);
            // The forced action 22 lays the body down and holds the pose (row 22 holds), even over
            // a lock.
            other->StartAction(22, true);
            RunningLevel::Sounds().PlayCarHitBodySound(other->position);
            other->hurtTime = 2.0f;
        }
    }
}

void Character::UpdateSwimming()
{
    World* world = World::Current();
    if (!world)
        return;
    const float water = world->GetWaterHeight(position) + world->GetWaveHeight(position);
    const float ground = world->GetTerrainHeightSmooth(position);
    const float clearance = collides ? 2.0f : 5.0f;
    // Example: water at 10 with collision gives a limit of 8.01; a living body swims only if both
    // its feet and the ground lie at or below that.
    const float limit = water - (clearance - 0.01f);
    bool swims = false;
    if (health >= 1)
        swims = ground <= limit && position.y <= limit && water >= ground;
    else
        swims = swimming && water >= ground;
    if (!swims) {
        swimming = false;
    } else {
        // Strokes only while it moves ahead or to the right: backing or drifting left it treads water.
        const bool still = moveInput.x < 0.01f && moveInput.z < 0.01f;
        swimming = true;
        // Unforced, so a locked action keeps its animation while the body swims.
        StartAction(still ? 35 : 36, false);
        if (health < 1)
            position.y = water - 5.0f;
        else
            position.y = water - (collides ? 2.5f : 5.5f);
    }
    // More than 10 units under both the water and the ground counts as below the world.
    if (position.y < water - 10.0f && position.y < ground - 10.0f)
        RescueBelowWorld(water, ground);
}

void Character::RescueBelowWorld(float water, float ground)
{
    (void)water;
    (void)ground;
    // Being put back is no fall: the speed gathered falling through the world would hurt him as
    // he lands, the more the longer the frames.
    fallRate = 1.0f;
    // The height is taken from the scene at the current x and z; the water and ground passed in
    // are not used.
    float height = RunningLevel::Scene().GroundHeight(position);
    if (height >= kNoHeight) {
        // Walk along the facing at the top of the world until a surface is found; bounded, and
        // when the map never answers the character goes back to where it last stood.
        Vector3 forward(rotation.m[6], 0.0f, rotation.m[8]);
        forward.Normalize();
        if (forward.LengthSquared() == 0.0f)
            forward = Vector3(0.0f, 0.0f, 1.0f);
        Vector3 probe = position;
        bool found = false;
        // One unit a step. Example: half sizes of 100 by 100 allow 416 steps.
        const int limit = int(2.0f * (HalfMapWidth() + HalfMapDepth())) + 16;
        for (int step = 0; step < limit && !found; ++step) {
            probe.y = 10000.0f;
            probe += forward;
            // A probe that leaves the map restarts at the map's centre and walks on from there
            // along the same facing.
            if (std::fabs(probe.x) > HalfMapWidth() || std::fabs(probe.z) > HalfMapDepth())
                probe = Vector3(0.0f, 10000.0f, 0.0f);
            height = RunningLevel::Scene().GroundHeight(probe);
            found = height < kNoHeight;
        }
        if (!found) {
            LogToEngine("Character below the world found no ground; put back at its last position");
            position = lastSetPosition;
            // No ground anywhere: 4 units above the last position SetPosition was given.
            position.y += 4.0f;
            return;
        }
        position.x = probe.x;
        position.z = probe.z;
    }
    // The character lands 4 units above the surface that was found.
    position.y = height + 4.0f;
}

void Character::UpdateAnimationState(float t, bool animate)
{
    // 1. Turn.
    if (!turnLocked && turnAngle != 0.0f) {
        Matrix3 turn;
        turn.FromAxisAngle(turnAngle, Vector3(0.0f, 1.0f, 0.0f));
        // The turn is about the world's up axis, left-multiplied onto the current rotation.
        rotation = turn * rotation;
    }
    // Runs after the turn, so the aim follows this frame's rotation.
    RebuildAimRotation();

    // 2. Actions that hold the character still.
    const std::uint8_t flagsInEffect = GetActionFlags(previousAction);
    if (flagsInEffect & ActionNoMovement)
        moveInput = Vector3();
    // Prone and playing 62 on channel 8 (action 16) or 61 on channel 0 (actions 8 to 15) also
    // holds the body still.
    if (posture == Prone && animation &&
        (animation->GetChannelAnimation(8) == 62 || animation->GetChannelAnimation(0) == 61))
        moveInput = Vector3();
    // A tiny forward input during posture changes or turns makes lastMove non-zero, so step 13
    // still runs the bob and the footsteps, while the body hardly moves.
    if ((previousAction >= 17 && previousAction <= 20) || turnAngle != 0.0f)
        moveInput.z += 0.001f;

    // 3.
    if (currentAction != previousAction)
        footstepDistance = 0.0f;
    previousAction = currentAction;

    // 4. The movement in the world.
    Matrix3 frame = rotation;
    // In moveMode 1, movement also follows the aim node's pitch and torso turn; otherwise only the
    // body's rotation.
    if (moveMode == 1)
        frame = aimNode.rotation * rotation;
    // moveInput is a speed per second in the body's frame, turned into this frame's world
    // displacement.
    Vector3 movement = frame.Transform(moveInput * t);

    // 5. Remote glide.
    if (animate && glideTime > 0.0f) {
        // Glides only for the time left. Example: 0.05 s left on a 0.1 s frame moves 0.05 s worth,
        // and glideTime becomes 0.
        const float step = std::min(t, glideTime);
        movement.x += glideVelocity[0] * step;
        movement.z += glideVelocity[1] * step;
        glideTime = std::max(0.0f, glideTime - t);
        const Matrix3 toBody = rotation.Transpose();
        // The glide, in the body's frame plus the input, picks the walk: action 0 first, then each
        // matching start overrides it. Example: walking forward and to the right starts 0, then 5,
        // then 1, and 1 is what plays.
        Vector3 local = toBody.Transform(Vector3(glideVelocity[0], 0.0f, glideVelocity[1])) + moveInput;
        StartAction(0, false);
        if (local.x > 0.0f)
            StartAction(running ? 7 : 5, false);
        if (local.x < 0.0f)
            StartAction(running ? 6 : 4, false);
        if (local.z > 0.001f && !running)
            StartAction(1, false);
        if (local.z < 0.0f && !running)
            StartAction(2, false);
        if (local.z != 0.0f && running)
            StartAction(3, false);
    }

    // 6. Contacts.
    TestContacts(movement);

    // 7. Falling.
    if (moveMode == 0 && gravity)
        movement.y -= fallRate * (posture == Prone ? 0.1f : 1.0f) * t;

    // 8. Prone on a slope.
    World* world = World::Current();
    // Prone bodies are tilted to match the floor heights measured 4 units ahead and 4 behind, each
    // probe starting 2 units up.
    if (posture == Prone && world) {
        bodyNode.rotation = Matrix3();
        Vector3 forward(rotation.m[6], 0.0f, rotation.m[8]);
        forward.Normalize();
        PickResult aheadHit, behindHit;
        Vector3 ahead = position + forward * 4.0f;
        Vector3 behind = position - forward * 4.0f;
        ahead.y += 2.0f;
        behind.y += 2.0f;
        // The nearest surface below each point, a bridge's or a roof's as well as the terrain's.
        const float aheadY = world->GetFloorHeightEx(ahead, &aheadHit, nullptr);
        const float behindY = world->GetFloorHeightEx(behind, &behindHit, nullptr);
        if (aheadY < kNoHeight && behindY < kNoHeight) {
            const bool level = aheadHit.normal.x == 0.0f && aheadHit.normal.z == 0.0f && behindHit.normal.x == 0.0f &&
                               behindHit.normal.z == 0.0f;
            // A drop of more than 3 between two flat surfaces (vertical normals) is a ledge: the
            // body rises to Crouching, with no network record sent.
            if (std::fabs(aheadY - behindY) > 3.0f && level) {
                PosturePrevious(false);
            } else if (std::fabs(aheadY - behindY) > 0.01f) {
                // Example: the floor behind lies 1 higher than the floor ahead, so the body turns
                // atan2(1, 8), about 0.124 rad, about x.
                const float angle = std::atan2(behindY - aheadY, 8.0f);
                bodyNode.rotation.FromAxisAngle(angle, Vector3(1.0f, 0.0f, 0.0f));
            }
        }
    }

    // 9. Apply.
    const Vector3 before = position;
    // Without collision, the move is added as it is and the model sits at the character's origin;
    // with collision, the model is lowered by radii.y.
    if (!collides) {
        bodyNode.position = Vector3();
        position += movement;
    } else {
        bodyNode.position = Vector3(0.0f, -radii.y, 0.0f);
        MoveWithCollision(t, true, true, true, movement);
        // A prone body that cannot slide any further rises to Crouching and sends the record.
        if (CollisionSlideExhausted() && posture == Prone)
            PosturePrevious(true);
    }

    // 10-11. Water and the rescue from below the world.
    UpdateSwimming();

    // 12. Bookkeeping.
    lastMove = moveInput;
    previousTurnAngle = turnAngle;
    // The speed actually reached, pushes, collision and water included; zero on a zero-length
    // frame.
    velocity = t > 0.0f ? (position - before) * (1.0f / t) : Vector3();
    // Input and turn are used up by each update and must be set again before the next.
    moveInput = Vector3();
    turnAngle = 0.0f;
    if (world)
        world->WorldToCell(position.x, position.z, cellColumn, cellRow);

    // 13. Steps.
    if (moveMode == 0 && (lastMove.x != 0.0f || lastMove.z != 0.0f)) {
        const AnimationController::Channel* legs = animation ? animation->GetChannel(0) : nullptr;
        const float speed = legs ? legs->speed : -1.0f;
        // The bob climbs and falls between 0 and 0.5 at k times the leg channel's speed. Example:
        // speed 1 walking, 0.1 s frames: 0.2 a frame.
        const float k = running ? 2.5f : 2.0f;
        bob += k * speed * bobDirection * t;
        if (bob >= 0.5f) {
            bob = 0.5f;
            bobDirection = -1.0f;
        } else if (bob <= 0.0f) {
            bob = 0.0f;
            bobDirection = 1.0f;
        }
        footstepDistance += speed * t;
        int playing = legs ? legs->playing : -1;
        // These four animations take their step lengths from the entries of 22, 23, 37 and 38.
        if (playing == 33) playing = 22;
        else if (playing == 34) playing = 23;
        else if (playing == 48) playing = 37;
        else if (playing == 49) playing = 38;
        const float step = GetStepLength(footDue, playing);
        // When the distance passes the step length of the foot due, that foot's tile sound plays
        // and the other foot is due next; a step length of 0 plays no steps.
        if (playing >= 0 && step != 0.0f && footstepDistance > step) {
            footstepDistance = 0.0f;
            const int foot = footDue;
            footDue = 1 - footDue;
            // The tile comes from the cell found in step 12.
            const int tile = world ? world->GetCellTileIndex(cellColumn, cellRow) : 0;
            RunningLevel::Sounds().PlayTileSound(foot, tile, position, running);
        }
    }

    // 14-15. Eye height, attachments, the transform.
    UpdateEyeHeight(t);
    // Across and up the view keeps what its owner set (the player's shoulder while zoomed).
    attachNode.position.z = viewMode == 0 ? 0.0f : -attachOffset;
    // Runs only when the scene has a current player soldier.
    if (triggerProximity) {
        if (Character* player = RunningLevel::Scene().CurrentPlayer())
            triggerProximity(position, player->position);
    }
}

float Character::GetActionProgress() const
{
    // Measures channel 0's clock against the duration of variation control 0. Example: a clock of
    // 1.2 on a 1.0 animation gives 1.
    AnimationControl* control = animation ? animation->GetVariationControl(0) : nullptr;
    const float duration = control && model ? model->GetDuration(control) : 0.0f;
    if (!(duration > 0.0f))
        return 1.0f;
    return std::clamp(animation->GetChannelClock(0), 0.0f, duration) / duration;
}

void Character::UpdateEyeHeight(float t)
{
    // Without a model or a head bone, the head is taken as 5 units up.
    float head = 5.0f;
    if (model && bones[Head] >= 0) {
        Vector3 local;
        model->GetBonePosition(bones[Head], local);
        head = local.y + bodyNode.position.y;
    }
    // In view mode 0 the eye is bob + 1.7 below the head; otherwise 1.5 below, raised 3 when prone
    // and by seatRaise.
    float eye = viewMode == 0 ? head - (bob + 1.7f) : head - 1.5f + (posture == Prone ? 3.0f : 0.0f) + seatRaise;
    // swimBlend moves 4 a second, so it takes 0.25 s to reach full, or to fall back to nothing, as
    // swimming starts or stops.
    swimBlend = swimming ? std::min(1.0f, swimBlend + 4.0f * t) : std::max(0.0f, swimBlend - 4.0f * t);
    eye += 5.5f * swimBlend;
    // UpdateAnimationState sets bodyNode.position before it calls this, so the raise does not
    // build up from frame to frame.
    bodyNode.position.y += 5.5f * swimBlend;
    float sum = eye;
    int count = 1;
    // Averages this eye height with up to three earlier ones. On the first call every slot is
    // kNoHeight, so the count stays 1.
    for (float previous : eyeHistory) {
        if (previous < kNoHeight) {
            sum += previous;
            ++count;
        }
    }
    const float averaged = sum / float(count);
    eyeHistory[2] = eyeHistory[1];
    eyeHistory[1] = eyeHistory[0];
    eyeHistory[0] = eye;
    aimNode.position = Vector3(0.0f, averaged, 0.0f);
}

void Character::UpdateTurning(float t)
{
    if (kind == EnemyKind || !animation)
        return;
    // turningTimer adds up the time spent turning; it is zeroed only once the body has been still
    // for more than 0.05 s.
    if (turnRate != 0.0f) {
        turningTimer += t;
        stillTimer = 0.0f;
        rememberedRate = turnRate;
    } else {
        if (stillTimer > 0.05f)
            turningTimer = 0.0f;
        stillTimer += t;
    }
    AnimationController::Channel* turning = animation->GetChannel(1);
    if (!turning)
        return;
    const bool moving = velocity.LengthSquared() > 0.001f;
    // The turn animation is wanted after 0.1 s of turning, or for a fast turn. Turning must still
    // go on, or the animation must already be playing, and neither ActionNoTurning nor turnLocked
    // may stop it.
    const bool wants = (turningTimer > 0.1f || std::fabs(turnRate) > 0.1f) &&
                       (std::fabs(turnRate) > 0.01f || turningPlayed > 0.0f) &&
                       !(GetActionFlags(currentAction) & ActionNoTurning) && !turnLocked;
    if (moving || !wants) {
        turning->requested = -1;
        turningPlayed = 0.0f;
        return;
    }
    static constexpr int kTurns[3][2] = {{29, 30}, {44, 45}, {59, 60}};
    // The posture picks the row and the remembered rate's sign picks the side, so a turn that has
    // stopped keeps its direction.
    turning->requested = kTurns[std::clamp(posture, 0, 2)][rememberedRate < 0.0f ? 0 : 1];
    // Squad turns play at 40 times the rate, kept between 0.2 and 1.3. Example: a rate of 0.02
    // plays at 0.8.
    const float speed = kind == SquadKind ? std::clamp(40.0f * std::fabs(rememberedRate), 0.2f, 1.3f) : 1.0f;
    animation->SetChannelSpeed(1, speed);
    turningPlayed += t;
}

// ------------------------------------------------------------------------------------------------
// The held item

bool Character::OwnsItem(CarriedItem* item) const
{
    // Null counts as owned, so SelectItem(nullptr) empties the hands.
    return !item || item == heldItem || item->owner == this;
}

void Character::SelectItem(CarriedItem* item)
{
    if (!OwnsItem(item))
        return;
    std::int16_t previousID = -1;
    // The old item is told its vehicle driver is leaving, its use ends and it is deselected; its
    // ID becomes the new item's previousItemID (-1 when nothing was held).
    if (heldItem) {
        if (heldItem->category == CarriedItem::Vehicle)
            heldItem->OnDriverLeaving(this);
        heldItem->EndUse();
        heldItem->Deselect();
        previousID = heldItem->GetID();
    }
    heldItem = item;
    if (item) {
        item->previousItemID = previousID;
        item->Select();
    }
}

void Character::SelectItemByID(std::int16_t id)
{
    GameObject* object = GameObject::GetByID(id);
    // An ID that is not an item leaves the hands empty.
    SelectItem(object && object->objectType == ItemType ? static_cast<CarriedItem*>(object) : nullptr);
}

void Character::SelectItemIfNewer(CarriedItem* item, std::uint32_t sequence)
{
    // Drops network selections that arrive late or twice. Example: after 5, another 5 is ignored
    // and 6 selects.
    if (sequence <= lastSelectSequence)
        return;
    lastSelectSequence = sequence;
    SelectItem(item);
}

void Character::SelectDefaultItem()
{
    // Preference order: a primary that is a non-explosive Weapon, then the secondary, then the
    // first item.
    CarriedItem* candidate = GetSecondaryWeapon();
    if (!candidate && !inventory.empty())
        candidate = inventory.front();
    CarriedItem* primary = GetPrimaryWeapon();
    if (primary && primary->category == CarriedItem::Weapon && !primary->IsExplosive())
        candidate = primary;
    // The held item is not selected a second time.
    if (candidate && candidate != heldItem)
        SelectItem(candidate);
}

void Character::TakeOutHeldItem()
{
    // A dead body keeps the pose its death laid it in: the item's animation set would stop every
    // animation and stand it up (the end camera takes out the whole squad's items, the fallen's
    // too).
    if (health < 1)
        return;
    drawHeldItem = true;
    if (!heldItem) {
        SelectDefaultItem();
        return;
    }
    // Ending the use before Select makes the item's selection run again from the start.
    heldItem->EndUse();
    heldItem->Select();
}

bool Character::UseHeldItem(bool force)
{
    if (!heldItem)
        return false;
    // Any attempt to use an item ends spawn protection, even one refused below.
    SetProtectionTime(0.0f);
    // While an action busies the hands, only a forced use goes ahead.
    if ((GetActionFlags(currentAction) & ActionUsesHands) && !force)
        return false;
    if (force && kind == SquadKind)
        EndStunnedLoop();
    if (force && animation) {
        // A forced use switches to the item's animation set first, stops channel 0 and forces
        // action 0.
        if (heldItem->animationSet >= 0 && heldItem->animationSet != animation->GetAnimationSet())
            animation->SetAnimationSet(heldItem->animationSet);
        animation->StopChannel(0, -1.0f);
        StartAction(0, true);
        const int defaultSet = RunningLevel::Animations().DefaultAnimationSet();
        // Alerted and not prone on a non-default set, channels 2, 3 and 4 are asked for 13, 12 and
        // 14.
        if (alerted && posture != Prone && animation->GetAnimationSet() != defaultSet) {
            animation->Request(2, 13);
            animation->Request(3, 12);
            animation->Request(4, 14);
        }
        // Fade-out is zeroed on these channels while their ease-in is set, then set to 0.3 s for
        // their later endings.
        for (int c : {2, 3, 4, 0})
            animation->SetChannelFadeOut(c, 0.0f);
        for (int c : {2, 3, 4, 0})
            animation->SetChannelEaseIn(c, 0.001f);
        for (int c : {2, 3, 4, 0})
            animation->SetChannelFadeOut(c, 0.3f);
    }
    return heldItem->BeginUse(force);
}

void Character::StopUsingHeldItem()
{
    if (heldItem)
        heldItem->EndUse();
}

bool Character::CanPickUp(CarriedItem* item)
{
    // Only an item nobody owns can be picked up.
    return item && !item->owner;
}

bool Character::PickUpItem(CarriedItem* item, bool force)
{
    if (!CanPickUp(item))
        return false;
    RunningLevel::Scene().RemoveLooseItem(item);
    const int slotKind = item->GetSlotKind();
    const bool knife = std::strcmp(item->name, "Knife") == 0;
    auto where = inventory.begin();
    // A forced pick-up, an item with no slot, a knife, or an empty inventory goes to the front.
    if (!force && slotKind >= 0 && !inventory.empty() && !knife) {
        CarriedItem* reference = nullptr;
        if (slotKind != 1 && GetSecondaryWeapon())
            reference = slotKind != 0 ? inventory.back() : inventory.front();
        else
            reference = GetPrimaryWeapon() ? GetPrimaryWeapon() : inventory.front();
        where = std::find(inventory.begin(), inventory.end(), reference) + 1;
    }
    inventory.insert(where, item);
    item->SetOwner(this);
    // Carried, it no longer expires as a loose item does.
    item->SetDeleteTime(0);
    // Sets ammoMergePending, so that carried belts are merged later.
    if (std::strcmp(item->name, "Ammo Belt") == 0)
        ammoMergePending = true;
    // Picking up a flag is reported to the game mode as a theft by this character.
    if (item->category == CarriedItem::Flag)
        RunningLevel::GameMode().StealFlag(item, this);
    return true;
}

void Character::DropItem(CarriedItem* item, const Vector3& point)
{
    // Only items this character owns can be dropped.
    if (!item || item->owner != this)
        return;
    inventory.erase(std::remove(inventory.begin(), inventory.end(), item), inventory.end());
    RunningLevel::Scene().AddLooseItem(item);
    // In a network game, items that expire when dropped start their loose timer, unless the
    // server's delay is 0.
    if (item->ExpiresWhenDropped() && IsNetworkGame() &&
        GetCharacterServerSettings().looseItemDelay != 0)
        item->StartLooseItemTimer();
    // The held item is let go while it still has this owner, before its owner is cleared.
    if (item == heldItem)
        SelectItem(nullptr);
    item->SetOwner(nullptr);
    Vector3 at = point;
    const float ground = RunningLevel::Scene().GroundHeight(point);
    // The item lands on the surface under the point when there is one, and at the point's own
    // height otherwise.
    if (ground < kNoHeight)
        at.y = ground;
    if (item->MovesWhenDropped())
        item->position = at;
    if (item->LiesDownWhenDropped()) {
        Matrix3 onSide, turn;
        // Items that lie down are turned 90 degrees about x, then given a random turn about y.
        onSide.FromAxisAngle(1.5707964f, Vector3(1.0f, 0.0f, 0.0f));
        turn.FromAxisAngle(frandomMT() * 6.2831855f, Vector3(0.0f, 1.0f, 0.0f));
        item->rotation = onSide * turn;
    }
}

CarriedItem* Character::FindItem(CarriedItem* item) const
{
    // Null returns the first entry; an item not carried returns null.
    if (!item)
        return inventory.empty() ? nullptr : inventory.front();
    const auto at = std::find(inventory.begin(), inventory.end(), item);
    return at == inventory.end() ? nullptr : *at;
}

CarriedItem* Character::FindNextItem(CarriedItem* item) const
{
    // Null returns the last entry; an item not carried, or the last one, returns null.
    if (!item)
        return inventory.empty() ? nullptr : inventory.back();
    const auto at = std::find(inventory.begin(), inventory.end(), item);
    if (at == inventory.end() || at + 1 == inventory.end())
        return nullptr;
    return *(at + 1);
}

CarriedItem* Character::FindItemByName(const char* name) const
{
    for (CarriedItem* item : inventory) {
        // Compares at most kNameSize characters; a null name matches nothing.
        if (name && std::strncmp(item->name, name, CarriedItem::kNameSize) == 0)
            return item;
    }
    return nullptr;
}

CarriedItem* Character::FindItemByType(int itemID) const
{
    for (CarriedItem* item : inventory) {
        if (item->itemID == itemID)
            return item;
    }
    return nullptr;
}

CarriedItem* Character::FindFlag() const
{
    for (CarriedItem* item : inventory) {
        if (item->category == CarriedItem::Flag)
            return item;
    }
    return nullptr;
}

CarriedItem* Character::GetPrimaryWeapon() const
{
    // With several primaries, the earliest in inventory order wins; GetSecondaryWeapon does the
    // same for slot kind 1.
    for (CarriedItem* item : inventory) {
        if (item->GetSlotKind() == 0)
            return item;
    }
    return nullptr;
}

CarriedItem* Character::GetSecondaryWeapon() const
{
    for (CarriedItem* item : inventory) {
        if (item->GetSlotKind() == 1)
            return item;
    }
    return nullptr;
}

void Character::DeleteInventory()
{
    // The held item is let go first, so its EndUse and Deselect run before it is deleted.
    if (heldItem)
        SelectItem(nullptr);
    std::vector<CarriedItem*> items;
    // Swapped out first, so the inventory is already empty before any item is deleted.
    items.swap(inventory);
    for (CarriedItem* item : items)
        delete item;
}
