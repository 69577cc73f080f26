/*
 * Serves the map's enemies from the running level: the voice folder, the noise events, the alarms,
 * the developer switches and a route marker drawn with the HUD's first marker arrow. Alarms
 * rebuilds a member list on each call and returns it by reference.
 */
#include "mission/services/MissionEnemyEvents.h"
#include "mission/commands/DeveloperSwitches.h"

#include "characters/body/Character.h"
#include "engine/mesh/MeshNode.h"
#include "mission/props/AlarmProp.h"
#include "mission/drawing/MissionHud.h"
#include "mission/loading/MissionLevel.h"
#include "mission/services/MissionLevelHost.h"

const char* MissionEnemyEvents::VoiceFolder()
{
    // An empty folder in the mission definition falls back to "Sound/Voice".
    return level.definition.voiceFolder[0] ? level.definition.voiceFolder : "Sound/Voice";
}

void MissionEnemyEvents::AddEvent(const Vector3& at, float loudness, Character* source, float countdown, bool flag)
{
    host.AddNoiseEvent(at, loudness, source, countdown, flag);
}

void MissionEnemyEvents::VisitEvents(const std::function<void(const MissionEventView& entry)>& visit)
{
    // An empty callback is ignored.
    if (!visit)
        return;
    for (MissionEvent* event : level.events) {
        // Each view copies the event's source, countdown and flag, and it lives only for the one
        // call.
        MissionEventView entry;
        entry.object = event;
        entry.source = event->source;
        entry.countdown = event->countdown;
        entry.flag = event->flag;
        visit(entry);
    }
}

const std::vector<GameObject*>& MissionEnemyEvents::Alarms()
{
    alarmObjects.clear();
    // Alarms without state are left out.
    for (AlarmProp* alarm = FirstAlarm(); alarm; alarm = alarm->next)
        if (alarm->state)
            alarmObjects.push_back(alarm->state.get());
    return alarmObjects;
}

void MissionEnemyEvents::SoundAlarm(GameObject* alarm)
{
    if (AlarmProp* prop = alarm ? AlarmProp::Find(alarm) : nullptr)
        prop->Sound();
}

float MissionEnemyEvents::AlarmSoundTime(GameObject* alarm)
{
    const AlarmProp* prop = alarm ? AlarmProp::Find(alarm) : nullptr;
    // This is 0 when the alarm is null or has no prop.
    return prop ? prop->state->timer : 0.0f;
}

void MissionEnemyEvents::SetLastEnemyInCombat(Character* enemy, float value)
{
    // The enemy and its value are set together, replacing any earlier pair.
    level.lastEnemyInCombat = enemy;
    level.lastEnemyInCombatValue = value;
}

bool MissionEnemyEvents::EnemiesIgnoreDamage() { return switches.enemiesIgnoreDamage; }
bool MissionEnemyEvents::NeutralsIgnoreDamage() { return switches.neutralsIgnoreDamage; }
bool MissionEnemyEvents::IsLevelOfDetail() { return switches.levelOfDetail; }
bool MissionEnemyEvents::IsRouteDebug() { return switches.routeDebug; }
bool MissionEnemyEvents::IsSensorDebug() { return switches.sensorDebug; }

void MissionEnemyEvents::DrawRouteMarker(Device* device, const Vector3& at)
{
    MeshNode* marker = hud.markerArrows[0].get();
    // Nothing is drawn without a device or a first marker arrow.
    if (!device || !marker)
        return;
    // The arrow is moved to the point, drawn, then moved back and its transform updated again.
    // This leaves the HUD's marker where it was.
    const Vector3 kept = marker->position;
    marker->position = at;
    marker->UpdateTransform(0.0f);
    marker->Draw(device);
    marker->position = kept;
    marker->UpdateTransform(0.0f);
}
