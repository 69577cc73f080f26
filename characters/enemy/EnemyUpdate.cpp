// The enemy's frame: distances, sensing, alerting and first contact, the choice of state, the
// soldier's state step, the movement (cheap far from the camera) and the dead body.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/ai/AIMissionServices.h"
#include "characters/ai/AILevelView.h"
#include "characters/body/AnimationController.h"
#include "characters/objects/CarriedItem.h"
#include "characters/enemy/Enemy.h"
#include "characters/enemy/EnemyAlarm.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "engine/animation/AnimatedModel.h"
#include "world/World.h"

namespace {

// The object type of an event in the level's event list.
constexpr int kEventType = 4;
// A rating above this value counts as a clear sight of the target. It decides vehicle awareness,
// the posture choice and the growth of engagementTime.
constexpr float kClearSight = 10000.0f;

bool InVehicleNotTank(Character* character)
{
    CarriedItem* held = character->GetHeldItem();
    const bool holdsVehicle = held && held->category == CarriedItem::Vehicle;
    // Riding, or holding a vehicle item, counts unless the held vehicle is of type 1; a character
    // riding while holding a type 1 vehicle answers false.
    return (character->IsRiding() || holdsVehicle) && !(holdsVehicle && VehicleTypeOf(held) == 1);
}

} // namespace

void Enemy::UpdateLevelOfDetail()
{
    ChooseLevelOfDetail(cameraDistanceSquared, RunningLevel::Enemies().IsLevelOfDetail());
}

void Enemy::UpdateHeight()
{
    // The height is kept on the ground while a squad member is within view distance or the enemy
    // follows a route.
    const bool onGround = squadDistanceSquared < viewDistanceSquared || IsFollowingRoute();
    // Each settle of a grounded enemy that neither collides nor falls is counted in the shared
    // ground-query counter.
    if (onGround && !collides && !gravity)
        ++EnemyGroundQueryCount();
    SettleHeight(onGround);
}

void Enemy::SenseCandidate(GameObject* candidate, float& strongestSight)
{
    // With no alarm the alarm distance passed on is 0.
    const float alarmDistance = alarmTarget ? (alarmTarget->position - position).Length() : 0.0f;
    // The debug weighing is shown only with debug output on, and never while resuming a patrol.
    SenseObject(candidate, alarmDistance, debugOutput && state != StateResumePatrol, strongestSight);
}

void Enemy::Sense()
{
    const bool tank = InVehicle() && VehicleTypeOf(heldItem) == 1;
    const bool rider = InVehicle() && !tank;
    float strongestSight = 0.0f;
    // Sensing waits for a squad member within view distance and an elapsed timer; a cowering or
    // stunned enemy does not sense, nor does one heading for an alarm.
    const bool due = squadDistanceSquared < viewDistanceSquared && senseTimer <= 0.0f && state != StateCower &&
                     !(stunTime > 0.0f) && !TargetIsAlarm();
    if (due) {
        // A rider in a vehicle looks about once a second.
        if (!debugOutput)
            senseTimer = rider ? 1.0f : senseInterval;
        AimSensor(tank);

        const float range = GetWeaponRangeSquared();
        {
            // A copy: a sensed candidate's reaction must not disturb the walk.
            const std::vector<Character*> everyone = RunningLevel::Scene().Characters();
            for (Character* candidate : everyone) {
                // SensesAsFoe decides, with the weapon's squared range, which characters are
                // sensed at all.
                if (SensesAsFoe(candidate, range))
                    SenseCandidate(candidate, strongestSight);
            }
        }
        // Events are collected first and sensed after VisitEvents returns, so sensing never runs
        // inside the level's visit.
        std::vector<GameObject*> events;
        RunningLevel::Enemies().VisitEvents([&](const MissionEventView& entry) {
            if (!entry.object)
                return;
            // Objects that are not events are always kept. An event is kept if it is the current
            // target, or if it was raised by another source and its countdown is still above zero;
            // the enemy's own noise is ignored.
            if (entry.object->objectType != kEventType || entry.object == target.target ||
                (entry.source != this && entry.countdown > 0.0f))
                events.push_back(entry.object);
        });
        for (GameObject* event : events)
            SenseCandidate(event, strongestSight);
    }
    // Awareness is summed every frame from the sensor's accumulators, even when no sensing was
    // due, and TakeStimulus then consumes them.
    awareness = sensor.soundAccumulator + sensor.thirdAccumulator + strongestSight;
    sensor.TakeStimulus();
    // In a vehicle only a clear sight of the target leaves awareness standing.
    if (InVehicle() && target.rating <= kClearSight)
        awareness = 0.0f;
}

void Enemy::AnnounceContact()
{
    // Awareness above 30 alerts the enemy once. Alerting fires the mission trigger, and for a
    // faint, non-hostile target on foot it also plays the notice line.
    if (!alerted && awareness > 30.0f && !(stunTime > 0.0f)) {
        alerted = true;
        if (alarmTrigger)
            alarmTrigger();
        if (!IsRiding() && target.target && target.rating <= 100.0f && !target.hostile && !InVehicle())
            PlayVoice(Notice);
    }
    // First contact needs an alerted enemy with a target that is either clearly seen (rating above
    // 100) or hostile. It runs once per firstContact and never from a vehicle.
    if (!alerted || !firstContact || !target.target || !(target.rating > 100.0f || target.hostile) || InVehicle())
        return;
    bool alarmTaken = false;
    if (roles & Alarmer) {
        GameObject* nearest = nullptr;
        float best = 0.0f;
        for (GameObject* alarm : RunningLevel::Enemies().Alarms()) {
            if (!alarm || alarm->health <= 0)
                continue;
            const float d = position.DistanceSquared(alarm->position);
            if (!nearest || d < best) {
                nearest = alarm;
                best = d;
            }
        }
        // An alarm within 10 units (100 squared) is always taken; one within 100 units (10000
        // squared) only by a mobile alarmer. For example, at 2500 (50 units) a stationary alarmer
        // raises a noise instead.
        if (nearest && (best < 100.0f || (best < 10000.0f && !(roles & Stationary)))) {
            SetTarget(nearest, 0.0f, true);
            phase = Entering;
            alarmTaken = true;
        } else if (target.target->objectType != kEventType) {
            // The noise spreads over a 150-unit radius with this enemy as its source, unless the
            // target is itself an event.
            RunningLevel::Enemies().AddEvent(position, 150.0f, this, 0.5f, false);
        }
    }
    // The attack line is skipped when riding or when the enemy sets off for an alarm.
    if (!IsRiding() && !alarmTaken)
        PlayVoice(AttackSet);
    firstContact = 0;
}

bool Enemy::TakeZeroInRequest()
{
    // Answers true only once per firstSight; DropTarget or a load can set it again.
    if (!firstSight)
        return false;
    firstSight = 0;
    return true;
}

bool Enemy::TargetOutOfReach()
{
    // A mission event that asks to be looked at from afar, or a rider in anything but a tank.
    const bool flaggedEvent = target.target->objectType == kEventType && MissionEventFlag(target.target) > 0;
    return flaggedEvent || (TargetIsCharacter() && InVehicleNotTank(static_cast<Character*>(target.target)));
}

void Enemy::Decide(float elapsed)
{
    (void)elapsed;
    // When DecideFight answers false, the posture step is skipped for this frame.
    if (!DecideFight(squadDistanceSquared < viewDistanceSquared, Stationary | StationaryPatrol))
        return;
    // The attack posture is chosen once per choosePosture, on the first frame the enemy hears
    // gunfire outside idle, use and zero-in.
    if (!InVehicle() && choosePosture && state != StateIdle && state != StateUse && state != StateZeroIn &&
        HearsGunfire()) {
        choosePosture = 0;
        ChooseAttackPosture();
    }
}

void Enemy::DropInventory()
{
    // The drop offset uses the first row of the rotation.
    const Vector3 right(rotation(0, 0), rotation(0, 1), rotation(0, 2));
    // The loop walks a copy, so it does not depend on how DropItem changes the inventory.
    const std::vector<CarriedItem*> items = inventory;
    for (CarriedItem* item : items) {
        // Items whose names begin with "Knife" stay with the body.
        if (!item || std::strncmp(item->name, "Knife", 5) == 0)
            continue;
        if (item->category == CarriedItem::Weapon) {
            // In a network game the random seed is synchronised before the magazine count for the
            // dropped weapon is drawn.
            if (IsNetworkGame())
                RunningLevel::Network().SyncRandomSeed();
            item->SetMagazines(WeaponDropMagazines(item));
        }
        // Every item lands 3 units along that row from the body.
        DropItem(item, position + right * 3.0f);
    }
}

void Enemy::UpdateDead(float elapsed)
{
    // The target, held item use, chit-chat and inventory are cleared on every dead frame; after
    // the first frame the inventory holds only what was kept.
    const bool dying = RunDeathTimer(elapsed, deathTimer);
    target.Clear();
    StopUsingHeldItem();
    RunningLevel::AI().StopChitChat(chitChatHandle);
    chitChatHandle = -1;
    DropInventory();
    if (dying) {
        // While the death timer runs the full character update plays the fall.
        Character::Update(elapsed);
        return;
    }
    // The body lies still: only its transform, a drowned body's depth and its fire are kept up.
    if (swimming) {
        if (World* world = World::Current())
            position.y = world->GetWaterHeight(position) + world->GetWaveHeight(position) - 5.0f;
    }
    LieStill(elapsed);
    // The dead walk with nobody: a leader's patrol goes on under its newest member.
    HandOverFormation();
}

void Enemy::Update(float elapsed)
{
    if (roles & Inactive) {
        // An inactive enemy only gets the character update: no sensing, no AI and no dead-body
        // handling.
        Character::Update(elapsed);
        return;
    }
    // The call fills squadDistanceSquared, which the height, sensing and decision steps compare
    // with viewDistanceSquared.
    MissionFindNearestSquadMember(position, &squadDistanceSquared);
    const float far = RunningLevel::AI().CameraFar();
    viewDistanceSquared = far * far;
    cameraDistanceSquared = (RunningLevel::Scene().CameraPosition() - position).LengthSquared();
    UpdateLevelOfDetail();
    if (health <= 0) {
        UpdateDead(elapsed);
        return;
    }

    ForgetVanishedTarget();
    // A wrecked vehicle is left at its position; a target in a type 1 vehicle then loses its
    // rating.
    if (InVehicle() && heldItem->health <= 0) {
        LeaveWreckedVehicle(heldItem->position);
        if (TargetInTank())
            target.rating = 0.0f;
    }
    UpdateHeight();
    // A dead target is dropped. The PDead line plays only when the enemy is alerted and not
    // riding, the target is a character within 175 units (30625 squared), and this enemy was its
    // only pursuer.
    if (target.target && target.target->health < 1) {
        if (!IsRiding() && TargetIsCharacter() && position.DistanceSquared(target.target->position) < 30625.0f &&
            GetVoiceCount(PDead) > 0 && target.target->targetedByCount == 1 && alerted)
            PlayVoice(PDead);
        DropTarget();
    }
    senseTimer -= elapsed;
    awareness = 0.0f;
    // Target and rating before sensing are kept to detect a new target or a newly clear sight.
    const GameObject* previousTarget = target.target;
    const float previousRating = target.rating;
    Sense();
    AnnounceContact();
    // A new character target, or the same target whose rating rises past kClearSight, asks Decide
    // for a fresh posture.
    if ((TargetIsCharacter() && target.target != previousTarget) ||
        (target.target && target.target == previousTarget && previousRating < kClearSight &&
         target.rating > kClearSight))
        choosePosture = 1;

    Decide(elapsed);
    Soldier::UpdateAI(elapsed);

    // An enemy that finds no route holds its ground from now on.
    if (TakeBehaviourRestart())
        roles |= Stationary;
    if (alarmTarget) {
        // While the alarm still sounds, action 1 is switched to action 3 at forward speed 3; once
        // it falls silent the alarm target is cleared.
        if (RunningLevel::Enemies().AlarmSoundTime(alarmTarget) > 0.0f) {
            if (currentAction == 1) {
                StartAction(3, false);
                SetForwardSpeed(3);
            }
        } else {
            alarmTarget = nullptr;
        }
    }
    // These flags count for a single frame and are cleared after the AI has read them.
    underAttack = 0;
    shotAt = 0;
    DebugPrint(true, false, -1, "Enemy (GameObject: %d)\n", int(GetID()));

    // The full update runs during the countdown after construction or load, within view distance
    // of the camera, or while riding; otherwise the cheap step moves the enemy.
    if (loadCountdown > 0.0f || cameraDistanceSquared < viewDistanceSquared || IsRiding())
        Character::Update(elapsed);
    else
        CheapStep(elapsed);

    const float range = GetWeaponRangeSquared();
    // Engagement grows only while the target is clearly seen, a weapon is held and the target is
    // within its range; anything else resets it, restarting GetSkill's ramp at 0.2.
    if (target.target && target.rating > kClearSight && HoldsWeapon() && range > target.distanceSquared)
        engagementTime += elapsed;
    else
        engagementTime = 0.0f;
}
