/*
 * Supplies what villagers and dogs share: health and lives resets, fixed skill answers, the alert
 * voices and sensor loading, and the distances each frame starts with. UpdateDistances asks the
 * running level's AI, scene and enemy services on every call.
 */
#include "characters/neutral/Companion.h"

#include <string>

#include "characters/ai/AILevelView.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/enemy/EnemyMissionServices.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"

Companion::~Companion() = default;

void Companion::ResetHealth()
{
    Character::ResetHealth();
    // A reset body starts its death timer again from zero.
    deathTimer = 0.0f;
}

void Companion::ResetLives()
{
    ResetComputerLives();
}

float Companion::GetSkill(int index)
{
    // Indices 5, 8 and 9 answer 0.5 and 7 answers toughness; any other index answers skill, e.g.
    // GetSkill(2) gives 0.7 by default.
    switch (index) {
    case 5:
    case 8:
    case 9: return 0.5f;
    case 7: return toughness;
    default: return skill;
    }
}

void Companion::LoadVoices(const char* folder)
{
    if (!folder)
        return;
    voices.Load(VoiceSets::AlertSet, folder, 3);
    voices.SetDistances(VoiceSets::AlertSet, VoiceSets::kFar, alertNear);
}

void Companion::LoadSensorAndVoices(const char* sensorFile, const char* voiceFolder)
{
    const std::string sensor = sensorFile ? sensorFile : "";
    const bool clientOnly = IsNetworkRemoteClient();
    // On a remote client a sensor name S is read as "MultiTXT/S"; a null name becomes empty first.
    LoadSensor((clientOnly ? "MultiTXT/" + sensor : sensor).c_str());
    LoadCompanionVoices(voices, voiceFolder);
    loadCountdown = 0.4f;
}

bool Companion::TargetIsCharacter() const
{
    return target.target && target.target->objectType == CharacterType;
}

void Companion::UpdateDistances()
{
    MissionFindNearestSquadMember(position, &squadDistanceSquared);
    const float far = RunningLevel::AI().CameraFar();
    // Squared so it compares directly with the squared distances without a square root.
    farDistanceSquared = far * far;
    cameraDistanceSquared = (RunningLevel::Scene().CameraPosition() - position).LengthSquared();
    ChooseLevelOfDetail(cameraDistanceSquared, RunningLevel::Enemies().IsLevelOfDetail());
}
