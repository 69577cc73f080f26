/*
 * Answers the AI's questions about the running level, mostly by forwarding to the level, roster,
 * audio, level host or developer switches. Smoke-cloud centres and squad member lists are rebuilt
 * into member vectors on each call and returned by reference. A returned list therefore shows the
 * latest call's contents, and the next call changes it.
 */
#include "mission/services/MissionAILevel.h"
#include "mission/commands/DeveloperSwitches.h"

#include "characters/player/Player.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/camera/Camera.h"
#include "items/projectiles/GasProjectiles.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"
#include "mission/services/MissionLevelHost.h"
#include "mission/rules/Squad.h"
#include "world/environment/Weather.h"
#include "world/World.h"

// The graph is returned only while the level marks waypoints as present; otherwise this is null.
WaypointGraph* MissionAILevel::Waypoints() { return level.waypointsPresent ? level.waypointGraph.get() : nullptr; }
const AIStats* MissionAILevel::Stats() { return &level.aiStats; }
int MissionAILevel::PlayChitChat(const Vector3& position) { return audio.PlayChitChat(position); }
void MissionAILevel::StopChitChat(int handle) { audio.StopChitChat(handle); }
AISensorFiles* MissionAILevel::SensorFiles() { return &level.sensorFiles; }
float MissionAILevel::CameraFar() { return level.camera->GetFar(); }
float MissionAILevel::CameraFogStart() { return level.camera->GetFogStart(); }
bool MissionAILevel::IsLogSuppressed() { return switches.aiLogSuppressed; }
bool MissionAILevel::IsDebugDraw() { return switches.aiDebugDraw; }

bool MissionAILevel::PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                              Character* source)
{
    return host.PickLine(ray, maxDistance, filter, observer, source);
}

bool MissionAILevel::TilePropertyValue(const Vector3& point, float* value)
{
    return host.TilePropertyValue(point, value);
}

// Without a world this is 0; without weather it is Weather::None.
int MissionAILevel::LightingCondition() { return level.world ? level.world->timeOfDay : 0; }
int MissionAILevel::PrecipitationKind() { return level.weather ? level.weather->type : int(Weather::None); }

const std::vector<Vector3>& MissionAILevel::SmokeClouds()
{
    // Rebuilt from the current smoke clouds on every call.
    smokeCloudCentres.clear();
    for (const SmokeProjectile* cloud : GetSmokeClouds())
        smokeCloudCentres.push_back(cloud->position);
    return smokeCloudCentres;
}

void MissionAILevel::RefreshSquads()
{
    // Resizing keeps the existing rows' storage. Each row is cleared and refilled: the local
    // squad's row first, then the others in roster order, skipping the local one.
    squadMembers.resize(roster.squads.size());
    std::size_t row = 0;
    const auto fill = [this, &row](const Squad* squad) {
        std::vector<Character*>& members = squadMembers[row++];
        members.clear();
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            members.push_back(squad->GetMember(i));
    };
    if (roster.localSquad)
        fill(roster.localSquad);
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        if (squad.get() != roster.localSquad)
            fill(squad.get());
}

const std::vector<std::vector<Character*>>& MissionAILevel::Squads()
{
    RefreshSquads();
    return squadMembers;
}

const std::vector<Character*>* MissionAILevel::CurrentSquad()
{
    RefreshSquads();
    // When there is a local squad, its row is the first one after the refresh.
    return roster.localSquad ? &squadMembers.front() : nullptr;
}

// The flag is only raised here, never cleared.
void MissionAILevel::RaiseCombatFlag() { level.combatFlag = true; }
