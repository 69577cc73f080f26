// The routine that the map's computer-driven soldiers (enemy, neutral, dog) share: how the
// fighters choose their state, what they do with nothing to fight, the fresh start a behaviour
// asks for, their lives and damage, whether they are drawn, and how they sense the characters and
// events around them.
#include <algorithm>

#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/ai/Soldier.h"
#include "characters/enemy/EnemyAlarm.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "characters/level/WeaponQueries.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/animation/AnimatedModel.h"

namespace {

// A toughness beyond any sensible one (or not a number) must not turn into an int that does
// not exist.
constexpr float kMaxDamageFactor = 1000.0f;
// The toughened damage is clamped to plus or minus 1e9 before it becomes an int, well inside an
// int's range.
constexpr float kMaxScaledDamage = 1.0e9f;
// A target rated above this is in clear sight.
constexpr float kFightRating = 10000.0f;

} // namespace

// The branches are tried in order, so a rider always patrols in its vehicle and a cowering soldier
// is left in its state, with no SetState call, until the cower finishes.
void Soldier::ChooseRestingState(bool riding, int idleRoles)
{
    if (riding) {
        SetState(StateVehiclePatrol, kNoLimit);
    } else if (state == StateCower && !IsFinished(StateCower)) {
        // A cowering soldier stays down until the squad has gone.
    } else if (formationLink && !LeadsFormation()) {
        SetState(StateFollow, kNoLimit);
    } else if (IsFollowingRoute()) {
        SetState(StateResumePatrol, kNoLimit);
    } else if (!patrolPath || patrolPath->GetCount() < 2 || (roles & idleRoles)) {
        // A patrol path needs at least two points; with fewer, or with any of `idleRoles` among
        // its roles, the soldier idles.
        SetState(StateIdle, kNoLimit);
    } else {
        // Only a formation's leader reaches the patrol with a formation; a follower took the
        // follow branch above.
        if (LeadsFormation())
            UpdateFormationLeader();
        SetState(StatePatrol, kNoLimit);
    }
}

bool Soldier::DecideFight(bool squadInView, int idleRoles)
{
    // A stunned soldier drops its target too, so it does not go back to the fight on the next
    // decision.
    if (stunTime > 0.0f) {
        target.Clear();
        SetState(StateIdle, kNoLimit);
        return false;
    }
    // The header's alert, target and held item are all needed to fight; the riding flag comes from
    // the held item being a vehicle.
    if (!alerted || !target.target || !heldItem) {
        ChooseRestingState(HoldsVehicle(), idleRoles);
        return false;
    }
    // Otherwise the distance already stored in the target record is kept.
    if (!squadInView)
        target.distanceSquared = position.DistanceSquared(target.target->position);
    // Only a character can hold an item, so any other target, such as an alarm, leaves `victim`
    // null and skips the tank check and the marking below.
    Character* victim =
        target.target->objectType == CharacterType ? static_cast<Character*>(target.target) : nullptr;
    CarriedItem* victimHolds = victim ? victim->GetHeldItem() : nullptr;
    const bool victimInTank =
        victimHolds && victimHolds->category == CarriedItem::Vehicle && VehicleTypeOf(victimHolds) == 1;
    if (HoldsVehicle()) {
        // A vehicle fights only a target in clear sight (rating above 10000); anything less is
        // given up.
        if (target.rating > kFightRating)
            SetState(StateVehicleAttack, kNoLimit);
        else
            GiveUpTarget();
    } else if (victimInTank && !WeaponIsAntiTank(heldItem)) {
        // Its weapon does nothing to armour: it lies low and waits.
        SetPosture(Prone);
        SetState(StateIdle, kNoLimit);
    } else if (roles & Stationary) {
        DecideStationaryFight();
    } else {
        DecideMobileFight();
    }
    // The state choice above may have given the target up, so only a target still held is marked
    // under attack, and as shot at only while this soldier's item is in use.
    if (victim && target.target == victim) {
        if (auto* soldier = dynamic_cast<Soldier*>(victim)) {
            soldier->underAttack = 1;
            if (heldItem && heldItem->IsInUse())
                soldier->shotAt = 1;
        }
    }
    // True whenever the fight branch was taken, even when the soldier went prone or gave the
    // target up.
    return true;
}

void Soldier::DecideStationaryFight()
{
    if (swimming) {
        SetState(StateIdle, kNoLimit);
    } else if (target.target->objectType == kAlarmObjectType) {
        if (position.DistanceSquared(target.target->position) > 100.0f) {
            GiveUpTarget();
        } else if (IsFinished(StateUse)) {
            TriggerAlarm(target.target, true);
            GiveUpTarget();
        } else {
            SetState(StateUse, 1.0f);
        }
    } else if (target.rating > kFightRating) {
        // A pending zero-in comes first, and an unfinished zero-in is never replaced; a post-bound
        // fighter then attacks from where it stands or only looks around, never moving.
        if (TakeZeroInRequest())
            SetState(StateZeroIn, kNoLimit);
        else if (state != StateZeroIn || IsFinished(StateZeroIn))
            SetState(TargetInRange() ? StateStationaryAttack : StateLookAround, kNoLimit);
        CallComradesToFight();
    } else if (state != StateZeroIn || IsFinished(StateZeroIn)) {
        // Whether the look-around had finished is read before SetState is called on it again.
        const bool finished = IsFinished(StateLookAround);
        SetState(StateLookAround, 5.0f);
        // While the gathered stimulus stays above 30 the look keeps its five units of time; a
        // finished look with less gives up the target.
        if (awareness > kNoticeLevel)
            timeLeft = 5.0f;
        else if (finished)
            GiveUpTarget();
    }
}

void Soldier::DecideMobileFight()
{
    // A swimming soldier heads for the target; with the stimulus above 30 its move goes back to
    // the entering phase.
    if (swimming) {
        SetState(StateMoveToTarget, kNoLimit);
        if (awareness > kNoticeLevel)
            phase = Entering;
    } else if (target.target->objectType == kAlarmObjectType) {
        // An alarm is reached by StateMoveToTarget, then used for one unit of time and triggered;
        // an unfinished use is left alone by the last branch.
        if (IsFinished(StateMoveToTarget)) {
            SetState(StateUse, 1.0f);
        } else if (IsFinished(StateUse)) {
            TriggerAlarm(target.target, true);
            GiveUpTarget();
        } else if (state != StateUse) {
            SetState(StateMoveToTarget, kNoLimit);
        }
    } else if (target.rating > kFightRating) {
        if (TakeZeroInRequest())
            SetState(StateZeroIn, kNoLimit);
        else if (state != StateZeroIn || IsFinished(StateZeroIn))
            ChooseAttackState();
        CallComradesToFight();
    } else if (awareness > kNoticeLevel) {
        if (TargetOutOfReach()) {
            SetState(StateLookAround, 5.0f);
        } else {
            SetState(StateMoveToTarget, kNoLimit);
            phase = Entering;
        }
    } else if (IsFinished(StateMoveToTarget)) {
        SetState(StateLookAround, 5.0f);
    } else if (IsFinished(StateLookAround)) {
        SayEndSearch();
        GiveUpTarget();
    } else if (state == StateAttack || state == StateBurstAttack || state == StateChargeAttack ||
               IsFinished(StateFadeAttack) || IsFinished(StateZeroIn)) {
        SetState(StateMoveToTarget, kNoLimit);
    }
}

void Soldier::CallComradesToFight()
{
    // The comrades are alerted only once, after the first shot; mayAlertComrades stays clear from
    // then on.
    if (mayAlertComrades && heldItem && heldItem->IsInUse()) {
        AlertNearby(EnemyKind, 100.0f, target.target);
        mayAlertComrades = 0;
    }
    // Unlike the alert, this is renewed on every call.
    RunningLevel::Enemies().SetLastEnemyInCombat(this, 1.0f);
}

void Soldier::UpdateDeadBody(float elapsed, float& deathTimer)
{
    const bool dying = RunDeathTimer(elapsed, deathTimer);
    // The target and the trigger are dropped on every frame, dying or at rest.
    target.Clear();
    StopUsingHeldItem();
    if (dying) {
        Character::Update(elapsed);
        return;
    }
    LieStill(elapsed);
    // The dead walk with nobody: a leader's group goes on under its newest member.
    HandOverFormation();
}

bool Soldier::TakeBehaviourRestart()
{
    if (!behaviourFlag)
        return false;
    behaviourFlag = 0;
    target.lastSeen = Vector3();
    target.replan = 1;
    // The whole destination record goes back to its defaults, its last planned goal included.
    destination = SoldierDestination();
    destination.replan = 1;
    return true;
}

void Soldier::LeaveWreckedVehicle(const Vector3& where)
{
    // The vehicle is kept here because taking the default item changes the held item.
    CarriedItem* vehicle = heldItem;
    SelectDefaultItem();
    DropItem(vehicle, where);
}

void Soldier::ResetComputerLives()
{
    // 255 counts as unlimited lives.
    if (!IsNetworkGame())
        lives = 255;
    else
        lives = GetCharacterServerSettings().enemyLives;
}

int Soldier::ScaleComputerDamage(int amount, bool halveLast)
{
    const int difficulty = MissionDifficulty();
    // Difficulty 0 doubles the damage and 2 halves it; any other leaves it as it is.
    if (difficulty == 0)
        amount *= 2;
    else if (difficulty == 2)
        amount /= 2;
    const Options* options = RunningLevel::Settings();
    const bool halved = options && options->GetOption(Options::DamageRealism) == 0;
    // Integer halving happens before the toughness unless `halveLast` is set. Example, amount 5,
    // difficulty 1, skill 0.5 (factor 0.9): without `halveLast` 5/2 = 2, 2 × 0.9 = 1.8, giving 1;
    // with it 5 × 0.9 = 4.5, halved 2.25, giving 2.
    if (halved && !halveLast)
        amount /= 2;
    const float factor = 1.0f - 0.2f * GetSkill(7);
    // A skill of 5 or more, or a factor that is not a number, fails the test and gives no damage.
    float scaled = float(amount) * (factor > 0.0f ? std::min(factor, kMaxDamageFactor) : 0.0f);
    if (halved && halveLast)
        scaled /= 2.0f;
    return int(std::clamp(scaled, -kMaxScaledDamage, kMaxScaledDamage));
}

bool Soldier::HasSenses() const
{
    return sensor.sightWeight != 0.0f || sensor.soundWeight != 0.0f || sensor.thirdWeight != 0.0f;
}

GameObject* Soldier::ObjectOf(int id)
{
    // The identifier is narrowed to 16 bits before the lookup.
    return id != -1 ? GameObject::GetByID(std::int16_t(id)) : nullptr;
}

void Soldier::CreditCampaignKill(GameObject* killer)
{
    if (!RunningLevel::Statistics().CampaignActive())
        return;
    Character* character = killer && killer->objectType == CharacterType ? static_cast<Character*>(killer) : nullptr;
    // Only a player's kill counts: each of the four slots gains 0.1 morale, the killer's own slot
    // 0.2.
    if (Player* soldier = AsPlayer(character)) {
        for (int slot = 0; slot < 4; ++slot)
            RunningLevel::Statistics().CampaignAddMorale(slot, slot == soldier->GetSquadSlot() ? 0.2f : 0.1f);
    }
}

bool Soldier::TargetedByCurrentSquad() const
{
    const std::vector<Character*>* squad = RunningLevel::AI().CurrentSquad();
    if (!squad)
        return false;
    return std::any_of(squad->begin(), squad->end(), [this](Character* member) {
        // Squad members that are not soldiers have no target record and are skipped.
        auto* soldier = dynamic_cast<Soldier*>(member);
        return soldier && soldier->target.target == this;
    });
}

void Soldier::HideBody()
{
    for (int level = 0; level < kLevelsOfDetail; ++level) {
        if (AnimatedModel* body = GetLevelModel(level))
            body->visible = false;
    }
}

void Soldier::DrawRouteDebug(Device* device)
{
    if (!RunningLevel::Enemies().IsRouteDebug() || !routePath)
        return;
    for (PtrListNode* node = routePath->GetHead(); node; node = node->next)
        RunningLevel::Enemies().DrawRouteMarker(device, PathPosition(node));
}

void Soldier::AimSensor(bool tank)
{
    Vector3 eye;
    GetHeadPosition(&eye);
    // The eye is raised one unit above the head position.
    eye.y += 1.0f;
    // A tank's crew looks where the turret points; a guard at ease looks where its head turns
    // (the idle and patrol animations sweep it); otherwise the eye sits behind the body so that
    // what stands right beside it is still in the cone.
    Matrix3 view = rotation;
    const bool atEase =
        state == StateIdle || state == StateLookAround || state == StatePatrol || state == StateResumePatrol;
    if (tank)
        VehicleTurretOrientation(heldItem, view);
    else if (!(atEase && GetHeadOrientation(view)))
        eye = eye - Vector3(rotation(2, 0), rotation(2, 1), rotation(2, 2)) * 3.0f;
    sensor.SetView(eye, view);
}

bool Soldier::MaySense(Character* candidate) const
{
    if (!candidate || candidate == this || candidate->kind == EnemyKind || candidate->kind == NeutralKind ||
        candidate->health <= 0)
        return false;
    const Player* soldier = AsPlayer(candidate);
    // A joinTrigger of -1 marks a player not waiting to join.
    return !soldier || soldier->joinTrigger == -1;
}

bool Soldier::SensesAsFoe(Character* candidate, float rangeSquared) const
{
    if (!MaySense(candidate) || !RunningLevel::Scene().AreHostile(const_cast<Soldier*>(this), candidate) ||
        (candidate->team != 0 && candidate->team == team))
        return false;
    CarriedItem* held = candidate->GetHeldItem();
    const bool inTank = held && held->category == CarriedItem::Vehicle && VehicleTypeOf(held) == 1;
    // The armour check is made only for the current target, which is then no longer sensed as a
    // foe.
    if (inTank && candidate == target.target && !WeaponIsAntiTank(heldItem))
        return false;
    // Only riders are limited by the weapon's range; a foe on foot is sensed at any distance.
    return !(candidate->IsRiding() && position.DistanceSquared(candidate->position) >= rangeSquared);
}

void Soldier::SenseObject(GameObject* object, float alarmDistance, bool always, float& strongestSight)
{
    StimulusSource record;
    record.position = object->eyePosition;
    record.visibility = object->visibility;
    record.noise = object->noise;
    record.size = object->size;
    const float d2 = position.DistanceSquared(object->position);
    SenseResult result;
    AI::Sense(object, record, d2, alarmDistance, result);
    strongestSight = std::max(strongestSight, result.sight);
    // `strongestSight` carries over between objects of one look, so a clear sight found earlier
    // lets later objects through. Example: sound 10, third 5 and a sight of 20 make 35, above the
    // notice level of 30.
    if (sensor.soundAccumulator + sensor.thirdAccumulator + strongestSight > kNoticeLevel ||
        object == target.target || always)
        ConsiderTarget(object, Stimulus(result), d2);
}
