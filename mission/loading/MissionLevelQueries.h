#pragma once

#include "mission/session/SessionLevel.h"

#include <functional>

class MissionLevel;
class MissionSquads;

// What the network's records ask of the running level: its camera and vehicles, the HUD's
// state, the item definitions (through the campaign's registry the mission is given) and the
// map's start point, where the squads would spawn.
class MissionLevelQueries : public SessionLevel {
public:
    using ItemLookup = std::function<const ItemDefinition*(const char* name)>;

    MissionLevelQueries(const MissionLevel& level, const MissionHud& hud, MissionSquads& squads,
                        const ItemLookup& findItemDefinition);
    MissionLevelQueries(const MissionLevelQueries&) = delete;
    MissionLevelQueries& operator=(const MissionLevelQueries&) = delete;

    Camera* LevelCamera() const override;
    MissionVehicles* Vehicles() const override;
    const MissionHud& Hud() const override { return hud; }
    const ItemDefinition* FindItemDefinition(const char* name) const override;
    bool FindStartPoint(Vector3& position) override;

private:
    const MissionLevel& level;
    const MissionHud& hud;
    MissionSquads& squads;
    const ItemLookup& findItemDefinition;
};
