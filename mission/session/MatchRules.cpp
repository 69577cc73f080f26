// The match's rules: the settings' values and limits, and the teams a player may join, each
// answered by the running game mode where there is one.
#include "mission/session/MissionMatch.h"

#include "mission/modes/GameMode.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionNetwork.h"

#include <algorithm>

GameRules MissionMatch::Rules() const
{
    GameRules rules;
    // Without a source, or outside a network game, the default-constructed rules stand.
    if (!gameRules || !session.IsNetworkGame())
        return rules;
    rules = gameRules->Rules();
    // An out-of-range team count from the source is pinned to 0..MostTeams; for example, -1
    // becomes 0.
    rules.teamCount = std::clamp(rules.teamCount, 0, GameRules::MostTeams);
    return rules;
}

int MissionMatch::GetGameType() const
{
    // A running mode's type wins over the settings; any type but deathmatch or cooperative, such
    // as 5, reads as UndefinedType.
    const int type = life.Mode() ? life.Mode()->GetType() : Rules().gameType;
    return type == GameMode::DeathmatchType || type == GameMode::CooperativeType ? type : GameMode::UndefinedType;
}

// The settings give minutes; 10 becomes 600 seconds, compared against the game clock.
int MissionMatch::GetSettingsTimeLimit() const { return Rules().timeLimitMinutes * 60; }
int MissionMatch::GetScoreLimit() const { return session.IsNetworkGame() ? Rules().scoreLimit : 0; }

bool MissionMatch::TimeLimitLoses() const
{
    const int limit = GetSettingsTimeLimit();
    // A limit of 0 or less means no limit, and the clock must be strictly past it: at 600 s with a
    // 600 s limit the game still runs.
    if (limit <= 0 || clock <= float(limit))
        return false;
    return !life.Mode() || life.Mode()->IsCooperative();
}

int MissionMatch::GetRoundsPerMap() const
{
    const int rounds = Rules().rounds;
    // A rounds value of 0 still plays one round, and outside a network game there is always one.
    return rounds == 0 || !session.IsNetworkGame() ? 1 : rounds;
}

int MissionMatch::GetNumTeams() const { return Rules().teamCount; }

int MissionMatch::GetLocalScore() const
{
    if (!life.GetNetwork() || !life.GetNetwork()->IsClientConnected())
        return 0;
    const std::uint16_t slot = life.GetNetwork()->OwnSlot();
    // NoOwnSlot means the connected client has not been given a slot yet.
    return slot == NoOwnSlot ? 0 : squads.Roster().GetScore(slot);
}

int MissionMatch::CanJoinTeamBalanced(int team) const
{
    // Without autobalancing or a mode, every team counts as joinable.
    if (!Rules().autobalanceTeams || !life.Mode())
        return 1;
    return life.Mode()->CanJoinTeam(team) ? 1 : 0;
}

bool MissionMatch::CanSelectTeam(int team) const
{
    // A team number above the team count is refused before the mode is asked.
    if (team > GetNumTeams())
        return false;
    if (life.Mode() && !life.Mode()->IsValidTeam(team))
        return false;
    return CanJoinTeamBalanced(team) != 0;
}

int MissionMatch::ChooseTeam() const { return life.Mode() ? life.Mode()->ChooseTeamForNewPlayer() : 0; }

int MissionMatch::GetFewestPlayersTeam() const
{
    // 255 stands for no team when there is no mode to pick one.
    if (!life.Mode())
        return 255;
    // The deathmatch rule, whatever the mode.
    return GameMode::FewestPlayersTeam(squads.Roster(), GetNumTeams());
}

bool MissionMatch::CanEndMatch() const { return life.Mode() && life.Mode()->IsLimitReached(); }
