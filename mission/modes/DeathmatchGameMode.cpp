/*
 * Answers the deathmatch team and spawn questions. Joining is kept balanced against the
 * least-filled team. A spawn falls back from the team's start points to any start point and then
 * to the map's start. At level load CheckSpawnPoints throws when the map has no start point at
 * all, and warns for each team that lacks its own.
 */
#include "mission/modes/DeathmatchGameMode.h"

#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/props/CharacterProps.h"
#include "world/map/MapObject.h"

namespace {

// Whether the map has a start point of the code (any start point for the any-point kind).
bool HasStartPoint(int code)
{
    // Only markers with a map object count.
    for (const MultiStartProp* marker : MultiStartPropList())
        if (marker->object && (code == MissionSquads::SpawnAtAnyMultistart || marker->teamCode == code))
            return true;
    return false;
}

} // namespace

bool DeathmatchGameMode::CanJoinTeam(int team) const
{
    if (Rules().teamCount <= 0 || team < 1 || team > GameRules::MostTeams)
        return false;
    // A team may be joined only while it ties the least-filled one. With squads per team 3, 2, 2,
    // teams 2 and 3 may be joined and team 1 may not.
    return roster.CountSquadsPerTeam(team) == roster.CountSquadsPerTeam(FewestPlayersTeam(roster, host.TeamCount()));
}

bool DeathmatchGameMode::IsValidTeam(int team) const
{
    if (team < 0 || team > GameRules::MostTeams)
        return false; // a number outside the teams counts nowhere
    // Team 0 is valid only with fewer than two teams.
    return Rules().teamCount < 2 || team != 0;
}

bool DeathmatchGameMode::GetSpawnPoint(Vector3& position, int team)
{
    const bool teams = Rules().teamCount > 0;
    // Without teams the start points of team 0 are asked for.
    const int kind = teams ? team : 0;
    if (kind >= 0 && kind <= GameRules::MostTeams && host.FindSpawnPoint(position, kind))
        return true;
    if (teams)
        LogToEngine("Warning: map error.  Deathmatch spawn point for team %i not found.  Attempting to use default spawn point.",
                    team);
    else
        LogToEngine("Warning: Map error.  No deathmatch spawn points found.  Attempting to use map default.");
    if (host.FindSpawnPoint(position, MissionSquads::SpawnAtAnyMultistart))
        return true;
    // The level load refuses a map without start points; one that lost them since spawns at the
    // map's start rather than ending the game.
    LogToEngine("%s", teams ? "Fatal map error - no default spawn point" : "Fatal map error - no spawn points");
    // The map's start is written into position, yet false tells the caller the map had no start
    // point left.
    host.FindSpawnPoint(position, MissionSquads::SpawnAtStart);
    return false;
}

void DeathmatchGameMode::CheckSpawnPoints() const
{
    const int teams = Rules().teamCount;
    if (!HasStartPoint(MissionSquads::SpawnAtAnyMultistart))
        throw q3DError("%s", teams > 0 ? "Fatal map error - no default spawn point" : "Fatal map error - no spawn points");
    // With teams it checks 1 up to the team count (1 and 2 for two teams); without, only 0.
    for (int team = teams > 0 ? 1 : 0; team <= (teams > 0 ? teams : 0); ++team)
        if (HasStartPoint(team))
            continue;
        else if (teams > 0)
            LogToEngine("Warning: map error.  Deathmatch spawn point for team %i not found.  Attempting to use default spawn point.",
                        team);
        else
            LogToEngine("Warning: Map error.  No deathmatch spawn points found.  Attempting to use map default.");
}
