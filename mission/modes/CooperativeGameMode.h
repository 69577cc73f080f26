#pragma once

#include "mission/modes/GameMode.h"

// Every player on one side against the map's enemies: everybody is on team 1, and a squad spawns
// by the character marker nearest to the last primary objective done, or at the map's start; a
// squad that finds that point held takes the free place nearest to it.
class CooperativeGameMode : public GameMode {
public:
    explicit CooperativeGameMode(const GameModeParts& parts) : GameMode(parts, CooperativeType) {}

    bool CanJoinTeam(int) const override { return true; }
    // No status line: the side plays on until it is down.
    std::vector<std::string> HudTexts() const override { return TimerTexts(); }
    bool IsValidTeam(int team) const override { return team == 1; }
    int ChooseTeamForNewPlayer() const override { return 1; }
    int DecideResult() const override { return MissionResult::Won; }
    bool GetSpawnPoint(Vector3& position, int team) override;
    bool IsCooperative() const override { return true; }

    // A living soldier of a squad stands on the place (within a squad's own ground of it).
    bool IsPlaceHeld(const Vector3& place) const;
    // The point when it is free; else the nearest free start marker by it, else the nearest free
    // place with ground on two rings round it, else the point.
    Vector3 NearestFreePlace(const Vector3& point) const;

protected:
    // The whole side down forces the cycle (the others wait for one side left standing).
    bool ForcedCycleCondition() const override { return AreAllPlayersDead(); }
};
