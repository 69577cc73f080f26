/*
 * Serves the level's statistics calls in two ways. Campaign records go through the host's active
 * campaign, which is looked up again on each call. When no campaign runs, those calls do nothing
 * or return a neutral value. Fire kills go into the mission's own per-member counters through the
 * roster's local squad. EnemyKilled adds to the campaign's kill counter for every kill, then
 * counts a melee or explosive bonus for a local squad member by looking up the weapon's
 * item-definition keyword. The lookup function is held by reference, so it must outlive this
 * object.
 */
#include "mission/services/MissionStatistics.h"

#include <cstring>

#include "characters/body/Character.h"
#include "characters/objects/GameObject.h"
#include "items/ItemDefinition.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadStatistics.h"
#include "mission/services/CampaignLink.h"
#include "mission/services/MissionLevelHost.h"

namespace {

// The campaign stat counter that EnemyKilled adds one to for every enemy killed while a campaign
// runs.
constexpr int EnemiesKilledCounter = 4;

} // namespace

MissionStatistics::MissionStatistics(MissionLevelHost& host, MissionRoster& roster, SquadStatistics& counters,
                                     const std::function<const ItemDefinition*(const char* name)>& findItemDefinition)
    : host(host), roster(roster), counters(counters), findItemDefinition(findItemDefinition)
{
}

// Outside a campaign: no campaign, skill 1.0, nothing recorded.
bool MissionStatistics::CampaignActive() { return host.ActiveCampaign() != nullptr; }

float MissionStatistics::SquadSkill(int slot, int skill)
{
    // The campaign is fetched on every call rather than cached, so a campaign set or cleared by
    // the host during the level is seen at once.
    CampaignLink* campaign = host.ActiveCampaign();
    return campaign ? campaign->GetSquadSkill(slot, skill) : 1.0f;
}

void MissionStatistics::CampaignAddStat(int counter, float value)
{
    if (CampaignLink* campaign = host.ActiveCampaign())
        campaign->AddStat(counter, value);
}

void MissionStatistics::CampaignAddMorale(int slot, float amount)
{
    if (CampaignLink* campaign = host.ActiveCampaign())
        campaign->AddMorale(slot, amount);
}

void MissionStatistics::CampaignClearBonusFlags()
{
    if (CampaignLink* campaign = host.ActiveCampaign())
        campaign->ClearBonusFlags();
}

void MissionStatistics::CampaignClearSquadBonusFlag()
{
    if (CampaignLink* campaign = host.ActiveCampaign())
        campaign->ClearSquadBonusFlag();
}

void MissionStatistics::EnemyKilled(Character*, Character* squadKiller, const char* weaponName)
{
    CampaignLink* campaign = host.ActiveCampaign();
    if (!campaign)
        return;
    campaign->AddStat(EnemiesKilledCounter, 1.0f);
    // The kill counter above is added for any killer, even none. The member bonuses below need a
    // killer, a local squad and a non-empty weapon name.
    if (!squadKiller || !roster.localSquad || !weaponName || !*weaponName)
        return;
    const int member = roster.localSquad->IndexOf(squadKiller);
    const ItemDefinition* definition = findItemDefinition ? findItemDefinition(weaponName) : nullptr;
    // A negative index means the killer is not in the local squad; that, or a weapon name the
    // registry does not know, ends the kill with no member bonus.
    if (member < 0 || !definition)
        return;
    // Kills by the knife and by laid charges and mines earn the campaign's kill bonuses.
    if (std::strcmp(definition->keyword, "Melee") == 0)
        campaign->CountMeleeKill(member);
    else if (std::strcmp(definition->keyword, "APMine") == 0 || std::strcmp(definition->keyword, "ATMine") == 0 ||
             std::strcmp(definition->keyword, "RemotelyDetonatedExplosive") == 0)
        campaign->CountExplosiveKill(member);
}

void MissionStatistics::CountFireKill(std::uint16_t burner)
{
    GameObject* object = GameObject::GetByID(std::int16_t(burner));
    // The burner's ID is cast to the signed type GetByID takes. Only a squad-kind character
    // counts, and into the mission's counters, so fire kills are counted even outside a campaign.
    if (!object || object->objectType != GameObject::CharacterType || !roster.localSquad)
        return;
    auto* character = static_cast<Character*>(object);
    if (character->kind == Character::SquadKind)
        counters.Count(SquadStatistics::FireKills, roster.localSquad->IndexOf(character));
}
