#include "mission/loading/MissionLevel.h"

#include "characters/ai/CoverPoints.h"
#include "characters/ai/WaypointGraph.h"
#include "items/TileSounds.h"
#include "mission/services/MissionLevelServices.h"
#include "mission/services/MissionVehicles.h"
#include "mission/services/WorldCollisionScene.h"
#include "world/map/MapDescription.h"
#include "world/environment/Weather.h"

// Out of line, where the owned readers' types are complete.
MissionLevel::MissionLevel() = default;
MissionLevel::~MissionLevel() = default;

void MissionLevel::FreeItemDefinitions(const std::function<void()>& freeDefinitions)
{
    // The items of a level still present were made from these definitions: they go when it unloads.
    if (present) {
        itemDefinitionsStale = true;
        return;
    }
    itemDefinitionsStale = false;
    if (freeDefinitions)
        freeDefinitions();
}
