#pragma once

#include "mission/modes/GameMode.h"

// Every player on one side against the map's enemies: everybody is on team 1, and a squad spawns
// by the character marker nearest to the last primary objective done, or at the map's start.
class CooperativeGameMode : public GameMode {
public:
    explicit CooperativeGameMode(MissionState& mission) : GameMode(mission, CooperativeType) {}

    bool CanJoinTeam(int) const override { return true; }
    void DrawHUDTexts() override { DrawTimerTexts(true); }
    bool IsValidTeam(int team) const override { return team == 1; }
    int ChooseTeamForNewPlayer() const override { return 1; }
    int DecideResult() const override { return MissionResult::Won; }
    bool GetSpawnPoint(Vector3& position, int team) override;
    bool IsCooperative() const override { return true; }

protected:
    // The whole side down forces the cycle (the others wait for one side left standing).
    bool ForcedCycleCondition() const override { return AreAllPlayersDead(); }
};
