/*
 * Runs a Player's per-frame update. Update first advances timers and, for the current player, the
 * view. A dead soldier then takes the death path, a computer-controlled one runs squad behaviour
 * (sight, targeting, state choice, joining, host broadcasts), and a human one runs input, network
 * movement reports, water checks and camera collision before the shared Character::Update. A human
 * soldier's view is kept in torsoYaw, pitch, attachOffset and cameraSideOffset; input changes
 * them, and they are folded into the body yaw when the soldier moves or zooms. On the network, the
 * current player reports its view to the server, ApplyRemoteAim takes other players' views, the
 * host tells clients about targets, allies and joins, and a remote client asks the host where far
 * soldiers are.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/objects/CarriedItem.h"
#include "characters/level/LevelScene.h"
#include "characters/level/WeaponQueries.h"
#include "characters/level/NetworkSession.h"
#include "protocol/Angles.h"
#include "characters/player/Player.h"
#include "characters/player/CameraFade.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/PlayerVoices.h"
#include "characters/player/SquadCommandView.h"
#include "characters/player/PlayerControls.h"
#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "media/Sound3D.h"
#include "physics/Collision.h"
#include "renderer/Device.h"
#include "world/World.h"
#include "world/props/PropClasses.h"

namespace {

// Pitch limits in radians, applied both to input and again at the end of every human Update, so
// nothing else can leave pitch outside this range for a frame.
constexpr float kMinimumPitch = -1.3089969f;
constexpr float kMaximumPitch = 1.5629815f;

// Moves value toward target at the rate, snapping within the tolerance.
float Approach(float value, float target, float elapsed, float rate, float snap)
{
    // Each call closes the fraction elapsed*rate of the gap. For example, from 0 toward 7 with
    // elapsed 0.1 and rate 6: first 4.2, then 5.88. Once the gap is under snap the value lands
    // exactly on target, which lets callers test for arrival with ==.
    value += (target - value) * elapsed * rate;
    return std::fabs(target - value) < snap ? target : value;
}

bool KeyDown(int action)
{
    // With no settings loaded, every action reads as not pressed.
    const Options* options = RunningLevel::Settings();
    const int key = options ? options->GetKeyForAction(action) : -1;
    // A key of 0 or -1 means the action is unbound and never reads as down. Otherwise only the
    // high bit of the returned state, the held flag, is tested.
    return key > 0 && (Application::Instance()->GetKeyState(key) & 0x8000) != 0;
}

int Option(int index, int fallback)
{
    const Options* options = RunningLevel::Settings();
    // The fallback is used only when no settings exist. A present setting is returned as stored,
    // even if it is zero.
    return options ? options->GetOption(index) : fallback;
}

// Option indices passed to Options::GetOption.
constexpr int kInvertMouse = 24;
constexpr int kAlwaysRun = 25;
constexpr int kSensitivityX = 27;
constexpr int kSensitivityY = 28;
// Held, this key lets input through a key gate, and in debug draw it turns the movement keys into
// camera adjustment.
constexpr int kCameraAdjustKey = 0x7A; // F11

// A target rated above this is engaged.
constexpr float kEngageRating = 10000.0f;
// How often the host tells where an ally without a squad is, and a client asks at most where a
// far soldier is.
constexpr float kAllyReportSeconds = 20.0f;
// The client compares this against differences of unsigned network-time values, so it still works
// when the clock wraps.
constexpr std::uint32_t kPositionAskMs = 3000;

// Remote movement bits.
constexpr std::uint8_t kBitForward = 0x01, kBitBackward = 0x02, kBitLeft = 0x04, kBitRight = 0x08, kBitRun = 0x40;

} // namespace

void Player::CycleViewMode()
{
    // The torso turn taken by the camera is added to the body yaw before being zeroed, so the
    // facing carries over into the new mode.
    Character::CycleViewMode();
    SetYaw(GetYaw() + torsoYaw);
    cameraSideOffset[0] = cameraSideOffset[1] = 0.0f;
    zoomed = 0;
    attachOffset = 7.0f;
    torsoYaw = 0.0f;
    // The field of view is reset at once rather than approached, because zoom is cleared in the
    // same step.
    RunningLevel::Controls().SetCameraFieldOfView(normalFieldOfView);
}

void Player::RecoverStamina(bool notify)
{
    // Stamina is restored only when the previous action was 38; any other action leaves it
    // unchanged.
    if (previousAction != 38)
        return;
    // The others learn it only of the local player's own squad: everyone else's recovers there too.
    if (notify && IsNetworkGame() && squad && squad == RunningLevel::Command().CurrentSquadRoster())
        RunningLevel::Network().Send(protocol::PlayerViewRecord{.character = std::uint16_t(GetID()), .flag = 0},
                                     protocol::Direction::Server());
    // Stamina is restored locally even when no message is sent.
    stamina = 100.0f;
}

void Player::RecordSentView(float pitchSent, float yawSent, float yawRateSent, float pitchRateSent, std::uint32_t time)
{
    // These are the values other machines extrapolate from. SendMovement measures drift against
    // them, so they must be recorded for every send.
    sentPitch = pitchSent;
    sentYaw = yawSent;
    sentYawRate = yawRateSent;
    sentPitchRate = pitchRateSent;
    sentTime = time;
    // This holds off the next send for 0.3 s; Update counts it down, and SendMovement does nothing
    // while it is positive.
    sendPause = 0.3f;
}

PlayerMovementReport Player::MovementReport()
{
    PlayerMovementReport report;
    report.character = GetID();
    report.keys = movementBits;
    report.position = position;
    report.pitch = pitch;
    // The camera's torso turn is added so others see the direction the player looks, not only the
    // body yaw.
    report.yaw = GetYaw() + torsoYaw;
    report.yawRate = GetTurnInputX();
    report.pitchRate = GetTurnInputY();
    return report;
}

void Player::SendMovement()
{
    // Only the current player of a network game who belongs to a squad reports, and only once the
    // throttle set by RecordSentView has run out.
    if (RunningLevel::Scene().CurrentPlayer() != this || !IsNetworkGame() || !squad || sendPause > 0.0f)
        return;
    // Behind a menu or in a paused game (its level still fading in) the player stands for the
    // others as he was last sent.
    if (!RunningLevel::Scene().IsPlayShown())
        return;
    PlayerMovementReport report = MovementReport();
    const std::uint32_t now = GetNetworkTime();
    // The difference is taken as a signed value, so a clock step backwards gives a negative age,
    // which is clamped to 0 below.
    const std::int32_t since = std::int32_t(now - sentTime);
    // A change of movement keys (sendNow) or more than 750 ms of silence forces a send, whatever
    // the view drift.
    bool send = sendNow != 0 || since > 750;
    if (!send) {
        // Where the others will see the view when a message sent now arrives, from the last values
        // sent, against where it will be by then.
        const float ping = float(std::max(RunningLevel::Network().AveragePing(), 0)) * 0.001f;
        const float t = float(std::max(since, 0)) * 0.001f + ping;
        // Compares where the others would extrapolate the last sent view at arrival time t against
        // where this view will be after one ping.
        const float pitchOff = sentPitch + sentPitchRate * t - (report.pitch + report.pitchRate * ping);
        const float yawOff =
            std::remainder(sentYaw + sentYawRate * t - (report.yaw + report.yawRate * ping), 6.2831853f);
        const float rates = report.yawRate * report.yawRate + report.pitchRate * report.pitchRate;
        // The allowed squared drift grows with the squared turn rates, with a floor of 1 times the
        // base. With both rates at 0 the limit is 0.09869605. Offsets of 0.2 and 0.2 give 0.08, so
        // nothing is sent; 0.25 and 0.2 give 0.1025, so a record is sent.
        send = pitchOff * pitchOff + yawOff * yawOff > std::max(1.0f, rates * 1.6211388f) * 0.09869605f;
    }
    if (!send)
        return;
    // Rates this small are snapped to exactly 0, so the receiver sees a still view and the
    // standing record is chosen below.
    if (std::fabs(report.yawRate) <= 0.0001f && std::fabs(report.pitchRate) <= 0.0001f)
        report.yawRate = report.pitchRate = 0.0f;
    sendNow = 0;
    // The recorded values are the ones actually sent, including the snapped rates, so the next
    // drift check matches what the receivers hold.
    RecordSentView(report.pitch, report.yaw, report.yawRate, report.pitchRate, now);
    // Standing when both turn rates are nought, moving with them otherwise.
    const std::uint8_t pitchByte = protocol::PitchToByte(report.pitch);
    const std::uint8_t yawByte = protocol::YawToByte(report.yaw);
    NetworkSession& network = RunningLevel::Network();
    if (std::abs(report.yawRate) <= 0.0001f && std::abs(report.pitchRate) <= 0.0001f)
        network.Send(protocol::PlayerStandingRecord{.time = network.Time(), .keys = report.keys,
                                                    .position = report.position, .pitch = pitchByte, .yaw = yawByte,
                                                    .character = std::uint16_t(report.character)},
                     protocol::Direction::Server());
    else
        network.Send(protocol::PlayerMovingRecord{.time = network.Time(), .keys = report.keys,
                                                  .position = report.position, .pitch = pitchByte, .yaw = yawByte,
                                                  .movement = {report.yawRate, report.pitchRate},
                                                  .character = std::uint16_t(report.character)},
                     protocol::Direction::Server());
}

void Player::ApplyRemoteAim(float newPitch, float newYaw, float remoteYawRate, float remotePitchRate,
                            std::uint32_t timeStamp, std::uint32_t sequence, std::uint8_t bits)
{
    // Views of the dead and of the locally controlled player are ignored. A sequence older than
    // the last accepted one is dropped, but an equal sequence is applied again.
    if (health <= 0 || RunningLevel::Scene().CurrentPlayer() == this || sequence < lastViewSequence)
        return;
    lastViewSequence = sequence;
    receivedBits = bits;
    yawRate = remoteYawRate;
    pitchRate = remotePitchRate;
    const std::uint32_t now = GetNetworkTime();
    // The view is extrapolated only for stamps in the past, so the unsigned subtraction cannot
    // wrap. For example, a stamp 200 ms old with a yaw rate of 1.5 adds 0.3 to the yaw.
    if (timeStamp < now) {
        const float d = float(now - timeStamp) * 0.001f;
        newPitch += remotePitchRate * d;
        newYaw += remoteYawRate * d;
    }
    SetPitch(newPitch);
    SetYaw(newYaw);
}

void Player::UpdateView(float elapsed)
{
    float offsetTarget = 7.0f;
    // The first matching case wins. A dead soldier gets the far death camera even in command view
    // or while zoomed.
    if (health <= 0)
        offsetTarget = 20.0f;
    else if (viewMode == 2 && !leavingCommandMode)
        offsetTarget = commandCameraHeight;
    else if (IsRiding())
        offsetTarget = attachOffset; // a rider watches from his vehicle's chase distance
    else if (zoomed)
        offsetTarget = 2.5f;
    // Every distance and side offset eases in at the same rate of 6, so zooming in and out moves
    // the camera smoothly rather than jumping.
    attachOffset = Approach(attachOffset, offsetTarget, elapsed, 6.0f, 0.01f);
    cameraSideOffset[0] = Approach(cameraSideOffset[0], zoomed ? 1.5f : 0.0f, elapsed, 6.0f, 0.01f);
    cameraSideOffset[1] = Approach(cameraSideOffset[1], zoomed ? -0.2f : 0.0f, elapsed, 6.0f, 0.01f);

    // Zoom narrows the view by a fixed 0.28 from the normal field of view. The setter is called
    // only when the value actually moved, which is once the approach has snapped.
    const float fovTarget = normalFieldOfView - (zoomed ? 0.28f : 0.0f);
    const float fov = RunningLevel::Controls().CameraFieldOfView();
    const float newFov = Approach(fov, fovTarget, elapsed, 6.0f, 0.006f);
    if (newFov != fov)
        RunningLevel::Controls().SetCameraFieldOfView(newFov);
    if (zoomed)
        RequestAnimationReset();

    const bool commandView = viewMode == 2 && !leavingCommandMode;
    if (commandView && health > 0)
        UpdateCommandView(elapsed);
    // This also runs while leaving command view, so the pitch eases back to 0 before the previous
    // view mode returns.
    if (commandView || health <= 0 || leavingCommandMode) {
        float pitchTarget = 0.0f;
        if (health <= 0)
            pitchTarget = 0.7853982f;
        else if (commandView)
            pitchTarget = 0.7f;
        pitch = Approach(pitch, pitchTarget, elapsed, 8.0f, 0.005f);
        // Exact equality is reached because Approach snaps within 0.005. The restore happens only
        // once the camera has settled.
        if (leavingCommandMode && pitch == pitchTarget) {
            leavingCommandMode = 0;
            viewMode = previousViewMode;
            RunningLevel::Command().LeftCommandView(this);
        }
    }
}

void Player::UpdateCommandView(float elapsed)
{
    Application* application = Application::Instance();
    Device* screen = application->GetDevice();
    int x = 0, y = 0;
    application->GetCursorPos(&x, &y);
    // This is the same action UpdateHumanInput reads as the run key.
    const bool fast = KeyDown(6);
    if (screen) {
        const int width = screen->GetTargetWidth(), height = screen->GetTargetHeight();
        const float turn = (fast ? 4.0f : 1.0f) * elapsed;
        const float climb = (fast ? 80.0f : 40.0f) * elapsed;
        // Edge scrolling needs the pointer on the outermost pixel column or row. Fast mode
        // multiplies the turn by 4 and the height change by 2. For example, at 0.02 s per frame a
        // slow climb is 0.8 units.
        if (x == 0)
            torsoYaw -= turn;
        else if (x == width - 1)
            torsoYaw += turn;
        if (y == 0)
            commandCameraHeight -= climb;
        else if (y == height - 1)
            commandCameraHeight += climb;
        // The command camera height is kept in 20 to 70, and UpdateView approaches this same value
        // as the camera distance.
        commandCameraHeight = std::clamp(commandCameraHeight, 20.0f, 70.0f);
    }

    // Marker colours: the soldier black, the others red when selected and grey otherwise, lighter
    // under the pointer (or inside the rectangle being dragged).
    const bool dragging = dragStartX != -1 && std::abs(x - dragStartX) > 10 && std::abs(y - dragStartY) > 10;
    Character* pointed = dragging ? nullptr : RunningLevel::Command().CharacterUnderPointer(x, y, SquadKind);
    for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
        Player* member = AsPlayer(squad->GetMember(i));
        if (!member)
            continue;
        if (member == this) {
            member->markerColour[0] = member->markerColour[1] = member->markerColour[2] = 0;
            continue;
        }
        bool under = member == pointed;
        if (dragging) {
            const int ax = int(member->screenAnchor[0]), ay = int(member->screenAnchor[1]);
            // Strict comparisons exclude a member whose anchor lies exactly on the rectangle's
            // edge.
            under = ax > std::min(x, dragStartX) && ax < std::max(x, dragStartX) && ay > std::min(y, dragStartY) &&
                    ay < std::max(y, dragStartY);
        }
        const float h = under ? 0.2f : 0.0f;
        if (member->selected) {
            // Highlighting adds 51. A selected member is red 204, or 255 under the pointer; an
            // unselected one is grey 127, or 178 after the conversion to int truncates 178.5.
            member->markerColour[0] = std::uint8_t(int(255.0f * h + 204.0f));
            member->markerColour[1] = member->markerColour[2] = 0;
        } else {
            const std::uint8_t grey = std::uint8_t(int(255.0f * h + 127.5f));
            member->markerColour[0] = member->markerColour[1] = member->markerColour[2] = grey;
        }
    }
}

void Player::UpdateDeepWater()
{
    World* world = World::Current();
    SquadRoster* current = RunningLevel::Command().CurrentSquadRoster();
    // Only members of the local player's current squad roster are checked, and not while standing,
    // locked in an action or still loading.
    if (!world || !current || !current->Contains(this) || posture == Standing || actionLocked || loadCountdown > 0.0f)
        return;
    Vector3 head;
    GetHeadPosition(&head);
    // When the water surface is above the head, PosturePrevious is called. Because a Standing
    // soldier returns early, the check repeats every frame until the posture is Standing or the
    // head clears the water.
    if (world->GetWaterHeight(position) > head.y)
        PosturePrevious(true);
}

void Player::CollideCamera()
{
    const Matrix4& aim = GetAimNode().world;
    const Vector3 origin = aim.GetTranslation();
    // The backward direction is the negated third row of the aim node's world matrix. A degenerate
    // matrix gives a zero vector, and the function returns before normalising it.
    Vector3 back(-aim(2, 0), -aim(2, 1), -aim(2, 2));
    if (back.LengthSquared() <= 0.0f)
        return;
    back.Normalize();
    // Map geometry between the aim point and the full-length camera is faded, measured before any
    // collision shortens the distance.
    if (World* world = World::Current())
        FadeMapBetweenCameraAndSoldier(*world, origin, back, attachOffset);
    if (viewMode == 1) {
        // The camera stops where an ellipsoid swept from the aim point toward it first touches.
        const Vector3 sweep = back * attachOffset;
        float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        CollisionSetMode(0, 1);
        CollisionSetEllipsoid(0.6f, 0.6f, 0.6f);
        CollisionSetMove(origin.x, origin.y, origin.z, orientation, sweep.x, sweep.y, sweep.z);
        Vector3 reached = origin;
        CollisionMove(&reached, orientation, nullptr);
        // The distance only ever shrinks here. Update restores the full length after
        // Character::Update, so a blocked camera is shortened for that frame only.
        attachOffset = std::min(attachOffset, (reached - origin).Length());
    }
    // Members of the other squads standing in the segment cut it too.
    for (const std::vector<Character*>& other : RunningLevel::AI().Squads()) {
        // The player's own squad is skipped so its members never push the camera in.
        if (std::find(other.begin(), other.end(), this) != other.end())
            continue;
        for (Character* member : other) {
            float t = 0.0f;
            // Each living member of another squad is treated as a vertical cylinder of its x
            // radius. The nearest hit in front of the aim point, closer than the current camera,
            // becomes the distance.
            if (member && member->health > 0 && RayCylinderIntersect(origin, back, member->position, member->radii.x, &t) &&
                t >= 0.0f && t < attachOffset)
                attachOffset = t;
        }
    }
}

void Player::UpdateDeath(float elapsed)
{
    // The target, orders and fire mode are reset, and all items dropped, every frame the soldier
    // is dead, not just once.
    target.Clear();
    order = OrderFollow;
    fireMode = FireAtWill;
    StopUsingHeldItem();
    DropAllItems();
    // A dead soldier is forced out of view mode 0, so UpdateView's death camera distance and pitch
    // take effect.
    if (viewMode == 0)
        CycleViewMode();
    if (RunningLevel::Scene().CurrentPlayer() == this)
        ClearCameraFade();
    // The base update still runs, so animation and physics continue for the body.
    Character::Update(elapsed);
    underFire = 0;
}

void Player::UpdateFiredUpon()
{
    // shotAt is set by other soldiers in UpdateSquadMember while they fire at this one. It is
    // consumed here once per frame.
    if (shotAt) {
        RunningLevel::AI().RaiseCombatFlag();
        if (SquadRoster* roster = RunningLevel::Command().CurrentSquadRoster()) {
            for (int i = 0; i < roster->GetMemberCount(); ++i) {
                Player* member = AsPlayer(roster->GetMember(i));
                // Only members within 30 units (squared 900) on HoldFire switch to FireAtWill.
                // Each such member gets its own message and voice line in the same frame.
                if (member && member->fireMode == HoldFire &&
                    (member->position - position).LengthSquared() < 900.0f) {
                    member->fireMode = FireAtWill;
                    Application::Instance()->ShowMessageText(2000, "We're being fired upon! Returning fire!");
                    PlayerVoices::Play(PlayerVoices::Incoming, member->GetVoiceSet(), member->position);
                }
            }
        }
        shotAt = 0;
    }
    if (underAttack) {
        RunningLevel::AI().RaiseCombatFlag();
        underAttack = 0;
    }
}

void Player::UpdateSquadMember(float elapsed)
{
    // Target upkeep: a dead target, or a weapon with nothing left to fire, ends it (and an attack
    // order with it).
    if (target.target) {
        // A target that is not a Character has no health to check, so only an empty weapon ends
        // it.
        auto* character = dynamic_cast<Character*>(target.target);
        if ((character && character->health <= 0) || WeaponIsOutOfAmmunition(GetHeldItem())) {
            target.Clear();
            if (fireMode == AttackOrderedTarget)
                fireMode = FireAtWill;
        }
    }
    // A soldier that is holding position but still in the follow state keeps no target.
    if (order == OrderHoldPosition && state == StateFollow)
        target.Clear();
    if (!actionLocked)
        UpdateSight(elapsed);

    if (!IsStunned()) {
        // Engaging needs a rating above 10000, a fire mode other than HoldFire, and the soldier
        // out of water.
        const bool engaged = target.target && target.rating > 10000.0f && fireMode != HoldFire && !swimming;
        if (!engaged) {
            // The first matching branch sets the state. A finished move turns into an
            // OrderMoveFinished order, which on later frames keeps the soldier looking around.
            if (state == StateMoveToDestination && phase == Finished) {
                SetOrder(OrderMoveFinished);
                SetState(StateLookAround, kNoLimit);
            } else if (order == OrderMoveToPoint && !(roles & Stationary)) {
                SetState(StateMoveToDestination, kNoLimit);
            } else if (order == OrderHoldPosition || order == OrderMoveFinished || (roles & Stationary)) {
                SetState(StateLookAround, kNoLimit);
            } else if (!formationLink || LeadsFormation()) {
                // A patrol needs at least two points. Otherwise a free or leading soldier just
                // looks around.
                if (!patrolPath || patrolPath->GetCount() < 2) {
                    SetState(StateLookAround, kNoLimit);
                } else {
                    if (LeadsFormation())
                        UpdateFormationLeader();
                    SetState(StatePatrol, kNoLimit);
                }
            } else {
                SetState(StateFollow, kNoLimit);
            }
        } else {
            SelectDefaultItem();
            SetState(StateStationaryAttack, kNoLimit);
        }
    } else {
        target.Clear();
        SetState(StateIdle, kNoLimit);
    }

    // The target's flags are raised here and consumed by that soldier's own UpdateFiredUpon on its
    // next update.
    if (auto* character = dynamic_cast<Soldier*>(target.target)) {
        if (target.rating > 10000.0f)
            character->underAttack = 1;
        if (GetHeldItem() && GetHeldItem()->IsInUse())
            character->shotAt = 1;
    }
    if (behaviourFlag) {
        behaviourFlag = 0;
        // The flag is one-shot: it plans again on foot and switches to holding position.
        destination.replan = 1;
        destination.run = 0;
        order = OrderHoldPosition;
        SetOrder(OrderHoldPosition);
    }
    // Without a target above the engaging rating, the aim node and pitch go back to rest so the
    // soldier does not keep aiming at a dropped target.
    if (!target.target || target.rating < 10000.0f) {
        GetAimNode().rotation = Matrix3();
        pitch = 0.0f;
    }
    // The broadcasts run after the state choice, so the host reports the target and engagement
    // settled this frame.
    TellTargetChange();
    TellAllyPosition(elapsed);
    UpdateAI(elapsed);
}

void Player::UpdateHumanInput(float elapsed)
{
    if (RunningLevel::Controls().IsInputBlocked())
        return;
    // While keys are gated, input is taken only while the camera adjust key is held.
    if (RunningLevel::Controls().IsKeyGated() &&
        !(Application::Instance()->GetKeyState(kCameraAdjustKey) & 0x8000))
        return;
    const bool local = controller == kLocalHuman;
    const bool frozen = RunningLevel::Controls().IsMovementFrozen();
    float yawChange = 0.0f, pitchChange = 0.0f;
    if (local) {
        turnAngle = 0.0f;
        int dx = 0, dy = 0;
        if (viewMode != 2 && RunningLevel::Controls().TakePointerOffset(&dx, &dy)) {
            // Pointer turning scales with the current field of view, so a zoomed view turns
            // slower. A sensitivity option of 5 gives a factor of 1.0 (1.0 squared), and 10 gives
            // 2.25.
            const float k = RunningLevel::Controls().CameraFieldOfView() * 0.003f;
            const float sx = float(Option(kSensitivityX, 5)) * 0.1f + 0.5f;
            const float sy = float(Option(kSensitivityY, 5)) * 0.1f + 0.5f;
            yawChange = sx * sx * float(dx) * k;
            pitchChange = sy * sy * float(dy) * k;
            if (Option(kInvertMouse, 0))
                pitchChange = -pitchChange;
            // Pointer yaw goes to the camera's torso turn, not the body. Update folds it into the
            // body yaw when the soldier moves or zooms.
            torsoYaw += yawChange;
        }
    } else {
        // A remote soldier replays the received rates over this frame. Its yaw change becomes the
        // frame's turn angle instead of a torso turn.
        yawChange = elapsed * yawRate;
        turnAngle = yawChange;
        pitchChange = elapsed * pitchRate;
    }
    if (viewMode != 2)
        pitch = std::clamp(pitch + pitchChange, kMinimumPitch, kMaximumPitch);
    if (local && !frozen) {
        // Turn keys turn the body directly at 2 radians per second. They are skipped while
        // movement is frozen.
        if (KeyDown(4))
            turnAngle -= 2.0f * elapsed;
        if (KeyDown(5))
            turnAngle += 2.0f * elapsed;
    }
    if (RunningLevel::Scene().CurrentPlayer() == this && elapsed > 0.0f) {
        // Only the current player derives rates from this frame's change, and a zero elapsed time
        // is skipped to avoid dividing by zero.
        pitchRate = pitchChange / elapsed;
        yawRate = yawChange / elapsed;
        pitchRateRing.Push(pitchRate);
        yawRateRing.Push(yawRate);
    }

    // Movement keys (or a remote soldier's bits) set the frame's movement.
    const bool current = RunningLevel::Scene().CurrentPlayer() == this;
    bool forward = false, backward = false, left = false, right = false;
    if (current) {
        // The run key inverts the always-run option: with always-run on, holding the key walks.
        running = KeyDown(6) != (Option(kAlwaysRun, 0) != 0);
        forward = KeyDown(0);
        backward = KeyDown(1);
        left = KeyDown(2);
        right = KeyDown(3);
    } else if (!local) {
        running = (receivedBits & kBitRun) != 0;
        forward = receivedBits & kBitForward;
        backward = receivedBits & kBitBackward;
        left = receivedBits & kBitLeft;
        right = receivedBits & kBitRight;
    }
    if (current) {
        const std::uint8_t bits = std::uint8_t((forward ? kBitForward : 0) | (backward ? kBitBackward : 0) |
                                               (left ? kBitLeft : 0) | (right ? kBitRight : 0) | (running ? kBitRun : 0));
        // A change in movement keys forces the next SendMovement to send at once, regardless of
        // view drift.
        if (bits != movementBits)
            sendNow = 1;
        movementBits = bits;
    }
    // In water the standing speeds are used whatever the posture.
    const int speedPosture = swimming ? Standing : posture;
    moveInput = Vector3();
    const bool adjustCamera = current && (Application::Instance()->GetKeyState(kCameraAdjustKey) & 0x8000) != 0 &&
                              RunningLevel::AI().IsDebugDraw();
    if (adjustCamera) {
        // In debug draw with the adjust key held, the movement keys turn the camera and move it in
        // or out at 4 units per second instead of moving the soldier.
        torsoYaw += (right ? elapsed : 0.0f) - (left ? elapsed : 0.0f);
        attachOffset += (backward ? 4.0f * elapsed : 0.0f) - (forward ? 4.0f * elapsed : 0.0f);
    } else {
        const float speed = running ? GetRunSpeed(speedPosture) : GetWalkSpeed(speedPosture);
        if (forward)
            moveInput.z += speed;
        if (backward) {
            // Backing up always uses walking speed and cancels running for the rest of the frame.
            // Strafing is 40% of the chosen speed: a run speed of 5 gives a strafe speed of 2.
            moveInput.z -= GetWalkSpeed(speedPosture);
            running = false;
        }
        if (left)
            moveInput.x -= speed * 0.4f;
        if (right)
            moveInput.x += speed * 0.4f;
        // Any movement key starts a brief direct-turn time, unless one of at least 0.5 s is
        // already running, so Update folds the camera's torso turn into the body.
        if ((forward || backward || left || right) && directTurnTime < 0.5f)
            directTurnTime = 0.001f;
    }
    if (frozen || (roles & Stationary))
        moveInput = Vector3();

    // The base action is started first, then overlaid by the strafe and forward or back actions.
    // Since backing up clears running, the running branch only sees forward movement.
    Character::StartAction(0, false);
    if (!running) {
        if (moveInput.x > 0.0f)
            Character::StartAction(5, false);
        else if (moveInput.x < 0.0f)
            Character::StartAction(4, false);
        if (moveInput.z > 0.0f)
            Character::StartAction(1, false);
        else if (moveInput.z < 0.0f)
            Character::StartAction(2, false);
    } else {
        if (moveInput.x > 0.0f)
            Character::StartAction(7, false);
        else if (moveInput.x < 0.0f)
            Character::StartAction(6, false);
        if (moveInput.z != 0.0f)
            Character::StartAction(3, false);
    }
}

void Player::UpdateWaterSounds()
{
    // Out of water both loops are stopped, and their handles set to -1 so the next entry starts
    // fresh.
    if (!swimming) {
        if (wadingSound && wadingHandle != -1)
            wadingSound->Stop(wadingHandle);
        if (swimmingSound && swimmingHandle != -1)
            swimmingSound->Stop(swimmingHandle);
        wadingHandle = swimmingHandle = -1;
        return;
    }
    // Moving plays the swimming loop and standing still plays the wading loop. The other loop is
    // stopped, so at most one plays.
    const bool moving = moveInput.x != 0.0f || moveInput.z != 0.0f;
    Sound3D* play = moving ? swimmingSound.get() : wadingSound.get();
    Sound3D* stop = moving ? wadingSound.get() : swimmingSound.get();
    int& playHandle = moving ? swimmingHandle : wadingHandle;
    int& stopHandle = moving ? wadingHandle : swimmingHandle;
    if (stop && stopHandle != -1)
        stop->Stop(stopHandle);
    stopHandle = -1;
    if (!play)
        return;
    // A loop is started again only when it has no handle or has finished. Otherwise it keeps
    // playing and just follows the soldier's position.
    if (playHandle == -1 || play->IsStopped(playHandle))
        playHandle = play->Play();
    play->SetPosition(position.x, position.y, position.z, playHandle);
}

void Player::UpdateJoining()
{
    // A join trigger counts only when a trigger test callback is installed and reports it fired.
    const bool triggered = joinTrigger != -1 && isTriggerFired && isTriggerFired(joinTrigger);
    if (!joinNearestSquad && !triggered)
        return;
    fireMode = HoldFire;
    // The trigger is consumed even on a remote client, where the join itself is left to the host's
    // message.
    joinTrigger = -1;
    if (IsNetworkRemoteClient())
        return;
    Player* nearest = nullptr;
    // A join to the nearest squad is limited to leaders within 25 units (squared 625). A trigger
    // accepts a leader at any distance.
    float best = joinNearestSquad ? 625.0f : 3.4e38f;
    for (Character* other : RunningLevel::Scene().Characters()) {
        Player* leader = AsPlayer(other);
        // The joiner takes his place in the leader's formation: a soldier leading none is no
        // leader to join.
        if (!leader || leader == this || leader->GetController() == kComputer || leader->health <= 0 ||
            !leader->squad || !leader->LeadsFormation())
            continue;
        const float d = (leader->position - position).LengthSquared();
        // A strict less-than keeps the first leader found when two are at the same distance.
        if (d < best) {
            best = d;
            nearest = leader;
        }
    }
    if (nearest) {
        // The clients hear of it first: none of them joins by itself.
        if (IsNetworkServerActive())
            RunningLevel::Network().Send(protocol::PlayerCommandRecord{.character = std::uint16_t(GetID()),
                                                                       .object = std::uint16_t(nearest->GetID())},
                                         protocol::Direction::Clients());
        JoinSquad(nearest);
    }
}

void Player::TellTargetChange()
{
    if (!IsNetworkServerActive())
        return;
    const std::uint16_t now = target.target ? std::uint16_t(target.target->GetID()) : GameObject::NoID;
    // Crossing the engaging rating changes what the soldier does as much as a new target does.
    const bool engaged = now != GameObject::NoID && target.rating > kEngageRating;
    // Nothing is sent unless the target or its engaged state has changed since the last report.
    // toldTarget and toldEngaged hold what the clients last heard.
    if (now == toldTarget && engaged == toldEngaged)
        return;
    toldTarget = now;
    toldEngaged = engaged;
    // With no target, the goal position and a zero rating are sent, so clients clear the target.
    const Vector3 at = now != GameObject::NoID ? target.target->position : goalPosition;
    const float rating = now != GameObject::NoID ? target.rating : 0.0f;
    RunningLevel::Network().Send(protocol::AITargetRecord{.soldier = std::uint16_t(GetID()), .target = now,
                                                          .position = at,
                                                          .value = protocol::AITargetRecord::RatingOf(rating),
                                                          .mode = std::uint8_t(target.hostile != 0 ? 1 : 0)},
                                 protocol::Direction::Clients());
}

void Player::TellAllyPosition(float elapsed)
{
    // Only the host reports, and only for allies that belong to no squad; squad members are
    // covered by other reports.
    if (!IsNetworkServerActive() || !(roles & Ally) || squad)
        return;
    allyReportTimer -= elapsed;
    if (allyReportTimer > 0.0f)
        return;
    // The timer is reset only after it runs out, so reports go out every 20 s, measured from the
    // frame when the last one was sent.
    allyReportTimer = kAllyReportSeconds;
    RunningLevel::Network().Send(protocol::AIPositionRecord{.soldier = std::uint16_t(GetID()),
                                                            .pitch = QuantisePitch(GetPitch()),
                                                            .yaw = QuantiseYaw(GetYaw()),
                                                            .position = position,
                                                            .wait = std::max(waitTimer, 0.0f)},
                                 protocol::Direction::Clients());
}

void Player::AskFarPosition()
{
    Character* current = RunningLevel::Scene().CurrentPlayer();
    if (!IsNetworkRemoteClient() || !current || current == this)
        return;
    // Movement records of players beyond the view do not reach this client: it asks the host.
    const float far = RunningLevel::AI().CameraFar() + 50.0f;
    // Soldiers within the camera's far distance plus 50 are skipped, since their own movement
    // records still arrive.
    if ((position - current->position).LengthSquared() <= far * far)
        return;
    const std::uint32_t now = GetNetworkTime();
    // Unsigned subtraction keeps the 3000 ms throttle working when the network clock wraps.
    if (positionAsked && now - positionAskedAt < kPositionAskMs)
        return;
    positionAsked = true;
    positionAskedAt = now;
    RunningLevel::Network().Send(protocol::PositionRequestRecord{.object = std::uint16_t(GetID())},
                                 protocol::Direction::Server());
    // Resetting the correction time makes the host's answer take effect without blending from the
    // stale position.
    moveCorrectionTime = 0.0f;
}

void Player::UpdateSight(float elapsed)
{
    // Sight is checked every 0.1 s. With debug output on it runs every frame.
    sightTimer -= elapsed;
    if (sightTimer > 0.0f && !debugOutput)
        return;
    sightTimer = 0.1f;
    CarriedItem* held = GetHeldItem();
    // No weapon, an empty weapon, HoldFire or riding skips the scan. The timer has already been
    // reset, so the next check is 0.1 s later.
    if (fireMode == HoldFire || !held || held->category != CarriedItem::Weapon || WeaponIsOutOfAmmunition(held) ||
        IsRiding())
        return;
    Vector3 eye;
    GetHeadPosition(&eye);
    eye.y += 1.0f;
    sensor.SetView(eye, rotation);
    const float range = GetWeaponRangeSquared();
    // Under an attack order, only the ordered target is considered.
    GameObject* ordered = fireMode == AttackOrderedTarget ? target.target : nullptr;
    float strongestSight = 0.0f;
    for (Character* candidate : RunningLevel::Scene().Characters()) {
        if (!candidate || candidate == this || candidate->health <= 0 || (candidate->roles & Inactive))
            continue;
        if (ordered && candidate != ordered)
            continue;
        if (candidate->kind == NeutralKind || ((roles & Ally) && candidate->kind == SquadKind))
            continue;
        // Candidates not hostile per the scene, or sharing a nonzero team, are skipped.
        if (!RunningLevel::Scene().AreHostile(this, candidate) || (candidate->team != 0 && candidate->team == team))
            continue;
        if (Player* soldier = AsPlayer(candidate); soldier && soldier->IsHiddenInVehicle())
            continue;
        const float d = (candidate->position - position).LengthSquared();
        // A riding candidate must be strictly inside the weapon's squared range; one on foot may
        // sit exactly on its edge.
        const bool inRange = candidate->IsRiding() ? d < range : d <= range;
        if (!inRange) {
            // A target gone out of range loses its rating, ordered or not: a member would
            // otherwise stand and fire at an enemy it can no longer reach, and never follow on.
            if (candidate == target.target) {
                if (candidate == ordered)
                    fireMode = FireAtWill;
                target.rating = TargetInfo::kNoRating;
            }
            continue;
        }
        // A candidate is weighed on what the soldier has gathered so far, as every soldier's
        // look does: a quiet enemy beside a loud one is noticed with him.
        const float alarmDistance = alarmTarget ? (alarmTarget->position - position).Length() : 0.0f;
        SenseObject(candidate, alarmDistance, false, strongestSight);
    }
    // A client's copies keep gathering: the host decides whom its members fight.
    if (!IsNetworkRemoteClient())
        sensor.TakeStimulus();
    // If the scan left the ordered target below the engaging rating, the soldier returns to
    // FireAtWill.
    if (fireMode == AttackOrderedTarget && target.rating < 10000.0f)
        fireMode = FireAtWill;
}

void Player::UpdateHeight()
{
    const float far = RunningLevel::AI().CameraFar();
    const bool near = (RunningLevel::Scene().CameraPosition() - position).LengthSquared() < far * far;
    // Far from the camera it keeps the height of its route, where the ground may not be loaded.
    SettleHeight(near || pathFollower.endFlag);
}

void Player::Update(float elapsed)
{
    // The base update runs after this setting, so the frame time is available to it.
    lastFrameTime = elapsed;
    // This counts down the send throttle set by RecordSentView, so SendMovement can send again
    // once it is no longer positive.
    if (sendPause > 0.0f)
        sendPause -= elapsed;
    if (RunningLevel::Scene().CurrentPlayer() == this) {
        // The swaying bushes answer the local player's own steps.
        SwayProxProp::SetWatchedPoint(&position);
        // The view eases before the death check, so a dead current player still gets the death
        // camera.
        UpdateView(elapsed);
    }
    if (health < 1) {
        UpdateDeath(elapsed);
        return;
    }
    deathCounted = false; // alive again (a respawn): the next death counts
    // The cooldown counts down to 0 and never goes below it.
    cooldown = std::max(0.0f, cooldown - elapsed);
    UpdateFiredUpon();
    ChooseLevelOfDetail((RunningLevel::Scene().CameraPosition() - position).LengthSquared(),
                        RunningLevel::Enemies().IsLevelOfDetail());
    // A computer-controlled soldier never reads input or sends movement. It still runs the base
    // update after its behaviour.
    if (controller == kComputer) {
        UpdateHeight();
        UpdateJoining();
        UpdateSquadMember(elapsed);
        Character::Update(elapsed);
        return;
    }
    if (formationLink)
        UpdateFormationLeader();
    // Human input is read only in movement modes 0 and 1.
    if (moveMode == 0 || moveMode == 1)
        UpdateHumanInput(elapsed);
    SendMovement();
    UpdateDeepWater();
    UpdateWaterSounds();
    // While the short direct-turn time runs, or the whole time zoomed, the camera's torso turn
    // becomes body yaw each frame, so the soldier turns to face the view.
    if (directTurnTime > 0.0f || zoomed) {
        directTurnTime = std::max(0.0f, directTurnTime - elapsed);
        SetYaw(GetYaw() + torsoYaw);
        torsoYaw = 0.0f;
    }
    pitch = std::clamp(pitch, kMinimumPitch, kMaximumPitch);
    // The full camera distance is saved so collision can shorten it for this frame's base update
    // and then be undone.
    const float fullOffset = attachOffset;
    // Camera collision is skipped in view mode 0 and while riding. The current player's map fading
    // is then cleared instead.
    const bool collideCamera = (viewMode == 1 || viewMode == 2) && RunningLevel::Scene().CurrentPlayer() == this && !IsRiding();
    if (collideCamera)
        CollideCamera();
    else if (RunningLevel::Scene().CurrentPlayer() == this)
        ClearCameraFade();
    // Zoomed, the view looks along the sights past the right shoulder, not into the back.
    const bool beside = viewMode == 1 || viewMode == 2;
    GetAttachNode().position.x = beside ? cameraSideOffset[0] : 0.0f;
    GetAttachNode().position.y = beside ? cameraSideOffset[1] : 0.0f;
    Character::Update(elapsed);
    // The full distance is restored, so UpdateView keeps easing from the unblocked length, not
    // from a collided one.
    if (collideCamera)
        attachOffset = fullOffset;
    // The attach node's rotation is reset to identity after every base update.
    GetAttachNode().rotation = Matrix3();
    if (underFire > 0)
        --underFire;
    // The far-position request runs last, after the base update has moved the soldier this frame.
    AskFarPosition();
}
