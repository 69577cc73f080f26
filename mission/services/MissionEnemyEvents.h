#pragma once

#include "characters/enemy/EnemyEvents.h"

class MissionHud;
class MissionLevel;
class MissionLevelHost;
struct DeveloperSwitches;

// What the map's enemies ask of the mission's running level: its voice folder, the noises they
// raise and hear, the alarms they pull, and the mission's switches for them.
class MissionEnemyEvents final : public EnemyEvents {
public:
    MissionEnemyEvents(MissionLevel& level, MissionHud& hud, MissionLevelHost& host,
                       const DeveloperSwitches& switches)
        : level(level), hud(hud), host(host), switches(switches)
    {
    }

    const char* VoiceFolder() override;
    void AddEvent(const Vector3& position, float radius, Character* source, float value, bool flag) override;
    void VisitEvents(const std::function<void(const MissionEventView& entry)>& visit) override;
    const std::vector<GameObject*>& Alarms() override;
    void SoundAlarm(GameObject* alarm) override;
    float AlarmSoundTime(GameObject* alarm) override;
    void SetLastEnemyInCombat(Character* enemy, float value) override;
    bool EnemiesIgnoreDamage() override;
    bool NeutralsIgnoreDamage() override;
    bool IsLevelOfDetail() override;
    bool IsRouteDebug() override;
    bool IsSensorDebug() override;
    void DrawRouteMarker(Device* device, const Vector3& at) override;

private:
    MissionLevel& level;
    MissionHud& hud;
    MissionLevelHost& host;
    const DeveloperSwitches& switches; // damage ignored, levels of detail, routes and sensors drawn
    std::vector<GameObject*> alarmObjects; // the alarm list's objects, as the enemies last asked
};
