#include "multiplayer/handlers/CombatHandlers.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "items/ItemDefinition.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/props/AlarmProp.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/KillMessage.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/CombatRecords.h"
#include "protocol/SquadRecords.h"
#include "protocol/WorldRecords.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace handlers {

namespace {

using protocol::Message;
using protocol::NoPlayer;

constexpr int kLastPosture = Character::Prone;
constexpr int kComputerControlled = 2;
// The weapon kind of a death or the flag of a hit dealt by a vehicle (run over, or its gun).
constexpr std::uint8_t kByVehicle = 1;

std::string Id(std::uint16_t id) { return std::to_string(id); }

Refusal NoCharacter(const char* role, std::uint16_t id)
{
    return std::string(role) + " " + Id(id) + " is missing, dead or not a character";
}

Refusal NotTheirs(const char* role, std::uint16_t id, std::uint16_t actor)
{
    return std::string(role) + " " + Id(id) + " is not player " + std::to_string(actor) + "'s";
}

// --- postures ---

// The posture another machine decided for a character: stepped there with its animation where the
// body may step, and taken at once where a running action or the water holds it (the machines
// would disagree about the posture from then on otherwise).
void TakePosture(Character* character, int target)
{
    if (character->posture == target)
        return;
    if ((character->posture + 1) % 3 == target)
        character->PostureNext(false);
    else
        character->PosturePrevious(false);
    if (character->posture != target)
        character->SetPostureImmediate(target);
}

template <class R>
Refusal ApplyPostureStep(const R& record, std::uint16_t actor, bool next)
{
    if (record.value > kLastPosture)
        return "posture " + std::to_string(record.value) + " out of range";
    Character* character = LivingCharacter(record.character);
    if (!character)
        return NoCharacter("character", record.character);
    if (!MayAct(character, actor))
        return NotTheirs("character", record.character, actor);
    TakePosture(character, next ? (record.value + 1) % 3 : (record.value + 2) % 3);
    return {};
}

// The host's posture of a character it decides: one step the short way, told to nobody.
Refusal ApplySetPosture(const protocol::SetPostureRecord& record)
{
    if (record.posture > kLastPosture)
        return "posture " + std::to_string(record.posture) + " out of range";
    Character* character = LivingCharacter(record.character);
    if (!character)
        return NoCharacter("character", record.character);
    TakePosture(character, record.posture);
    return {};
}

// A soldier got its breath back (the stamina-restored record).
Refusal ApplyStamina(const protocol::PlayerViewRecord& record, std::uint16_t actor)
{
    if (record.flag > 1)
        return "stamina flag " + std::to_string(record.flag) + " out of range";
    auto* soldier = dynamic_cast<Player*>(LivingCharacter(record.character));
    if (!soldier)
        return "soldier " + Id(record.character) + " is missing, dead or not a squad soldier";
    if (!MayAct(soldier, actor))
        return NotTheirs("soldier", record.character, actor);
    soldier->RecoverStamina(false);
    return {};
}

// --- health and damage ---

Refusal ApplyHealth(const protocol::HealthRecord& record)
{
    if (record.health > 100)
        return "health " + std::to_string(record.health) + " above 100";
    GameObject* object = ResolveObject(record.object);
    if (!object)
        return "object " + Id(record.object) + " is missing";
    object->health = record.health;
    return {};
}

// The attacker a report names: none (0xFFFF), or a character that exists.
bool ResolveAttacker(std::uint16_t id, Character*& attacker)
{
    attacker = nullptr;
    if (id == GameObject::NoID)
        return true;
    attacker = Resolve<Character>(id);
    return attacker != nullptr;
}

// A damage report comes from the machine of the hit or of the attacking human.
Refusal CheckReport(Character* victim, std::uint16_t victimId, std::uint16_t attackerId, std::uint16_t actor,
                    Character*& attacker)
{
    if (!victim)
        return NoCharacter("victim", victimId);
    if (!ResolveAttacker(attackerId, attacker))
        return "attacker " + Id(attackerId) + " is missing or not a character";
    if (actor != NoPlayer && !MayAct(victim, actor) && !(attacker && MayAct(attacker, actor)))
        return "neither victim " + Id(victimId) + " nor attacker " + Id(attackerId) + " is player " +
               std::to_string(actor) + "'s";
    return {};
}

// `apply` clear: only the checks, as the host makes them before it passes a report on.
Refusal ApplyDamage(const protocol::DamageRecord& record, std::uint16_t actor, bool apply)
{
    Character* victim = LivingCharacter(record.victim);
    Character* attacker = nullptr;
    if (Refusal why = CheckReport(victim, record.victim, record.attacker, actor, attacker); !why.empty() || !apply)
        return why;
    victim->OnHit(record.amount, victim->position, Vector3(), nullptr, std::int16_t(record.attacker), 0, "Unknown");
    return {};
}

Refusal ApplyHitDamage(const protocol::DamageReportRecord& record, std::uint16_t actor, bool apply)
{
    Character* victim = LivingCharacter(record.victim);
    Character* attacker = nullptr;
    if (record.flags > kByVehicle)
        return "weapon flags " + std::to_string(record.flags) + " out of range";
    if (Refusal why = CheckReport(victim, record.victim, record.attacker, actor, attacker); !why.empty() || !apply)
        return why;
    // A hit from a vehicle stays one to the death it may cause, whose line names the vehicle.
    victim->OnHit(record.amount, record.hitPosition, record.hitDirection, nullptr, std::int16_t(record.attacker),
                  record.flags, record.weaponName.value.c_str());
    return {};
}

// --- deaths ---

// The team whose capture-the-flag flag the character carries; 0 for none.
int CarriedFlagTeam(const SessionLife& life, const Character* character)
{
    const GameMode* mode = life.Mode();
    const CaptureFlag* flag = mode && character ? mode->FindFlag(character->FindFlag()) : nullptr;
    return flag ? flag->Team() : 0;
}

// The scores of a death: the killer's credit or penalty, the victim's death count, then the line.
// `flagTeam`: the team whose flag the victim carried as he fell (0: none).
void ScoreDeath(const SessionAccess& mission, Shell& shell, Character* victim, Character* killer, const protocol::DeathRecord& record,
                int flagTeam)
{
    SessionRoster& roster = mission.roster;
    const int victimSlot = OwningSlot(victim);
    bool teamKill = false;
    if (killer && killer->GetController() != kComputerControlled) {
        const int killerSlot = OwningSlot(killer);
        if (killer == victim) {
            roster.DecrementScore(killerSlot);
        } else if (victimSlot >= 0 && (victimSlot == killerSlot || (killer->team != 0 && killer->team == victim->team))) {
            teamKill = true;
            roster.PenalizeScore(killerSlot);
        } else {
            roster.AddKill(killerSlot, killer->team);
            // Stopping the thief of one's own team's flag is worth as much as bringing it home.
            if (flagTeam != 0 && flagTeam == killer->team)
                roster.AddPointsPerOpponent(killerSlot, killer->team);
            const ItemDefinition* weapon = !record.weaponName.value.empty()
                                               ? mission.level.FindItemDefinition(record.weaponName.value.c_str())
                                               : nullptr;
            if (killer == roster.Roster().controlledCharacter && weapon && std::strcmp(weapon->keyword, "Melee") == 0) {
                shell.ShowCenterMessage(1.0f, 0.2f, 0.2f, "Melee bonus!", 5000);
                roster.AddScore(killerSlot, killer->team);
            }
        }
    }
    if (victim->GetController() != kComputerControlled)
        roster.AddDeath(victimSlot);
    ShowKillMessage(shell, mission.level, victim, killer, record.weaponName.value.c_str(), record.weaponKind == kByVehicle, teamKill);
}

Refusal ApplyDeath(const SessionAccess& mission, Shell& shell, const protocol::DeathRecord& record, std::uint16_t actor,
                   bool apply)
{
    Character* victim = LivingCharacter(record.victim);
    if (!victim)
        return NoCharacter("victim", record.victim);
    // A player's machine reports the deaths of its own soldiers only.
    if (!MayAct(victim, actor))
        return NotTheirs("victim", record.victim, actor);
    Character* killer = nullptr;
    if (!ResolveAttacker(record.killer, killer))
        return "killer " + Id(record.killer) + " is missing or not a character";
    if (record.weaponKind > kByVehicle)
        return "weapon kind " + std::to_string(record.weaponKind) + " out of range";
    if (!apply)
        return {};
    // A respawn his squad asked for before this death is asked again once it is over.
    if (Squad* squad = mission.roster.FindSquadOf(victim)) {
        std::vector<std::uint16_t>& asked = mission.roster.Roster().respawnRequests;
        asked.erase(std::remove(asked.begin(), asked.end(), std::uint16_t(squad->GetID())), asked.end());
    }
    const int flagTeam = CarriedFlagTeam(mission.life, victim);
    if (!victim->Die(false, record.killer == GameObject::NoID ? -1 : int(record.killer), record.weaponKind,
                     record.weaponName.value.c_str()))
        return {};
    victim->StartAction(DeathAction(victim->GetBodyRegion(victim->GetLastHitBone())), true);
    ScoreDeath(mission, shell, victim, killer, record, flagTeam);
    return {};
}

// --- alarms and triggers ---

Refusal ApplyAlarm(const protocol::AlarmRecord& record)
{
    auto* alarm = Resolve<AlarmState>(record.alarm);
    if (!alarm)
        return "alarm " + Id(record.alarm) + " is missing or not an alarm";
    // A sounding alarm is not started over.
    if (alarm->timer <= 0.0f)
        AlarmProp::Trigger(alarm, false);
    return {};
}

} // namespace

int DeathAction(int bodyRegion)
{
    switch (bodyRegion) {
    case 0: return 32;
    case 2: return 24;
    case 3: return 26;
    case 4: return 28;
    case 5: return 30;
    default: return 22;
    }
}

bool IsReport(std::uint8_t id)
{
    return id == protocol::Damage;
}

void RegisterClientCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                          Shell& shell)
{
    (void)links;
    dispatcher.OnRecord<protocol::PosturePreviousRecord>(
        protocol::PosturePrevious, ClientOnly<protocol::PosturePreviousRecord>(mission, [](Message&, const auto& record) {
            return ApplyPostureStep(record, NoPlayer, false);
        }));
    dispatcher.OnRecord<protocol::PostureNextRecord>(
        protocol::PostureNext, ClientOnly<protocol::PostureNextRecord>(mission, [](Message&, const auto& record) {
            return ApplyPostureStep(record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::SetPostureRecord>(
        protocol::SetPosture,
        ClientOnly<protocol::SetPostureRecord>(mission, [](Message&, const auto& record) { return ApplySetPosture(record); }));
    dispatcher.OnRecord<protocol::HealthRecord>(
        protocol::Health,
        ClientOnly<protocol::HealthRecord>(mission, [](Message&, const auto& record) { return ApplyHealth(record); }));
    // Damage dealt reaches every machine from the host, its own too: nobody applied it before.
    dispatcher.OnRecord<protocol::DamageRecord>(
        protocol::Damage, ReportOnClient<protocol::DamageRecord>([](Message&, const auto& record) {
            return ApplyDamage(record, NoPlayer, true);
        }));
    // Hits and deaths: their reporter and the host applied them already.
    dispatcher.OnRecord<protocol::DamageReportRecord>(
        protocol::DamageReport, ClientOnly<protocol::DamageReportRecord>(mission, [](Message&, const auto& record) {
            return ApplyHitDamage(record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::DeathRecord>(
        protocol::Death, ClientOnly<protocol::DeathRecord>(mission, [mission, &shell](Message&, const auto& record) {
            return ApplyDeath(mission, shell, record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::AlarmRecord>(
        protocol::Alarm,
        ClientOnly<protocol::AlarmRecord>(mission, [](Message&, const auto& record) { return ApplyAlarm(record); }));
    dispatcher.OnRecord<protocol::PlayerViewRecord>(
        protocol::PlayerView,
        ClientOnly<protocol::PlayerViewRecord>(mission, [](Message&, const auto& record) { return ApplyStamina(record, NoPlayer); }));
}

void RegisterHostCombat(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                        Shell& shell)
{
    dispatcher.OnPair<protocol::PosturePreviousRecord>(HostPair<protocol::PosturePreviousRecord>(
        links, [](Message&, const auto& record, std::uint16_t actor) { return ApplyPostureStep(record, actor, false); }));
    dispatcher.OnPair<protocol::PostureNextRecord>(HostPair<protocol::PostureNextRecord>(
        links, [](Message&, const auto& record, std::uint16_t actor) { return ApplyPostureStep(record, actor, true); }));
    dispatcher.OnPair<protocol::PlayerViewRecord>(HostPair<protocol::PlayerViewRecord>(
        links, [](Message&, const auto& record, std::uint16_t actor) { return ApplyStamina(record, actor); }));
    // Damage dealt is checked here and applied by every client, the host's own included, or by a
    // dedicated host's client loop without a client.
    dispatcher.OnPair<protocol::DamageRecord>(HostReport<protocol::DamageRecord>(
        links, [](Message&, const auto& record, std::uint16_t actor) { return ApplyDamage(record, actor, false); }));
    // Hits and deaths: their sender applied them as it sent them; the host applies a player's and
    // passes it on to the others. A player's alarm waits for the host: applied here and passed on
    // to every client, the puller's too.
    dispatcher.OnPair<protocol::DamageReportRecord>(HostPair<protocol::DamageReportRecord>(
        links, [](Message&, const auto& record, std::uint16_t actor) { return ApplyHitDamage(record, actor, true); }));
    dispatcher.OnPair<protocol::DeathRecord>(HostPair<protocol::DeathRecord>(
        links, [mission, &shell](Message&, const auto& record, std::uint16_t actor) {
            return ApplyDeath(mission, shell, record, actor, true);
        }));
    dispatcher.OnPair<protocol::AlarmRecord>(HostPair<protocol::AlarmRecord>(
        links, [](Message&, const auto& record, std::uint16_t) { return ApplyAlarm(record); }));
}

void RegisterOwnReports(protocol::Dispatcher& dispatcher, const SessionAccess& mission, Shell& shell)
{
    dispatcher.OnRecord<protocol::DamageReportRecord>(
        protocol::DamageReport, ReportOnClient<protocol::DamageReportRecord>([](Message&, const auto& record) {
            return ApplyHitDamage(record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::DeathRecord>(
        protocol::Death, ReportOnClient<protocol::DeathRecord>([mission, &shell](Message&, const auto& record) {
            return ApplyDeath(mission, shell, record, NoPlayer, true);
        }));
}

} // namespace handlers
