// The match's rules: the settings' values and limits, and the teams a player may join, each
// answered by the running game mode where there is one.
#include "mission/session/MissionMatch.h"

#include "mission/MissionState.h"
#include "mission/modes/GameMode.h"
#include "mission/session/MissionNetwork.h"

#include <algorithm>

GameRules MissionMatch::Rules() const
{
    GameRules rules;
    if (!gameRules || !mission.session.IsNetworkGame())
        return rules;
    rules = gameRules->Rules();
    rules.teamCount = std::clamp(rules.teamCount, 0, GameRules::MostTeams);
    return rules;
}

int MissionMatch::GetGameType() const
{
    const int type = mission.gameMode ? mission.gameMode->GetType() : Rules().gameType;
    return type == GameMode::DeathmatchType || type == GameMode::CooperativeType ? type : GameMode::UndefinedType;
}

int MissionMatch::GetSettingsTimeLimit() const { return Rules().timeLimitMinutes * 60; }
int MissionMatch::GetScoreLimit() const { return mission.session.IsNetworkGame() ? Rules().scoreLimit : 0; }

int MissionMatch::GetRoundsPerMap() const
{
    const int rounds = Rules().rounds;
    return rounds == 0 || !mission.session.IsNetworkGame() ? 1 : rounds;
}

int MissionMatch::GetNumTeams() const { return Rules().teamCount; }

int MissionMatch::GetLocalScore() const
{
    if (!mission.network || !mission.network->IsClientConnected())
        return 0;
    const std::uint16_t slot = mission.network->OwnSlot();
    return slot == NoOwnSlot ? 0 : mission.roster.GetScore(slot);
}

int MissionMatch::CanJoinTeamBalanced(int team) const
{
    if (!Rules().autobalanceTeams || !mission.gameMode)
        return 1;
    return mission.gameMode->CanJoinTeam(team) ? 1 : 0;
}

bool MissionMatch::CanSelectTeam(int team) const
{
    if (team > GetNumTeams())
        return false;
    if (mission.gameMode && !mission.gameMode->IsValidTeam(team))
        return false;
    return CanJoinTeamBalanced(team) != 0;
}

int MissionMatch::ChooseTeam() const { return mission.gameMode ? mission.gameMode->ChooseTeamForNewPlayer() : 0; }

int MissionMatch::GetFewestPlayersTeam() const
{
    if (!mission.gameMode)
        return 255;
    // The deathmatch rule, whatever the mode.
    return GameMode::FewestPlayersTeam(mission.roster, GetNumTeams());
}

bool MissionMatch::CanEndMatch() const { return mission.gameMode && mission.gameMode->IsLimitReached(); }
