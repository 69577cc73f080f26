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
constexpr float kClearSight = 10000.0f;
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
    if (HoldsVehicle() && !tank)
        senseTimer = 1.0f;
    const bool alarmTargeted = target.target && target.target->objectType == kAlarmObjectType;
    if (!(squadDistanceSquared < farDistanceSquared) || senseTimer > 0.0f || state == StateCower ||
        stunTime > 0.0f || alarmTargeted) {
        awareness = 0.0f;
        return;
    }
    if (!debugOutput)
        senseTimer = senseInterval;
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

void Animal::DecideMobile()
{
    const bool alarmTargeted = target.target->objectType == kAlarmObjectType;
    if (swimming) {
        SetState(StateMoveToTarget, kNoLimit);
        if (awareness > kNoticeLevel)
            phase = Entering;
    } else if (alarmTargeted) {
        if (IsFinished(StateMoveToTarget)) {
            SetState(StateUse, 1.0f);
        } else if (IsFinished(StateUse)) {
            TriggerAlarm(target.target, true);
            ClearTarget();
        } else if (state != StateUse) {
            SetState(StateMoveToTarget, kNoLimit);
        }
    } else if (target.rating > kClearSight) {
        if (savedBytes[1]) {
            savedBytes[1] = 0;
            SetState(StateZeroIn, kNoLimit);
        } else if (state != StateZeroIn || IsFinished(StateZeroIn)) {
            SetState(StateChargeAttack, kNoLimit);
        }
    } else if (awareness > kNoticeLevel) {
        // A target driving off in a car or truck is past catching: it looks where it went.
        const int ridden = DogTargetVehicleType(target.target);
        if (ridden >= 0 && ridden != 1) {
            SetState(StateLookAround, 5.0f);
        } else {
            SetState(StateMoveToTarget, kNoLimit);
            phase = Entering;
        }
    } else if (IsFinished(StateMoveToTarget)) {
        SetState(StateLookAround, 5.0f);
    } else if (IsFinished(StateLookAround)) {
        Say(VoiceSets::EndSearch);
        ClearTarget();
    } else if (state == StateAttack || state == StateBurstAttack || state == StateChargeAttack ||
               IsFinished(StateFadeAttack) || IsFinished(StateZeroIn)) {
        SetState(StateMoveToTarget, kNoLimit);
    }
}

void Animal::DecideStationary()
{
    // A dog on a chain barks and looks about where it stands; in water it only keeps afloat.
    if (swimming) {
        SetState(StateIdle, kNoLimit);
    } else if (target.target->objectType == kAlarmObjectType) {
        if (position.DistanceSquared(target.target->position) > 100.0f) {
            ClearTarget();
        } else if (IsFinished(StateUse)) {
            TriggerAlarm(target.target, true);
            ClearTarget();
        } else {
            SetState(StateUse, 1.0f);
        }
    } else if (target.rating > kClearSight) {
        if (savedBytes[1]) {
            savedBytes[1] = 0;
            SetState(StateZeroIn, kNoLimit);
        } else if (state != StateZeroIn || IsFinished(StateZeroIn)) {
            SetState(TargetInRange() ? StateStationaryAttack : StateLookAround, kNoLimit);
        }
    } else if (state != StateZeroIn || IsFinished(StateZeroIn)) {
        const bool finished = IsFinished(StateLookAround);
        SetState(StateLookAround, 5.0f);
        if (awareness > kNoticeLevel)
            timeLeft = 5.0f;
        else if (finished)
            ClearTarget();
    }
}

void Animal::Decide()
{
    if (stunTime > 0.0f) {
        target.Clear();
        SetState(StateIdle, kNoLimit);
        return;
    }
    if (alerted && target.target && heldItem) {
        if (squadDistanceSquared >= farDistanceSquared)
            target.distanceSquared = position.DistanceSquared(target.target->position);
        if (HoldsVehicle()) {
            if (target.rating > kClearSight)
                SetState(StateVehicleAttack, kNoLimit);
            else
                ClearTarget();
            return;
        }
        if (DogTargetVehicleType(target.target) == 1 && !WeaponIsAntiTank(heldItem)) {
            // Its teeth do nothing to armour: it lies down and waits.
            SetPosture(Prone);
            SetState(StateIdle, kNoLimit);
        } else if (roles & Stationary) {
            DecideStationary();
        } else {
            DecideMobile();
        }
        if (target.target && target.rating > kClearSight) {
            if (mayAlertComrades && heldItem && heldItem->IsInUse()) {
                AlertNearby(EnemyKind, 100.0f, target.target);
                mayAlertComrades = 0;
            }
            RunningLevel::Enemies().SetLastEnemyInCombat(this, 1.0f);
        }
        if (TargetIsCharacter()) {
            if (auto* victim = dynamic_cast<Soldier*>(target.target)) {
                victim->underAttack = 1;
                if (heldItem && heldItem->IsInUse())
                    victim->shotAt = 1;
            }
        }
        return;
    }
    ChooseRestingState(HoldsVehicle(), AlarmResponder | StationaryPatrol);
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
    Decide();
    Soldier::UpdateAI(elapsed);
    TakeBehaviourRestart();
    underAttack = 0;
    shotAt = 0;
    AppendDebug("Enemy(Animal) (GameObject: %d)\n", int(GetID()));
    Character::Update(elapsed);
}
