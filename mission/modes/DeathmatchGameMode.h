#pragma once

#include "mission/modes/GameMode.h"

// Every player for himself, or team against team when the settings have teams: a new player goes
// to the team with the fewest players, and squads spawn at the least crowded start point of their
// team (without teams, at the start points of no team), else at any start point.
class DeathmatchGameMode : public GameMode {
public:
    explicit DeathmatchGameMode(const GameModeParts& parts) : GameMode(parts, DeathmatchType) {}

    bool CanJoinTeam(int team) const override;
    bool IsValidTeam(int team) const override;
    int ChooseTeamForNewPlayer() const override { return FewestPlayersTeam(roster, host.TeamCount()); }
    bool GetSpawnPoint(Vector3& position, int team) override;
    void CheckSpawnPoints() const override;
};
