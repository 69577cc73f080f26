#pragma once

#include "characters/level/CampaignStatistics.h"

#include <functional>

class MissionLevelHost;
class MissionRoster;
class SquadStatistics;
struct ItemDefinition;

// The statistics side of the running level: the mission's per-member counters (held by the
// mission, so that the debriefing reads them after the level is gone), and the campaign's records
// asked of the campaign the mission runs in.
class MissionStatistics final : public CampaignStatistics {
public:
    // The item registry tells a knife from a mine by a kill's weapon name.
    MissionStatistics(MissionLevelHost& host, MissionRoster& roster, SquadStatistics& counters,
                      const std::function<const ItemDefinition*(const char* name)>& findItemDefinition);

    bool CampaignActive() override;
    float SquadSkill(int slot, int skill) override;
    void CampaignAddStat(int counter, float value) override;
    void CampaignAddMorale(int slot, float amount) override;
    void CampaignClearBonusFlags() override;
    void CampaignClearSquadBonusFlag() override;
    void EnemyKilled(Character* victim, Character* squadKiller, const char* weaponName) override;
    void CountFireKill(std::uint16_t burner) override;

private:
    MissionLevelHost& host;
    MissionRoster& roster;
    SquadStatistics& counters;
    const std::function<const ItemDefinition*(const char* name)>& findItemDefinition;
};
