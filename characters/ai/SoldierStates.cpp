// The behaviours of the soldier's states: each runs once per frame while its state is current,
// moves the phase from entering to running, and to finished when the state is done.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/ai/AIMissionServices.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIStats.h"
#include "characters/body/AnimationController.h"
#include "characters/body/AnimationSets.h"
#include "characters/objects/CarriedItem.h"
#include "characters/ai/Formation.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/ai/Soldier.h"
#include "characters/ai/WaypointGraph.h"
#include "characters/level/WeaponQueries.h"

namespace {

// Within the first of its slot a squad follower runs straight there; beside a standing leader it
// stops short of it by the second.
constexpr float kDirectFollowSquared = 60.0f * 60.0f;
constexpr float kStandingFollowSquared = 15.0f * 15.0f;
// A follower making no headway gives up after this long, stands for the pause, then tries again.
constexpr float kStuckGiveUp = 0.5f;
constexpr float kStuckPause = 1.0f;
// Held up once more after a fresh plan, a follower steps this far aside from where it was first
// held up, farther each time (twice to one side, then twice to the other), up to the farthest.
constexpr float kStepAside = 6.0f;
constexpr float kStepAsideFarthest = 60.0f;
constexpr float kStepAsideEdgeMargin = 15.0f;
// How far behind the back of the leader's vehicle its followers' slots begin.
constexpr float kVehicleClearance = 4.0f;

float FlatDistanceSquared(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool IsLivingCharacter(Character* c) { return c && c->health > 0; }

// The hands' animation channel, and the reload it plays there.
constexpr int kHandsChannel = 8;
constexpr int kReloadAnimation = 18;

} // namespace

// --- shared pieces ---

bool Soldier::TargetInRange()
{
    return target.target && GetWeaponRangeSquared() > target.distanceSquared;
}

bool Soldier::ReloadPlays() const
{
    const AnimationController* controller = GetAnimation();
    return controller && controller->GetChannelAnimation(kHandsChannel) == kReloadAnimation;
}

void Soldier::EnterFiring()
{
    const bool automatic = WeaponIsAutomatic(heldItem);
    const bool longBurst = (state == StateBurstAttack || state == StateFadeAttack) && !automatic;
    const float r = Draw();
    timerA = longBurst ? 1.5f + 2.0f * r : 1.0f + 0.5f * r;
    timerB = WeaponHasScope(heldItem) ? GetAimDelay() : 0.7f + 0.2f * Draw();
}

void Soldier::Fire(float elapsed)
{
    if (!TargetInRange())
        return;
    if (WeaponIsAutomatic(heldItem)) {
        if (timerA > 0.0f) {
            UseHeldItem(false);
            timerA -= elapsed;
            if (timerA <= 0.0f) {
                timerA = 0.0f;
                StopUsingHeldItem();
            }
            return;
        }
        timerB -= elapsed;
        if (timerB <= 0.0f) {
            timerA = 1.0f + 0.5f * Draw();
            timerB = 0.7f + 0.2f * Draw();
        }
        return;
    }
    RequestAnimationReset();
    timerB -= elapsed;
    if (timerB <= 0.0f) {
        UseHeldItem(false);
        StopUsingHeldItem();
        timerB = WeaponHasScope(heldItem) ? GetAimDelay() : 0.7f + 0.2f * Draw();
    }
}

void Soldier::AimAtTarget()
{
    if (!target.target)
        return;
    Vector3 point;
    target.target->GetAimPoint(1, &point);
    FacePoint(point);
}

void Soldier::SeekTarget()
{
    if (target.target)
        steering.Seek(target.target->position, target.target->rotation, 0.0f);
}

void Soldier::CountDown(float elapsed)
{
    if (timeLeft == kNoLimit)
        return;
    timeLeft -= elapsed;
    if (timeLeft <= 0.0f) {
        timeLeft = 0.0f;
        Finish();
    }
}

void Soldier::Chase(float elapsed)
{
    GameObject* chased = target.target;
    if (!chased)
        return;
    // The body turns to the target; the seek, spent on the turn, is posted again for the legs,
    // which the aiming flag moves along the route towards it.
    SeekTarget();
    turnAngle = steering.GetTurnAngle();
    SeekTarget();
    Go(true);
    ReplanChase(*chased);
    if (pathFollower.endFlag)
        return;
    if (pathFollower.HasReachedEnd(position)) {
        StandAndHoldFirstItem();
        return;
    }
    AlignToPath();
    FollowRoute(elapsed);
}

void Soldier::ReplanChase(const GameObject& chased)
{
    if (target.replan || chased.position.DistanceSquared(target.lastSeen) > 1600.0f) {
        behaviourFlag = PlanRouteTo(chased.position, nullptr) ? 1 : 0;
        target.lastSeen = chased.position;
        target.replan = 0;
    }
}

void Soldier::Go(bool run)
{
    StartAction(run ? 3 : 1, false);
    SetForwardSpeed(run ? 3 : 1);
}

void Soldier::Stop()
{
    StartAction(0, false);
    moveInput = Vector3();
}

// --- the states ---

void Soldier::UpdateAttack(float elapsed)
{
    if (phase == Entering) {
        EnterFiring();
        phase = Running;
    }
    RequestAnimationReset();
    if (TargetInRange()) {
        aiming = 0;
        StartAction(0, false);
        AimAtTarget();
        Fire(elapsed);
        return;
    }
    aiming = 1;
    StopUsingHeldItem();
    Chase(elapsed);
}

void Soldier::UpdateBurstAttack(float elapsed)
{
    if (phase == Entering) {
        EnterFiring();
        phase = Running;
    }
    const bool inRange = TargetInRange();
    const bool reloadStarts = ReloadPlays();
    if (timerA > 0.0f && !WeaponIsReloading(heldItem) && inRange) {
        aiming = 0;
        StartAction(0, false);
        AimAtTarget();
        Fire(elapsed);
        if (!WeaponIsAutomatic(heldItem))
            timerA -= elapsed;
        if (timerA <= 0.0f || reloadStarts) {
            // The burst is over: move aside (or ahead when far) before the next one.
            timerA = 0.0f;
            target.replan = 1;
            StopUsingHeldItem();
            const float r = Draw();
            const float d = posture == Prone ? 5.0f + 15.0f * r : 15.0f + 20.0f * r;
            int choice = 2;
            const float rangeSquared = GetWeaponRangeSquared();
            if (target.distanceSquared < 2500.0f)
                choice = int(DrawInteger() % 2);
            else if (rangeSquared * 0.81f > target.distanceSquared)
                choice = int(DrawInteger() % 3);
            const Vector3 side(rotation.m[0], rotation.m[1], rotation.m[2]);
            const Vector3 ahead(rotation.m[6], rotation.m[7], rotation.m[8]);
            const Vector3 offset = choice == 0 ? side * -d : choice == 1 ? side * d : ahead * d;
            behaviourFlag = PlanRouteTo(position + offset, nullptr) ? 1 : 0;
        }
        return;
    }
    SeekTarget();
    StopUsingHeldItem();
    Stop();
    if (!inRange && target.target && target.replan) {
        behaviourFlag = PlanRouteTo(target.target->position, nullptr) ? 1 : 0;
        target.lastSeen = target.target->position;
        target.replan = 0;
        EnterFiring();
    }
    if (IsFollowingRoute() && pathFollower.nextNode) {
        Go(true);
        if (pathFollower.HasReachedEnd(position)) {
            EnterFiring();
            return;
        }
        AlignToPath();
        FollowRoute(elapsed);
    } else if (timerA <= 0.0f && inRange) {
        // No route to move along (none found, or no graph): the next burst starts where it stands.
        EnterFiring();
    }
}

void Soldier::UpdateChargeAttack(float elapsed)
{
    if (phase == Entering) {
        SetPosture(Standing);
        EnterFiring();
        phase = Running;
    }
    RequestAnimationReset();
    const bool melee = WeaponIsMelee(heldItem);
    if (TargetInRange()) {
        if (melee) {
            UseHeldItem(false);
            StartAction(0, false);
            aiming = 0;
            return;
        }
        AimAtTarget();
        Fire(elapsed);
    } else if (melee) {
        if (target.distanceSquared < 22500.0f)
            UseHeldItem(false);
        else
            StopUsingHeldItem();
    }
    aiming = 1;
    Chase(elapsed);
}

void Soldier::UpdateCower(float elapsed)
{
    if (phase == Entering) {
        SelectItem(nullptr);
        phase = Running;
    }
    StartAction(34, false);
    if (timeLeft != kNoLimit)
        timeLeft = std::max(timeLeft - elapsed, 0.0f);
    if (timeLeft > 0.0f || timeLeft == kNoLimit)
        return;
    if (const std::vector<Character*>* squad = RunningLevel::AI().CurrentSquad()) {
        for (Character* member : *squad) {
            if (IsLivingCharacter(member) && member->position.DistanceSquared(position) < 22500.0f) {
                timeLeft = 180.0f;
                StartAction(34, false);
                return;
            }
        }
    }
    SelectDefaultItem();
    Finish();
}

void Soldier::UpdateFadeAttack(float elapsed)
{
    if (phase == Entering) {
        EnterFiring();
        target.lastSeen = Vector3();
        target.replan = 1;
        phase = Running;
    }
    // A burst that is over is followed by the retreat it planned, even when that retreat takes
    // the target out of range: the fall-back is run to its end before the range counts again.
    if (timerA <= 0.0f) {
        StopUsingHeldItem();
        Go(true);
        if (IsFollowingRoute() && pathFollower.nextNode && !pathFollower.HasReachedEnd(position)) {
            AlignToPath();
            FollowRoute(elapsed);
        } else {
            const float r = Draw();
            timerA = WeaponIsAutomatic(heldItem) ? 1.0f + 0.5f * r : 1.5f + 2.0f * r;
        }
        return;
    }
    if (!target.target || !TargetInRange()) {
        SeekTarget();
        StartAction(0, false);
        return;
    }
    if (WeaponIsReloading(heldItem))
        return;
    Stop();
    AimAtTarget();
    Vector3 toTarget = target.target->position - position;
    toTarget.y = 0.0f;
    toTarget.Normalize();
    Vector3 facing(rotation.m[6], 0.0f, rotation.m[8]);
    facing.Normalize();
    if (facing.Dot(toTarget) < 0.98f)
        return;
    if (target.rating < 10000.0f) {
        Finish();
        return;
    }
    Fire(elapsed);
    if (!WeaponIsAutomatic(heldItem))
        timerA -= elapsed;
    if (timerA <= 0.0f || ReloadPlays()) {
        timerA = 0.0f;
        const float back = 30.0f + 20.0f * Draw();
        behaviourFlag = PlanRouteTo(position - facing * back, nullptr) ? 1 : 0;
    }
}

void Soldier::UpdateFollow(float elapsed) { FollowGoal(elapsed, false); }

void Soldier::UpdateFollowSquad(float elapsed) { FollowGoal(elapsed, true); }

void Soldier::FollowGoal(float elapsed, bool squad)
{
    if (phase == Entering) {
        timerA = timerB = 0.0f;
        followSlack = 3.0f * Draw();
        stepAsideTime = 0.0f;
        heldUpCount = 0;
        phase = Running;
    }
    Formation* formation = formationLink ? formationLink->formation : nullptr;
    Character* leader = GetFormationLeader();
    if (!formation || !leader || leader == this || IsRiding())
        return;
    SetPosture(leader->posture);
    followDelay -= elapsed;
    const float slackReach = followSlack + 5.0f;
    Vector3 goal = goalPosition;
    CarriedItem* vehicle = leader->IsRiding() ? leader->GetHeldItem() : nullptr;
    if (vehicle && vehicle->category != CarriedItem::Vehicle)
        vehicle = nullptr;
    if (vehicle) {
        // A leader at the wheel: his formation's anchor knows nothing of the vehicle's turns
        // (a rider stands still in his own frame), so the slots go by the vehicle's heading as it
        // is now, moved back past its hull, clear of its tracks and its gun.
        formation->holdPositions = 0;
        Formation::GetSlotPosition(goal, leader->position, leader->rotation, formationLink);
        Vector3 ahead(leader->rotation.m[6], 0.0f, leader->rotation.m[8]);
        if (ahead.LengthSquared() > 0.0f)
            ahead.Normalize();
        goal = goal - ahead * (VehicleHalfLength(vehicle) + kVehicleClearance + followSlack);
    } else if (formation->movedSquared > slackReach * slackReach) {
        formation->holdPositions = 0;
        Formation::GetSlotPosition(goal, leader->position,
                                   followDelay >= 0.0f ? formation->previousOrientation : formation->orientation,
                                   formationLink);
    } else if (!formation->holdPositions &&
               (!IsNetworkGame() || kind != SquadKind || reanchor ||
                (RunningLevel::AI().CurrentSquad() &&
                 std::find(RunningLevel::AI().CurrentSquad()->begin(), RunningLevel::AI().CurrentSquad()->end(), this) !=
                     RunningLevel::AI().CurrentSquad()->end()))) {
        Formation::GetSlotPosition(goal, formation->anchor, formation->orientation, formationLink);
        const Vector3 ahead(formation->orientation.m[6], formation->orientation.m[7], formation->orientation.m[8]);
        goal = goal + ahead * followSlack;
        reanchor = 0;
    }
    goalPosition = goal;

    const WaypointGraph* graph = RunningLevel::AI().Waypoints();
    if (!graph) {
        // A map without a waypoint graph has no routes to plan: the follower makes straight for
        // its goal rather than giving up and holding where it stands.
        goalNode = nullptr;
        routePath->RemoveAll();
        if (IsFollowingRoute())
            pathFollower.Start(nullptr); // an empty route would hold it still
        destination.lastGoal = goal;
        destination.replan = 0;
    } else if (squad) {
        goalNode = graph->FindNearestNode(goal.x, goal.y + 1.0f, goal.z);
        const float newPath = MissionAIStat("newpathdist", 20.0f);
        if (destination.replan || goal.DistanceSquared(destination.lastGoal) > newPath * newPath) {
            bool failed = goalNode ? PlanRouteToNode(goalNode, nullptr) : true;
            if (vehicle && (failed || routePath->GetCount() > 7)) {
                // Not at the vehicle itself: its followers make straight for their place.
                routePath->RemoveAll();
                if (IsFollowingRoute())
                    pathFollower.Start(nullptr);
                failed = false;
            } else if (failed || routePath->GetCount() > 7) {
                failed = PlanRouteTo(leader->position, nullptr);
                followOwnLeader = 1;
            }
            behaviourFlag = failed ? 1 : 0;
            destination.lastGoal = goal;
            destination.replan = 0;
        }
    } else {
        const float moved = goal.DistanceSquared(destination.lastGoal);
        // Planned afresh once the goal has moved on 40 units; until then, and with no route yet,
        // the follower makes straight for its goal.
        if (moved > 1600.0f) {
            behaviourFlag = PlanRouteTo(goal, nullptr) ? 1 : 0;
            if (behaviourFlag && vehicle) {
                // A vehicle drives where walkers' routes do not lead: its followers make straight
                // for their place behind it rather than give up following.
                behaviourFlag = 0;
                routePath->RemoveAll();
                if (IsFollowingRoute())
                    pathFollower.Start(nullptr);
            }
            destination.lastGoal = goal;
            destination.replan = 0;
        }
    }

    const Vector3 centre = squad && goalNode ? goalNode->centre : goal;
    const bool leaderMoving = leader->velocity.LengthSquared() > 0.001f || (vehicle && vehicle->GetSpeed() > 0.5f);
    bool arrived = squad && goalNode ? FlatDistanceSquared(position, centre) <= goalNode->radius * goalNode->radius
                                     : FlatDistanceSquared(position, goal) < 9.0f;
    // A waypoint area is wider than a formation, and a route re-planned from the area the follower
    // stands in may lead it back first: near its slot a squad follower runs straight there instead
    // of stopping at the edge of the goal's area. While the leader stands it only closes in so far,
    // so as not to crowd him. One that stands in the goal's area but still far from its slot (an
    // area wider than the way he fell behind, fighting while the leader went on) has not arrived:
    // there is open ground between them, and he goes straight there.
    const float toGoal = FlatDistanceSquared(position, goal);
    const bool nearSlot = toGoal < kDirectFollowSquared;
    const bool toSlot = squad && goalNode && toGoal >= 9.0f &&
                        (leaderMoving ? arrived || nearSlot
                                      : (nearSlot && toGoal >= kStandingFollowSquared) || (arrived && !nearSlot));
    if (toSlot)
        arrived = false;
    const float flat = FlatDistanceSquared(position, toSlot ? goal : centre);
    if (arrived) {
        heldUpCount = 0;
        stepAsideTime = 0.0f;
        pathFollower.Start(routePath);
        SeekTarget();
        destination.destination = Vector3();
        Stop();
        if (squad && leaderMoving)
            followOwnLeader = 0;
        return;
    }
    if (flat < 121.0f) {
        if (leaderMoving) {
            rotation = leader->rotation;
            if (leader->running) {
                Go(true);
            } else {
                Go(false);
            }
        } else {
            Go(false);
        }
    } else {
        Go(true);
    }
    if (stepAsideTime > 0.0f) {
        stepAsideTime -= elapsed;
        if (FlatDistanceSquared(position, stepAsideTo) > 1.0f) {
            if (IsFollowingRoute() && !pathFollower.nextNode)
                pathFollower.Start(nullptr); // an ended route would hold it still
            Go(false);
            steering.Seek(stepAsideTo, leader->rotation, 0.0f);
            return;
        }
        stepAsideTime = 0.0f;
    }
    if (reformFlag) {
        reformFlag = 0;
        timerA = 0.0f;
    } else if (velocity.LengthSquared() < 0.25f * moveInput.LengthSquared()) {
        // Held up: the follower stands a moment, then plans its way again and goes on. Standing
        // still keeps its speed below the mark, so without the fresh start it would never move
        // again, however far its leader went. A fresh plan over the same waypoints leads into
        // the same wall, so from the second time on it first steps aside, as a man walks round
        // a corner.
        timerA += elapsed;
        if (timerA > kStuckGiveUp) {
            if (timerA > kStuckGiveUp + kStuckPause) {
                timerA = 0.0f;
                destination.replan = 1;
                // Held up far from where it was before, it starts the search afresh.
                const float far = kStepAsideFarthest + 10.0f;
                if (heldUpCount > 0 && FlatDistanceSquared(position, heldUpAt) > far * far)
                    heldUpCount = 0;
                // Held up beside its leader (his own body in the way) it only waits: stepping
                // round him would take it across his line of fire or throw.
                if (FlatDistanceSquared(position, leader->position) > kStandingFollowSquared * 2.0f) {
                    ++heldUpCount;
                    StepAside(goal);
                }
            }
            SeekTarget();
            Stop();
            return;
        }
    } else {
        timerA = 0.0f;
    }
    // A route walked to its end no longer steers: behind a moving leader the follower goes on
    // straight for its goal.
    const bool routeEnded = pathFollower.current != routePath || !pathFollower.nextNode ||
                            pathFollower.currentNode == pathFollower.nextNode;
    // Held up more than once, the route is what led it into the wall: it makes straight for its
    // goal from where it stepped aside, as a man who found a way round does.
    const bool roundAWall = heldUpCount >= 2;
    // A route is a one-way walk: past its last waypoint (the centre of the goal's area, which may
    // lie well off the goal) the follower goes on straight for the goal. Followed on, the route
    // would start again from its first waypoint, and a follower whose goal stays put (a leader
    // waiting at a corner of his round) would walk it round and round, wider with every turn,
    // onto ground no route leads to.
    const bool routeWalked = IsFollowingRoute() && (pathFollower.endFlag || pathFollower.HasReachedEnd(position));
    if (routePath->IsEmpty() || toSlot || roundAWall || (squad && leaderMoving && routeEnded) ||
        (!squad && routeWalked)) {
        // Straight for the goal: a route with no next waypoint (one planned inside the goal's own
        // area, or walked to its end) would otherwise hold the follower where it stands.
        if (IsFollowingRoute() && !pathFollower.nextNode)
            pathFollower.Start(nullptr);
        steering.Seek(goal, leader->rotation, 0.0f);
    } else {
        FollowRoute(elapsed);
    }
}

void Soldier::StepAside(const Vector3& goal)
{
    if (heldUpCount == 1) {
        // The first time: the spot and the way the search for a way round starts from, the way
        // it was walking into whatever holds it (the goal's way where it faces no way at all).
        Vector3 way(rotation.m[6], 0.0f, rotation.m[8]);
        if (way.LengthSquared() < 0.01f)
            way = Vector3(goal.x - position.x, 0.0f, goal.z - position.z);
        if (way.LengthSquared() < 0.01f)
            way = Vector3(0.0f, 0.0f, 1.0f);
        way.Normalize();
        heldUpAt = position;
        heldUpWay = way;
        return;
    }
    // Then ever wider from that spot, twice to one side and twice to the other.
    const int turn = heldUpCount - 2;
    const float side = (turn / 2) % 2 ? -1.0f : 1.0f;
    const float reach = std::min(kStepAside * float(1 + turn), kStepAsideFarthest);
    const Vector3 across(heldUpWay.z, 0.0f, -heldUpWay.x);
    // Back from the wall as well, the farther the wider the step, so that a wall not quite square
    // to the first way is not walked into again on the way there.
    stepAsideTo = heldUpAt + across * (side * reach) - heldUpWay * (2.0f + 0.3f * reach);
    // Held up near the map's edge, the widest steps would lead off the map, where a character is
    // put back at its middle: the step ends inside the edge by more than the arc he walks as he
    // turns back from it.
    const float halfWidth = std::max(HalfMapWidth() - kStepAsideEdgeMargin, 0.0f);
    const float halfDepth = std::max(HalfMapDepth() - kStepAsideEdgeMargin, 0.0f);
    stepAsideTo.x = std::clamp(stepAsideTo.x, -halfWidth, halfWidth);
    stepAsideTo.z = std::clamp(stepAsideTo.z, -halfDepth, halfDepth);
    stepAsideTime = 1.0f + 0.25f * std::sqrt(FlatDistanceSquared(position, stepAsideTo));
}

void Soldier::UpdateIdle(float elapsed)
{
    phase = Running;
    StartAction(0, false);
    if (swimming)
        SeekTarget();
    CountDown(elapsed);
}

void Soldier::UpdateLookAround(float elapsed)
{
    const bool quiet = kind == SquadKind || (heldItem && std::strcmp(heldItem->name, "Dog Bite") == 0);
    if (phase == Entering) {
        if (!quiet && ((heldItem && heldItem->IsInUse()) || WeaponIsReloading(heldItem) || actionLocked))
            return;
        SetPosture(Standing);
        if (!actionLocked && !quiet)
            StartAction(41, false);
        phase = Running;
    }
    StartAction(quiet ? 0 : 41, false);
    SeekTarget();
    CountDown(elapsed);
}

void Soldier::UpdateMoveToDestination(float elapsed)
{
    if (phase == Entering) {
        if (actionLocked)
            return;
        if (!StartRoute(destination.destination, destination.lastGoal, destination.replan))
            return;
    }
    if (phase == Finished)
        return;
    float radius = 0.0f;
    const bool onLast = pathFollower.nextNode && !pathFollower.nextNode->next;
    if (onLast && kind == SquadKind) {
        radius = 10.0f * float(CountArrivedSquadmates());
        AppendDebug("radius | %f\n", double(radius));
    }
    const bool atEnd = !pathFollower.nextNode || pathFollower.HasReachedEnd(position);
    const bool inside = onLast && radius > 0.0f &&
                        FlatDistanceSquared(position, PathPosition(pathFollower.nextNode)) <= radius * radius;
    if (!atEnd && !inside) {
        FollowRoute(elapsed);
        Go(destination.run != 0);
        return;
    }
    pathFollower.endFlag = 1;
    Stop();
    Finish();
}

bool Soldier::StartRoute(const Vector3& goal, Vector3& planned, std::uint8_t& replan)
{
    if (replan || goal.DistanceSquared(planned) > 625.0f) {
        behaviourFlag = PlanRouteTo(goal, nullptr) ? 1 : 0;
        planned = goal;
        replan = 0;
    }
    phase = Running;
    if (routePath->GetCount() == 1) {
        Finish();
        return false;
    }
    return true;
}

void Soldier::UpdateMoveToTarget(float elapsed)
{
    GameObject* chased = target.target;
    if (phase == Entering) {
        if (actionLocked || !chased)
            return;
        if (!StartRoute(chased->position, target.lastSeen, target.replan))
            return;
    }
    if (phase == Finished)
        return;
    if (target.distanceSquared > 40000.0f)
        SetPosture(Standing);
    else if (target.distanceSquared > 2500.0f)
        SetPosture(Crouching);
    if (!pathFollower.nextNode || pathFollower.HasReachedEnd(position)) {
        Stop();
        Finish();
        return;
    }
    FollowRoute(elapsed);
    if (target.hostile) {
        Go(true);
    } else {
        Go(false);
    }
}

void Soldier::UpdatePatrol(float elapsed)
{
    phase = Running;
    FollowPatrol(elapsed);
    if (waitTimer > 0.0f || !pathFollower.nextNode) {
        Stop();
    } else if (roles & RunPatrol) {
        Go(true);
    } else {
        Go(false);
    }
}

void Soldier::UpdateResumePatrol(float elapsed)
{
    if (phase == Entering) {
        if (target.replan) {
            DropTarget();
            PtrListNode* nearest = FindNearestPathNode(patrolPath, position);
            if (!nearest) {
                Finish();
                return;
            }
            target.lastSeen = PathPosition(nearest);
            behaviourFlag = PlanRouteTo(target.lastSeen, nullptr) ? 1 : 0;
            target.replan = 0;
        }
        phase = Running;
    }
    if (phase == Finished)
        return;
    Go(false);
    if (pathFollower.endFlag || !pathFollower.nextNode) {
        const Vector3 rejoin = target.lastSeen;
        steering.Seek(rejoin, kIdentityMatrix3, 0.0f);
        // Passed: the soldier stands beyond the waypoint as seen from the route point before it.
        const PtrListNode* before = routePath->GetTail() ? routePath->GetTail()->prev : nullptr;
        const bool passed = before ? (PathPosition(before) - rejoin).Dot(position - rejoin) < 0.0f
                                   : FlatDistanceSquared(position, rejoin) < 9.0f;
        if (passed) {
            Finish();
            DropTarget();
            PtrListNode* nearest = FindNearestPathNode(patrolPath, rejoin);
            pathFollower.Start(patrolPath);
            if (nearest) {
                pathFollower.currentNode = nearest;
                pathFollower.nextNode = nearest->next ? nearest->next : patrolPath->GetHead();
                if (pathFollower.nextNode == pathFollower.currentNode)
                    pathFollower.currentNode = pathFollower.nextNode = nullptr;
                pathFollower.UpdateSegmentLength();
            }
        }
        return;
    }
    if (!pathFollower.HasReachedEnd(position))
        FollowRoute(elapsed);
}

void Soldier::UpdateStationaryAttack(float elapsed)
{
    if (phase == Entering) {
        EnterFiring();
        phase = Running;
    }
    Stop();
    if (!target.target)
        return;
    AimAtTarget();
    RequestAnimationReset();
    Fire(elapsed);
}

void Soldier::UpdateUse(float elapsed)
{
    GameObject* used = target.target;
    if (!used)
        return;
    constexpr int kAlarmType = 5;
    if (phase == Entering) {
        SetPosture(Standing);
        if (actionLocked)
            return;
        const int set = RunningLevel::Animations().DefaultAnimationSet();
        if (set >= 0 && set != GetAnimationSet())
            SetAnimationSet(set);
        if (used->objectType == kAlarmType)
            StartAction(43, false);
        phase = Running;
    }
    SeekTarget();
    const bool pulling = previousAction == 43;
    if (!(pulling && !actionLocked)) {
        StartAction(used->objectType == kAlarmType ? 43 : 33, false);
        if (timeLeft != kNoLimit)
            timeLeft -= elapsed;
    }
    if (pulling || (timeLeft != kNoLimit && timeLeft <= 0.0f)) {
        timeLeft = std::max(timeLeft, 0.0f);
        SelectItem(nullptr);
        SelectDefaultItem();
        Finish();
    }
}

void Soldier::UpdateVehicleAttack(float elapsed)
{
    (void)elapsed;
    phase = Running;
    if (!target.target || !HoldsVehicle())
        return;
    UseHeldItem(false);
    AimVehicleAt(heldItem, target.target->position);
}

void Soldier::UpdateVehiclePatrol(float elapsed)
{
    // Another vehicle's body this close ahead makes the driver wait rather than ram it.
    constexpr float kBlockingReach = 30.0f;
    const bool driving = HoldsVehicle();
    if (phase == Entering) {
        if (driving && VehicleTypeOf(heldItem) == 1)
            ResetVehicleTurret(heldItem);
        phase = Running;
    }
    if (driving) {
        const bool blocked = VehicleBlockedAhead(heldItem, kBlockingReach);
        if (pathFollower.nextNode && waitTimer <= 0.0f && !blocked)
            DriveVehicleTo(heldItem, PathPosition(pathFollower.nextNode));
        else
            StopVehicle(heldItem);
    }
    FollowPatrol(elapsed);
}

void Soldier::UpdateZeroIn(float elapsed)
{
    const bool quiet = kind == SquadKind || (heldItem && std::strcmp(heldItem->name, "Dog Bite") == 0);
    const bool close = target.distanceSquared < 2500.0f && posture == Standing;
    if (phase == Entering) {
        if (!quiet && ((heldItem && heldItem->IsInUse()) || WeaponIsReloading(heldItem)))
            return;
        if (close) {
            StartAction(40, false);
            timeLeft = 0.8f;
        } else {
            if (posture == Prone)
                SetPosture(Crouching);
            const bool scoped = WeaponHasScope(heldItem);
            float factor = 3.0f;
            switch (MissionDifficulty()) {
            case 0: factor = scoped ? 8.0f : 4.0f; break;
            case 1: factor = scoped ? 6.0f : 3.0f; break;
            case 2: factor = scoped ? 4.0f : 2.0f; break;
            default: break;
            }
            const float range = sensor.sightRange;
            timeLeft = range > 0.0f ? std::sqrt(std::max(target.distanceSquared, 0.0f)) * factor / range : 0.0f;
            StartAction(42, false);
        }
        phase = Running;
    }
    StartAction(quiet ? 0 : (close ? 40 : 42), false);
    SeekTarget();
    CountDown(elapsed);
}
