// The dog's frame: distances, height, sensing, the bark and first contact, the choice of state,
// the soldier's state step and the dead body; and its charge: run at the target and bite.
#include <algorithm>

#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/body/AnimationController.h"
#include "characters/enemy/EnemyAlarm.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "characters/neutral/Animal.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"

namespace {

constexpr int kEventType = 4;
// The action that plays the firing row on the hands' channel.
constexpr int kBiteAction = 16;

// The vehicle type of what a character target holds (1 a tank), -1 for a target that is no
// character or holds no vehicle.
int DogTargetVehicleType(GameObject* chased)
{
    if (!chased || chased->objectType != GameObject::CharacterType)
        return -1;
    CarriedItem* held = static_cast<Character*>(chased)->GetHeldItem();
    return held && held->category == CarriedItem::Vehicle ? VehicleTypeOf(held) : -1;
}

} // namespace

void Animal::UpdateChargeAttack(float elapsed)
{
    if (phase == Entering) {
        if (IsNetworkGame())
            RunningLevel::Network().SyncRandomSeed();
        timerA = 1.0f + 0.5f * Soldier::Draw();
        timerB = WeaponHasScope(heldItem) ? GetAimDelay() : 0.7f + 0.2f * Soldier::Draw();
        phase = Running;
    }
    GameObject* chased = target.target;
    if (!chased)
        return;
    target.distanceSquared = position.DistanceSquared(chased->position);
    const bool bite = WeaponIsMelee(heldItem);
    if (target.distanceSquared < GetWeaponRangeSquared()) {
        Vector3 aim;
        chased->GetAimPoint(0, &aim);
        FacePoint(aim);
        if (bite) {
            // The bite shows on the hands' channel (the soldiers' firing action plays the dog's
            // bite there) over whatever the legs do; it runs to its end before the next.
            if (UseHeldItem(false))
                StartAction(kBiteAction, false);
            StartAction(0, false);
            return;
        }
        RequestAnimationReset();
        if (WeaponIsAutomatic(heldItem)) {
            // Bursts as a soldier fires them: the trigger held for timer A, a pause of timer B.
            Fire(elapsed);
        } else {
            timerB -= elapsed;
            if (timerB <= 0.0f) {
                UseHeldItem(false);
                timerB = 0.7f + 0.2f * Soldier::Draw();
            }
        }
    } else if (bite && target.distanceSquared < 22500.0f) {
        UseHeldItem(false);
    } else {
        StopUsingHeldItem();
    }
    // It runs along a route to the target, planned again once the target has moved on, and
    // straight at the target only where the route ends.
    Go(true);
    ReplanChase(*chased);
    if (pathFollower.endFlag)
        SeekTarget();
    else if (pathFollower.HasReachedEnd(position))
        StandAndHoldFirstItem();
    else
        FollowRoute(elapsed);
}

void Animal::UpdateHeight()
{
    SettleHeight(squadDistanceSquared < farDistanceSquared || IsFollowingRoute());
}

void Animal::Sense()
{
    float strongestSight = 0.0f;
    const bool tank = HoldsVehicle() && VehicleTypeOf(heldItem) == 1;
    const bool alarmTargeted = target.target && target.target->objectType == kAlarmObjectType;
    if (!(squadDistanceSquared < farDistanceSquared) || senseTimer > 0.0f || state == StateCower ||
        stunTime > 0.0f || alarmTargeted) {
        awareness = 0.0f;
        return;
    }
    // A rider in a vehicle looks about once a second.
    if (!debugOutput)
        senseTimer = HoldsVehicle() && !tank ? 1.0f : senseInterval;
    AimSensor(tank);
    const float range = GetWeaponRangeSquared();
    const std::vector<Character*> everyone = RunningLevel::Scene().Characters();
    for (Character* candidate : everyone) {
        if (!SensesAsFoe(candidate, range))
            continue;
        const float alarmDistance = alarmTarget ? (alarmTarget->position - position).Length() : 0.0f;
        SenseObject(candidate, alarmDistance, false, strongestSight);
    }
    awareness = sensor.soundAccumulator + sensor.thirdAccumulator + strongestSight;
    sensor.TakeStimulus();
}

void Animal::Announce()
{
    if (!alerted && awareness > kNoticeLevel && !(stunTime > 0.0f)) {
        alerted = true;
        if (alarmTrigger)
            alarmTrigger();
        if (!IsRiding() && target.target)
            Say(VoiceSets::Notice);
    }
    if (!alerted || !firstContact || !target.target || !(target.rating > 100.0f || target.hostile) || HoldsVehicle())
        return;
    if ((roles & Alarmer) && target.target->objectType != kEventType)
        RunningLevel::Enemies().AddEvent(position, 150.0f, this, 0.5f, false);
    if (!IsRiding())
        Say(VoiceSets::AlertSet);
    firstContact = 0;
}

bool Animal::TakeZeroInRequest()
{
    if (!savedBytes[1])
        return false;
    savedBytes[1] = 0;
    return true;
}

bool Animal::TargetOutOfReach()
{
    // A target driving off in a car or truck is past catching: it looks where it went.
    const int ridden = DogTargetVehicleType(target.target);
    return ridden >= 0 && ridden != 1;
}

void Animal::Update(float elapsed)
{
    if (roles & Inactive) {
        Character::Update(elapsed);
        return;
    }
    UpdateDistances();
    if (health <= 0) {
        UpdateDeadBody(elapsed, deathTimer);
        // Its pack goes on under another at once, not only once the body lies still.
        HandOverFormation();
        return;
    }
    ForgetVanishedTarget();
    if (HoldsVehicle() && heldItem->health <= 0) {
        LeaveWreckedVehicle(position);
        if (DogTargetVehicleType(target.target) == 1)
            target.rating = 0.0f;
    }
    UpdateHeight();
    if (target.target && target.target->health < 1) {
        if (!IsRiding() && TargetIsCharacter() && position.DistanceSquared(target.target->position) < 30625.0f &&
            target.target->targetedByCount == 1 && alerted)
            Say(VoiceSets::PDead);
        ClearTarget();
    }
    senseTimer -= elapsed;
    Sense();
    Announce();
    DecideFight(squadDistanceSquared < farDistanceSquared, AlarmResponder | StationaryPatrol);
    Soldier::UpdateAI(elapsed);
    DebugPrint(true, false, -1, "Enemy(Animal) (GameObject: %d)\n\n", int(GetID()));
    Character::Update(elapsed);
}
