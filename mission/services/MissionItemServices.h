#pragma once

#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "mission/services/MissionExplosives.h"

class Application;
class MissionAudio;
class MissionHud;
class MissionLevel;
class MissionLevelHost;
class MissionRoster;
class SessionMatch;
struct SaveGameFields;
class SquadStatistics;
struct CheatSwitches;

// What the items count and record in the mission beyond its level: the local squad and its
// members' counters, the level items taken (kept for the saved game), the pause and the cheats.
struct ItemRecords {
    MissionRoster& roster;
    SquadStatistics& counters;
    SaveGameFields& saveFields;
    const SessionMatch& match; // the pause
    const CheatSwitches& cheats;
};

// The items' messages on the program's screen: its notices and its centre message.
class ApplicationItemMessages final : public ItemMessages {
public:
    explicit ApplicationItemMessages(Application& application) : application(application) {}

    void ShowMessage(int milliseconds, const char* text) override;
    void ClearMessages() override;
    void ShowCenterMessage(float red, float green, float blue, const char* text, int milliseconds) override;

private:
    Application& application;
};

// What the items reach of the mission's running level. The services no part of the mission
// owns yet answer as with no level: destroyable props,
// the network seed, the level-item record, the client's messages and the cheats.
class MissionItemServices final : public ItemServices {
public:
    // The messages go to the screen of the application the level runs in.
    MissionItemServices(MissionLevel& level, MissionHud& hud, MissionAudio& audio, MissionLevelHost& host,
                        ItemRecords records, Application& application);

    float Skill(Character* character, int skill) override;
    float AccuracyAdjustment(Character* character) override;
    Character* RayCastObjects(HitResult& hit, Character* ignore, int filter) override;
    Item* RayCastItems(HitResult& hit) override;
    void AddProjectile(Bullet* projectile) override;
    void AddParticleEffect(qParticle* effect) override;
    ParticleEffectCache* ParticleEffects() override;
    ItemDefinitionTexts* DefinitionTexts() override;
    void RemoveParticleEffect(qParticle* effect) override;
    void PlayBulletHitSound(int kind, const Vector3& point) override;
    void AddDecal(const char* texture, const Vector3& point, const Vector3& normal, MapObject* object) override;
    void DamageDestroyable(MapObject* object, int damage, const Vector3& point, std::uint16_t attacker,
                           bool splash) override;
    bool IsDestroyable(MapObject* object) override;
    void ApplyExplosion(const Vector3& centre, int damage, float radius, Character* source, bool flag,
                        std::uint16_t sourceItem, const Vector3& direction, float angle) override;
    void AddEvent(const Vector3& position, float radius, Character* source, float value, bool flag) override;
    int LocalSquadIndex(Character* character) override;
    void Count(int counter, int index) override;
    const char* BloodEffect() override;
    bool HasSkillMastery(int squadIndex, int skill) override;
    bool IsPaused() override;
    int HudColumn() override;
    void SyncRandomSeed() override;
    Camera* MissionCamera() override;
    void SetDistanceCulling(bool on) override;
    void SetCrosshair(bool on) override;
    bool NightVision() override;
    void SetNightVision(bool on) override;
    int MissionResult() override;
    void MarkLevelItemTaken(int objectiveID) override;
    bool UnlimitedAmmunition() override;
    float CameraFar() override;
    bool CenterRay(Vector3& origin, Vector3& direction) override;
    ExplosivesLevel& Explosives() override;
    ItemMessages& Messages() override { return messages; }

private:
    MissionLevel& level;
    MissionHud& hud;
    MissionAudio& audio;
    MissionLevelHost& host;
    ItemRecords records;
    MissionExplosives explosives;
    ApplicationItemMessages messages;
};
