// The neutral's frame: distances, height, sight, noticing and the alarm, the choice of state, the
// soldier's state step, the movement (cheap far from the camera) and the dead body.
#include <algorithm>

#include "characters/ai/AILevelView.h"
#include "characters/body/AnimationController.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "characters/neutral/Neutral.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"

namespace {

// Notice never makes an alarmer add an alarm event for a target of this objectType.
constexpr int kMissionObjectType = 4;

} // namespace

void Neutral::UpdateHeight()
{
    // The flag is true near the camera, or when following a route whose end it has already
    // reached.
    SettleHeight(cameraDistanceSquared < farDistanceSquared ||
                 (IsFollowingRoute() && pathFollower.HasReachedEnd(position)));
}

float Neutral::Look()
{
    float strongestSight = 0.0f;
    Vector3 eye;
    GetHeadPosition(&eye);
    // The sensor looks from the head's position along the body's rotation.
    sensor.SetView(eye, rotation);
    // Copies: a sensed candidate's reaction must not disturb the walks.
    const std::vector<Character*> everyone = RunningLevel::Scene().Characters();
    for (Character* candidate : everyone) {
        if (MaySense(candidate))
            SenseObject(candidate, 0.0f, debugOutput && state != StateResumePatrol, strongestSight);
    }
    // The mission events' objects are gathered first and sensed after the visit, for the same
    // reason as the copy above; entries without an object are skipped.
    std::vector<GameObject*> objects;
    RunningLevel::Enemies().VisitEvents([&](const MissionEventView& entry) {
        if (entry.object)
            objects.push_back(entry.object);
    });
    for (GameObject* object : objects)
        SenseObject(object, 0.0f, false, strongestSight);
    return strongestSight;
}

void Neutral::Notice()
{
    // The alert happens once: only when awareness passes kNoticeLevel and the neutral is not
    // stunned; the notice line needs a non-hostile target rated below 100.
    if (!alerted && awareness > kNoticeLevel && !(stunTime > 0.0f)) {
        alerted = true;
        if (alarmTrigger)
            alarmTrigger();
        if (!IsRiding() && target.target && target.rating < 100.0f && !target.hostile && !HoldsVehicle())
            Say(VoiceSets::Notice);
        if (warn) {
            // The warning set by LoseTarget is used once, then cleared.
            AlertNearby(NeutralKind, 50.0f, target.target);
            warn = 0;
        }
    }
    // Raising the alarm needs a target rated above 100 or hostile; it happens once per permission,
    // and the alert line plays even when the neutral has no Alarmer role.
    if (alerted && mayRaiseAlarm && target.target && (target.rating > 100.0f || target.hostile) && !HoldsVehicle()) {
        if ((roles & Alarmer) && target.target->objectType != kMissionObjectType)
            RunningLevel::Enemies().AddEvent(position, 150.0f, this, 0.5f, false);
        Say(VoiceSets::AlertSet);
        mayRaiseAlarm = 0;
    }
}

void Neutral::Decide()
{
    // A stunned neutral drops its target and idles.
    if (stunTime > 0.0f) {
        target.Clear();
        SetState(StateIdle, kNoLimit);
        return;
    }
    // Unalerted, without a target or with nothing in hand, it falls back to a resting state.
    if (!alerted || !target.target || !heldItem) {
        ChooseRestingState(HoldsVehicle(), StationaryPatrol | AlarmResponder);
        return;
    }
    // The target's distance is refreshed only while the squad is near; otherwise the old value
    // stays.
    if (squadDistanceSquared < farDistanceSquared)
        target.distanceSquared = position.DistanceSquared(target.target->position);
    // In a vehicle it attacks only a target rated above 10000 and gives up on any other.
    if (HoldsVehicle()) {
        if (target.rating > 10000.0f)
            SetState(StateVehicleAttack, kNoLimit);
        else
            LoseTarget();
        return;
    }
    if (TargetIsCharacter()) {
        auto* victim = static_cast<Character*>(target.target);
        CarriedItem* held = victim->GetHeldItem();
        // Against a rider in a vehicle, without an anti-tank weapon, it goes prone and idles.
        if (victim->IsRiding() && held && held->category == CarriedItem::Vehicle && !WeaponIsAntiTank(heldItem)) {
            Character::SetPosture(Prone);
            SetState(StateIdle, kNoLimit);
            return;
        }
    }
    if (swimming) {
        SetState(StateIdle, kNoLimit);
    } else if (IsFinished(StateCower)) {
        LoseTarget();
    } else if (state != StateCower) {
        SetState(StateCower, kNoLimit);
    }
}

void Neutral::Update(float elapsed)
{
    // An inactive neutral gets only the base character update.
    if (roles & Inactive) {
        Character::Update(elapsed);
        return;
    }
    UpdateDistances();
    // A dead neutral only runs its dead body.
    if (health <= 0) {
        UpdateDeadBody(elapsed, deathTimer);
        return;
    }
    ForgetVanishedTarget();
    if (HoldsVehicle() && heldItem->health <= 0)
        LeaveWreckedVehicle(heldItem->position);
    UpdateHeight();
    // 30625 is 175 squared: the PDead line needs a character target within 175 units that only
    // this soldier targets; the target is dropped either way.
    if (target.target && target.target->health < 1) {
        if (!IsRiding() && TargetIsCharacter() && position.DistanceSquared(target.target->position) < 30625.0f &&
            voices.Count(VoiceSets::PDead) > 0 && target.target->targetedByCount == 1 && alerted)
            Say(VoiceSets::PDead);
        LoseTarget();
    }

    lookTimer -= elapsed;
    float sight = 0.0f;
    if (lookTimer <= 0.0f) {
        // Aboard a passenger vehicle it looks about once a second.
        lookTimer = HoldsVehicle() && VehicleTypeOf(heldItem) == 0 ? 1.0f : lookInterval;
        if (squadDistanceSquared < farDistanceSquared && state != StateCower)
            sight = Look();
    }
    // Only a look fills the sensor, so taking it each frame takes it after each look: the sounds
    // and nearness of this look and its clearest sight.
    awareness = sensor.soundAccumulator + sensor.thirdAccumulator + sight;
    sensor.TakeStimulus();
    // In a vehicle with a target, awareness is zeroed, so Notice cannot raise a new alert.
    if (HoldsVehicle() && target.target)
        awareness = 0.0f;
    // Notice runs before Decide so that an alert raised this frame picks the state in the same
    // frame.
    Notice();
    Decide();
    Soldier::UpdateAI(elapsed);

    if (TakeBehaviourRestart())
        roles |= Stationary;
    // While the alarm still sounds the neutral stays alerted and cannot raise another alarm; once
    // it stops, the alarm target is forgotten.
    if (alarmTarget) {
        if (RunningLevel::Enemies().AlarmSoundTime(alarmTarget) > 0.0f) {
            alerted = true;
            mayRaiseAlarm = 0;
        } else {
            alarmTarget = nullptr;
        }
    }
    // Both flags last a single frame.
    underAttack = 0;
    shotAt = 0;
    AppendDebug("Neutral (GameObject: %d)\n", int(GetID()));

    // The full update runs after a load, near the camera or while riding; otherwise the cheap step
    // moves it.
    if (loadCountdown > 0.0f || cameraDistanceSquared < farDistanceSquared || IsRiding())
        Character::Update(elapsed);
    else
        CheapStep(elapsed, true);
}
