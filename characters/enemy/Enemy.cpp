// The enemy's construction, voices, saved block, damage, skills and the choices its update
// shares (EnemyUpdate.cpp holds the frame).
#include "characters/enemy/Enemy.h"

#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/ai/AIMissionServices.h"
#include "characters/body/AnimationController.h"
#include "characters/objects/CarriedItem.h"
#include "characters/enemy/EnemyAlarm.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/enemy/ViewConeDebug.h"
#include "characters/ai/Formation.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "characters/level/RunningLevel.h"
#include "characters/body/TemplateCharacter.h"
#include "characters/level/WeaponQueries.h"
#include "characters/player/SquadRecords.h"
#include "characters/level/CampaignStatistics.h"
#include "engine/core/LocalRandom.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/serial/BlockSnapshot.h"
#include "engine/serial/SaveStream.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"

namespace {

// The largest toughness factor (a toughness of -5000) and the largest damage one hit can do.
constexpr float kMaxDamageFactor = 1000.0f;
constexpr float kMaxScaledDamage = 1.0e9f;

// The folder of each set the constructor loads, after the mission's voice folder.
constexpr struct {
    Enemy::VoiceSet set;
    const char* category;
} kMissionVoices[] = {
    {Enemy::Damage, "Damage"}, {Enemy::Death, "Death"}, {Enemy::Notice, "Notice"},
    {Enemy::PDead, "PDead"},   {Enemy::EndSearch, "EndSearch"},
};

// Clamps the loader's count into 0..kMaxVoices, so a negative result reads as an empty set and the
// count can always serve as the loop bound and modulo in LoadVoices and PlayVoice.
int LoadVoiceTable(std::array<std::unique_ptr<Sound3D>, Enemy::kMaxVoices>& table, const char* prefix)
{
    const int loaded =
        RunningLevel::Records().LoadVoiceSet(table.data(), Enemy::kMaxVoices, prefix, Enemy::kVoiceNear, Enemy::kVoiceFar);
    return std::clamp(loaded, 0, Enemy::kMaxVoices);
}

} // namespace

Enemy::Enemy(const char* modelName, const char* sensorFile, const char* const* loadoutNames, int loadoutCount)
{
    // The kind is what TriggerAlarm and the AlertNearby call filter on, so it is set before
    // anything else in construction.
    kind = EnemyKind;
    LoadAnimationInfo();
    Application* application = Application::Instance();
    // A null model name is passed on as an empty string, and a missing application as a null
    // device.
    LoadModel(application ? application->GetDevice() : nullptr, modelName ? modelName : "");
    if (loadoutNames && loadoutCount > 0)
        SetLoadoutNames(loadoutNames, std::min(loadoutCount, int(kLoadoutCount)));
    const std::string sensor = sensorFile ? sensorFile : "";
    LoadSensor((IsNetworkRemoteClient() ? "MultiTXT/" + sensor : sensor).c_str());
    const char* folder = RunningLevel::Enemies().VoiceFolder();
    for (const auto& voice : kMissionVoices) {
        char prefix[512];
        // Each prefix is the folder plus the category, such as "<folder>/Damage"; snprintf cuts
        // anything past 511 characters rather than overrunning the buffer.
        std::snprintf(prefix, sizeof prefix, "%s/%s", folder, voice.category);
        // The attack set is not in kMissionVoices, so its count stays at the zero of
        // value-initialisation until LoadVoices runs, and PlayVoice(AttackSet) does nothing before
        // then.
        voiceCounts[voice.set] = LoadVoiceTable(voices[voice.set], prefix);
    }
    // The full body update runs for a while after construction, so the enemy settles on the
    // ground even far from the camera.
    loadCountdown = 0.4f;
}

// The body runs before the voice arrays are destroyed, so the playing sample still exists when it
// is stopped.
Enemy::~Enemy() { StopVoice(); }

void Enemy::LoadVoices(const char* folder)
{
    if (!folder)
        return;
    // A second call reloads the attack table in place; samples past the new count are not played,
    // because PlayVoice draws below voiceCounts.
    voiceCounts[AttackSet] = LoadVoiceTable(voices[AttackSet], folder);
    for (int i = 0; i < voiceCounts[AttackSet]; ++i) {
        if (Sound3D* sample = voices[AttackSet][std::size_t(i)].get())
            sample->SetDistances(kVoiceFar, kVoiceNear, Sound::NoPlay);
    }
}

int Enemy::GetVoiceCount(int set) const
{
    // Any set outside 0..VoiceSetCount-1 counts as empty, which is what lets PlayVoice and
    // StopVoice accept a raw int.
    return set >= 0 && set < VoiceSetCount ? voiceCounts[std::size_t(set)] : 0;
}

void Enemy::PlayVoice(int set)
{
    const int count = GetVoiceCount(set);
    if (count <= 0)
        return;
    // The draw picks a slot below the count, for example 0, 1 or 2 when three samples loaded.
    const int index = int(LocalRandom() % std::uint32_t(count));
    Sound3D* sample = voices[std::size_t(set)][std::size_t(index)].get();
    if (!sample)
        return;
    sample->SetPosition(position.x, position.y, position.z, Sound::NoPlay);
    // Only one handle is kept, so a new voice replaces the record of the old one without stopping
    // it; TakeDamage calls StopVoice first for that reason.
    voiceHandle = sample->Play();
    voiceIndex = index;
    voiceSetPlaying = set;
}

void Enemy::StopVoice()
{
    // Stops only when a handle, set and slot were all recorded by PlayVoice, so calling it with
    // nothing playing is harmless.
    if (voiceHandle != -1 && voiceSetPlaying >= 0 && voiceIndex >= 0 && voiceIndex < kMaxVoices) {
        if (Sound3D* sample = voices[std::size_t(voiceSetPlaying)][std::size_t(voiceIndex)].get())
            sample->Stop(voiceHandle);
    }
    voiceHandle = -1;
    voiceIndex = -1;
    voiceSetPlaying = -1;
}

// --- small overrides ---

void Enemy::ResetHealth()
{
    Character::ResetHealth();
    // Clearing the timer lets a revived enemy's next death run its timer from the start in
    // UpdateDead.
    deathTimer = 0.0f;
}

void Enemy::ResetLives()
{
    ResetComputerLives();
}

void Enemy::SetPosture(int newPosture)
{
    if (newPosture == posture)
        return;
    // The host decides every enemy's posture; a client waits for the host's message.
    if (IsNetworkServerActive()) {
        // The host broadcasts the new posture to the clients and then applies it locally, so all
        // machines end on the same value.
        LevelSession().Send(
            protocol::SetPostureRecord{.character = std::uint16_t(GetID()), .posture = std::uint8_t(newPosture)},
            protocol::Direction::Clients());
        Character::SetPosture(newPosture);
    } else if (!IsNetworkGame()) {
        Character::SetPosture(newPosture);
    }
}

void Enemy::SelectDefaultItem()
{
    // Preference order: a primary item only if it is a weapon, then the secondary, then the first
    // inventory item. The item is selected only when it differs from the held one.
    CarriedItem* candidate = GetPrimaryWeapon();
    if (!candidate || candidate->category != CarriedItem::Weapon)
        candidate = GetSecondaryWeapon();
    if (!candidate && !inventory.empty())
        candidate = inventory.front();
    if (candidate && candidate != heldItem)
        SelectItem(candidate);
}

// --- skills ---

float Enemy::GetSkill(int index)
{
    // The stored time is clamped too, so it never grows past 30 s.
    engagementTime = std::min(engagementTime, 30.0f);
    // f runs from 0 to about 1. For example, 15 s gives f ≈ 0.5, and a table value of 0.8 ramps to
    // 0.2 + 0.5 × 0.6 = 0.5.
    const float f = engagementTime * 0.03333f;
    // The weapon skills grow from 0.2 to the table's value over 30 s of continuous engagement.
    const auto ramp = [f](const char* key) { return 0.2f + f * (MissionAIStat(key, 0.5f) - 0.2f); };
    // Indices with no case (6 and any above 9) answer 0.5.
    float value = 0.5f;
    switch (index) {
    case 0:
    case 8:
    case 9: value = MissionAIStat("sidearms", 0.5f); break;
    case 1: value = ramp("sidearms"); break;
    // A held weapon with a scope is rated by "sniping"; any other, or no weapon, by "riflery".
    case 2: value = ramp(HoldsWeapon() && WeaponHasScope(heldItem) ? "sniping" : "riflery"); break;
    case 3: value = ramp("machineguns"); break;
    case 4: value = MissionAIStat("grenades", 0.5f); break;
    case 5: value = MissionAIStat("explosives", 0.5f); break;
    // 0.5 means no override here, so an override of exactly 0.5 falls back to the mission's
    // toughness.
    case 7: value = toughnessOverride != 0.5f ? toughnessOverride : MissionAIStat("toughness", 0.5f); break;
    default: break;
    }
    // Every call records its answer, whichever index was asked.
    lastSkill = value;
    return value;
}

float Enemy::GetAccuracyAdjustment()
{
    // Difficulties 0, 1 and 2 read their own stat; any other difficulty leaves accuracy unchanged
    // at 1.0.
    switch (MissionDifficulty()) {
    case 0: return MissionAIStat("enemyaccadjeasy", 1.0f);
    case 1: return MissionAIStat("enemyaccadjmed", 1.0f);
    case 2: return MissionAIStat("enemyaccadjhard", 1.0f);
    default: return 1.0f;
    }
}

// --- damage ---

int Enemy::ScaleDamage(int amount)
{
    return ScaleComputerDamage(amount, false);
}

void Enemy::TakeDamage(int amount, const Vector3& point, const Vector3& direction, HitResult* record, int weaponID,
                       int attackerID, bool shortForm)
{
    // With the level's switch on, the hit is dropped entirely: no health change, no alert and no
    // voice.
    if (RunningLevel::Enemies().EnemiesIgnoreDamage())
        return;
    // An enemy in a vehicle takes the amount unscaled.
    if (!InVehicle())
        amount = ScaleDamage(amount);
    // Health before the hit shows whether this hit crossed the 20-health mark or killed.
    const int before = health;
    Character::TakeDamage(amount, point, direction, record, weaponID, attackerID, shortForm);

    GameObject* weaponObject = ObjectOf(weaponID);
    // The weapon counts only if the object is an item; otherwise it is null, which the explosive
    // test below receives.
    CarriedItem* weapon = weaponObject && weaponObject->objectType == ItemType ? static_cast<CarriedItem*>(weaponObject)
                                                                               : nullptr;
    const bool senses = HasSenses();
    if (health > 0) {
        GameObject* attacker = ObjectOf(attackerID);
        // Only the first hit alerts, because alerted blocks repeats. An explosive or unknown
        // weapon, a missing attacker or self-damage does not reveal the attacker.
        if (!alerted && !IsRiding() && senses && !WeaponIsExplosive(weapon) && attacker && attacker != this) {
            SetTarget(attacker, 1000.0f, true);
            alerted = true;
            SetState(StateLookAround, 5.0f);
            AlertNearby(EnemyKind, 50.0f, attacker);
        }
        // Fires only on the hit that crosses to 20 or below, for example 35 falling to 15, and
        // then only on a 20 in 100 draw.
        if (before > 20 && health <= 20 && !InVehicle() && state != StateUse && state != StateCower && senses &&
            !(roles & Stationary) && DrawInteger() % 100 < 20) {
            auto* victim = TargetIsCharacter() ? static_cast<Character*>(target.target) : nullptr;
            // With no target the distance becomes huge, so the 22500 test (150 units squared)
            // fails.
            const float d2 = target.target ? position.DistanceSquared(target.target->position) : 3.4e38f;
            if (victim && d2 < 22500.0f && heldItem && !victim->IsRiding() &&
                !(victim->GetHeldItem() && victim->GetHeldItem()->category == CarriedItem::Vehicle)) {
                // Setting charge also makes every later ChooseAttackState pick the charge.
                charge = 1;
                SetState(StateChargeAttack, kNoLimit);
                StandAndHoldFirstItem();
            }
        }
    }

    // The current line is cut off before any damage or death line starts.
    StopVoice();
    // Killed is true only on the hit that takes health from above zero to zero or below, so a
    // further hit on a corpse plays no death voice and gives no credit.
    const bool killed = before > 0 && health <= 0;
    // Burn damage gets no pain voice; burnDamage is cleared after every hit.
    if (health > 0 && !IsRiding() && !burnDamage)
        PlayVoice(Damage);
    else if (killed && deathVoice)
        PlayVoice(Death);
    burnDamage = 0;

    if (killed)
        CreditCampaignKill(ObjectOf(attackerID));
}

// --- targets and choices ---

void Enemy::CallAsReinforcement()
{
    // The nearest squad member at any distance: the group marches on the squad wherever it is.
    Character* nearest = MissionFindNearestSquadMember(position, nullptr);
    // With no squad member found, the target and state stay as they were.
    if (!nearest)
        return;
    SetTarget(nearest, 1000.0f, true);
    SetState(StateMoveToTarget, kNoLimit);
}

bool Enemy::TargetIsCharacter() const
{
    return target.target && target.target->objectType == CharacterType;
}

bool Enemy::TargetInTank() const
{
    if (!TargetIsCharacter())
        return false;
    CarriedItem* held = static_cast<Character*>(target.target)->GetHeldItem();
    // True only when the target holds a vehicle item of vehicle type 1; riding without holding one
    // answers false.
    return held && held->category == CarriedItem::Vehicle && VehicleTypeOf(held) == 1;
}

bool Enemy::TargetIsAlarm() const
{
    return target.target && target.target->objectType == kAlarmObjectType;
}

void Enemy::DropTarget()
{
    // Clearing alerted lets the next hit or sighting alert the enemy again.
    alerted = false;
    savedValue = 0;
    target.Clear();
    // An enemy in a vehicle keeps its held item and posture.
    if (InVehicle())
        return;
    SelectDefaultItem();
    SetPosture(defaultPosture);
    bool squadNear = false;
    // 90000 is 300 units squared; any living member of any squad within it counts as near.
    for (const std::vector<Character*>& squad : RunningLevel::AI().Squads()) {
        for (Character* member : squad)
            squadNear = squadNear || (member && member->health > 0 && member->position.DistanceSquared(position) < 90000.0f);
    }
    // With the squad still near, the next sighting is no first contact.
    if (!squadNear)
        firstContact = firstSight = 1;
    // The enemy may again rouse its comrades on the next contact.
    mayAlertComrades = 1;
}

void Enemy::ChooseAttackState()
{
    // An attack state already running is kept, so repeated calls never interrupt a burst or
    // charge.
    if (state == StateAttack || state == StateBurstAttack || state == StateChargeAttack || state == StateFadeAttack)
        return;
    if (TargetIsCharacter()) {
        auto* victim = static_cast<Character*>(target.target);
        CarriedItem* held = victim->GetHeldItem();
        const bool inVehicle = victim->IsRiding() || (held && held->category == CarriedItem::Vehicle);
        // A target riding or holding a vehicle that is not of type 1 is met with a stationary
        // attack.
        if (inVehicle && !TargetInTank()) {
            SetState(StateStationaryAttack, kNoLimit);
            return;
        }
    }
    // The draw is taken before the charge test, so each call past this point uses exactly one
    // random number.
    const std::uint32_t n = DrawInteger();
    if (charge) {
        SetState(StateChargeAttack, kNoLimit);
        // A charge with an explosive in hand switches to standing with the first item.
        if (WeaponIsExplosive(heldItem))
            StandAndHoldFirstItem();
        return;
    }
    const std::uint32_t m = n % 100;
    // 10000 is 100 units squared.
    const bool close = target.distanceSquared < 10000.0f;
    int chosen = StateAttack;
    // For example, an auto rifle at range with m = 70 fades, and m = 95 attacks. Other weapons
    // always take StateAttack.
    if (HoldsWeapon() && WeaponIsAutoRifle(heldItem))
        chosen = close ? (m < 80 ? StateBurstAttack : StateAttack)
                       : (m < 50 ? StateBurstAttack : m >= 90 ? StateAttack : StateFadeAttack);
    else if (HoldsWeapon() && WeaponIsMachineGun(heldItem))
        chosen = close ? (m < 50 ? StateBurstAttack : StateAttack)
                       : (m < 40 ? StateBurstAttack : m >= 90 ? StateAttack : StateFadeAttack);
    SetState(chosen, kNoLimit);
}

// --- saved block ---

void Enemy::Save(SaveStream* stream)
{
    // The formation prefix comes before the soldier's block; Load reads it in this order.
    const bool inFormation = formationLink && formationLink->formation;
    stream->WriteUInt8(inFormation ? 1 : 0);
    if (inFormation) {
        const bool leads = LeadsFormation();
        stream->WriteUInt8(leads ? 1 : 0);
        if (leads) {
            SaveFormationState(stream);
        } else {
            Character* leader = GetFormationLeader();
            // A member without a leader writes NoID.
            stream->WriteUInt16(leader ? std::uint16_t(leader->GetID()) : GameObject::NoID);
        }
    }
    Soldier::Save(stream);
    // The version and the fields after it follow the soldier's block; Load checks the version only
    // after Soldier::Load.
    stream->WriteUInt8(kBlockVersion);
    stream->WriteInt32(savedValue);
    stream->WriteUInt8(deathVoice);
    stream->WriteUInt8(charge);
    stream->WriteUInt8(firstSight);
    stream->WriteUInt8(choosePosture);
    stream->WriteFloat(deathTimer);
}

void Enemy::Load(SaveStream* stream)
{
    // The template's shared animation tables are copied in first, but only when this enemy's
    // animation shares tables and has a template other than itself.
    if (GetAnimation() && GetTemplateCharacter() && GetTemplateCharacter() != this &&
        GetTemplateCharacter()->GetAnimation() && GetAnimation()->SharesTables())
        GetAnimation()->CopySharedTables(*GetTemplateCharacter()->GetAnimation());

    // A flag byte other than 0 or 1 aborts the load with q3DError before anything is changed.
    const auto readFlag = [stream](const char* what) {
        const std::uint8_t value = stream->ReadUInt8();
        if (value > 1)
            throw q3DError("The Enemy block's %s byte is %d, not 0 or 1", what, int(value));
        return value != 0;
    };
    const bool inFormation = readFlag("formation");
    bool leads = false;
    // Within Load, this local Formation hides the member state, so the state names below refer to
    // the saved leader's data.
    Formation state;
    std::uint16_t leaderID = GameObject::NoID;
    if (inFormation) {
        leads = readFlag("leader");
        if (leads) {
            state.movedSquared = stream->ReadFloat("formation's movement");
            state.anchor = stream->ReadVector3("formation's anchor");
            state.orientation = stream->ReadMatrix3("formation's orientation");
            state.previousOrientation = stream->ReadMatrix3("formation's previous orientation");
            state.holdPositions = stream->ReadUInt8();
        } else {
            leaderID = stream->ReadUInt16();
        }
    }

    // The formation is taken before the soldier's block so that the AI block can name its
    // definition; a block that then fails leaves the enemy as it was.
    FormationMember* previousLink = formationLink;
    bool formed = false;
    // A leader that is already in a formation keeps its link, and formed stays false, so a failed
    // load never takes that formation away.
    if (inFormation && leads && !formationLink) {
        SetFormation(kFormationFile);
        formed = formationLink != nullptr;
    } else if (inFormation && !leads) {
        // The saved 16-bit identifier is looked up as a signed id; a missing object, one that is
        // not an AI, or the enemy itself leaves the enemy out of any formation.
        auto* leader = dynamic_cast<AI*>(GameObject::GetByID(std::int16_t(leaderID)));
        if (leader && leader != this && !formationLink) {
            // A leader that leads nothing is given the formation file first, so there is a
            // formation to join.
            if (!leader->LeadsFormation())
                leader->SetFormation(kFormationFile);
            JoinFormationOf(leader);
            // Formed is set only if joining actually changed the link, so the catch undoes nothing
            // it did not do.
            formed = formationLink != previousLink;
        }
    }
    std::uint8_t loadedDeathVoice = 0, loadedCharge = 0, loadedFirstSight = 0, loadedChoosePosture = 0;
    std::int32_t loadedValue = 0;
    float loadedDeathTimer = 0.0f;
    // The soldier's block applies its fields as it reads them: what it held is put back when the
    // block fails part way.
    BlockSnapshot before(1u << 16, [this](SaveStream* out) { Soldier::Save(out); });
    try {
        Soldier::Load(stream);
        stream->ExpectVersion(kBlockVersion, "Incorrect version number in Enemy block");
        loadedValue = stream->ReadInt32();
        loadedDeathVoice = stream->ReadUInt8();
        loadedCharge = stream->ReadUInt8();
        loadedFirstSight = stream->ReadUInt8();
        loadedChoosePosture = stream->ReadUInt8();
        loadedDeathTimer = stream->ReadFloat("death timer");
    } catch (...) {
        // The snapshot is read back through Soldier::Load, which puts the soldier's fields back as
        // they were before this call.
        SaveStream back = before.Reader();
        Soldier::Load(&back);
        if (formed)
            LeaveFormation();
        throw;
    }

    // A block saved outside a formation takes the enemy out of the one it is in.
    if (!inFormation && formationLink)
        LeaveFormation();
    // The leader's saved state is applied only if the enemy really leads after loading.
    if (leads && LeadsFormation()) {
        Formation* formation = formationLink->formation;
        formation->movedSquared = state.movedSquared;
        formation->anchor = state.anchor;
        formation->orientation = state.orientation;
        formation->previousOrientation = state.previousOrientation;
        formation->holdPositions = state.holdPositions;
    }
    savedValue = loadedValue;
    // The loaded enemy senses on its next frame (timer 0), forgets any alert, and treats its next
    // sighting as first contact, since neither of these is saved.
    senseInterval = 0.2f;
    senseTimer = 0.0f;
    ForgetAlert();
    firstContact = 1;
    deathVoice = loadedDeathVoice;
    charge = loadedCharge;
    firstSight = loadedFirstSight;
    choosePosture = loadedChoosePosture;
    deathTimer = loadedDeathTimer;
    // The full body update runs again for a while, as after construction.
    loadCountdown = 0.4f;
}

// --- drawing ---

bool Enemy::Draw(Device* device)
{
    if (!device)
        return false;
    DrawRouteDebug(device);
    const bool targetedBySquad = TargetedByCurrentSquad();
    const float far = RunningLevel::AI().CameraFar();
    const float cameraDistance = (RunningLevel::Scene().CameraPosition() - position).LengthSquared();
    // Beyond the camera's far distance the body is hidden and not drawn, unless the squad is
    // targeting it.
    if (cameraDistance > far * far && !targetedBySquad) {
        HideBody();
        return false;
    }
    // One the squad aims at is drawn whole wherever the camera looks: his pose and flames stay
    // current for the shots that follow him.
    noCulling = targetedBySquad;
    const bool drawn = Character::Draw(device);
    // Sensor cones are drawn only with the level's sensor-debug switch on, for living enemies that
    // have a sight range.
    if (RunningLevel::Enemies().IsSensorDebug() && health > 0 && sensor.sightRange > 0.0f)
        DrawViewConeDebug(device, sensor);
    return drawn;
}
