#pragma once

#include "characters/ai/AILevelView.h"

class MissionAudio;
class MissionLevel;
class MissionLevelHost;
class MissionRoster;
struct DeveloperSwitches;

// The AI's view of the mission's running level.
class MissionAILevel final : public AILevelView {
public:
    MissionAILevel(MissionLevel& level, MissionRoster& roster, MissionAudio& audio, MissionLevelHost& host,
                   const DeveloperSwitches& switches)
        : level(level), roster(roster), audio(audio), host(host), switches(switches)
    {
    }

    WaypointGraph* Waypoints() override;
    const AIStats* Stats() override;
    int PlayChitChat(const Vector3& position) override;
    void StopChitChat(int handle) override;
    AISensorFiles* SensorFiles() override;
    float CameraFar() override;
    float CameraFogStart() override;
    bool IsLogSuppressed() override;
    bool IsDebugDraw() override;
    bool PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                  Character* source) override;
    bool TilePropertyValue(const Vector3& point, float* value) override;
    int LightingCondition() override;
    int PrecipitationKind() override;
    const std::vector<Vector3>& SmokeClouds() override;
    const std::vector<std::vector<Character*>>& Squads() override;
    const std::vector<Character*>* CurrentSquad() override;
    void RaiseCombatFlag() override;

private:
    // One list a squad, the local squad's first.
    void RefreshSquads();

    MissionLevel& level;
    MissionRoster& roster;
    MissionAudio& audio;
    MissionLevelHost& host;
    const DeveloperSwitches& switches; // its log lines suppressed, its debug drawing on
    // Resized in place, so that the current squad's list stays where the AI was told it is while
    // the squad count holds.
    std::vector<std::vector<Character*>> squadMembers;
    std::vector<Vector3> smokeCloudCentres;
};
