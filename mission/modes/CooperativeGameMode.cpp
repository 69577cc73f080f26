#include "mission/modes/CooperativeGameMode.h"

#include "mission/MissionState.h"

bool CooperativeGameMode::GetSpawnPoint(Vector3& position, int)
{
    // Near the last objective done, else the map's start: there is always a point.
    return mission.squads.FindSpawnPoint(position, MissionSquads::SpawnNearObjective);
}
