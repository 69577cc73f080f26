/*
 * Answers the session's questions about the running level by reading the mission's level, HUD and
 * squads through references kept for this object's whole life. The item lookup is kept by
 * reference too, so the function object handed to the constructor must outlive this object as
 * well.
 */
#include "mission/loading/MissionLevelQueries.h"

#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionSquads.h"
#include "mission/services/MissionVehicles.h"

MissionLevelQueries::MissionLevelQueries(const MissionLevel& level, const MissionHud& hud, MissionSquads& squads,
                                         const ItemLookup& findItemDefinition)
    : level(level), hud(hud), squads(squads), findItemDefinition(findItemDefinition)
{
}

Camera* MissionLevelQueries::LevelCamera() const { return level.camera; }

MissionVehicles* MissionLevelQueries::Vehicles() const { return level.vehicles.get(); }

const ItemDefinition* MissionLevelQueries::FindItemDefinition(const char* name) const
{
    // An empty lookup or a null name gives null without calling the lookup.
    return findItemDefinition && name ? findItemDefinition(name) : nullptr;
}

bool MissionLevelQueries::FindStartPoint(Vector3& position)
{
    // The squads choose the start spawn and fill position; the result tells whether one was found.
    return squads.FindSpawnPoint(position, MissionSquads::SpawnAtStart);
}
