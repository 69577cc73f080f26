#pragma once

#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/explosives/ExplosivesLevel.h"

// The item services when no level runs: soldiers of skill 0.5 and accuracy adjustment 1.0,
// nothing to pick but the world, no projectile or particle list (a projectile or effect handed
// over is deleted at once: it has done its work), no destroyables, explosions, events or
// counters, no squad, no campaign, no camera (far distance 0, no centre ray), the HUD's item
// column at 16, a mission still running, nothing sent, no pause, no start points and nobody to
// show a message to. Tests
// derive their fakes from it and answer only what they look at. The answers of a level without a
// feature (caches, hit sounds, decals, the cheat) are the services' own.
class NoLevelItems : public ItemServices, public ExplosivesLevel, public ItemMessages {
public:
    // The one instance the running level falls back on.
    static NoLevelItems& Answers();

    float Skill(Character* character, int skill) override;
    float AccuracyAdjustment(Character* character) override;
    Character* RayCastObjects(HitResult& hit, Character* ignore, int filter) override;
    Item* RayCastItems(HitResult& hit) override;
    void AddProjectile(Bullet* projectile) override;
    void AddParticleEffect(qParticle* effect) override;
    void RemoveParticleEffect(qParticle* effect) override;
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
    float CameraFar() override;
    bool CenterRay(Vector3& origin, Vector3& direction) override;
    ExplosivesLevel& Explosives() override;
    ItemMessages& Messages() override;

    void ShowMessage(int milliseconds, const char* text) override;
    void ClearMessages() override;
    void ShowCenterMessage(float red, float green, float blue, const char* text, int milliseconds) override;

    bool IsNearStartPoint(const Vector3& position, float radius) override;
    bool IsCampaignActive() override;
    int CampaignAirstrikesRemaining() override;
    void UseCampaignAirstrike() override;
    void SetCampaignAirstrikeAllowance(int allowance) override;
};
