/*
 * Gives fixed, neutral answers to every item service when no level runs. The same instance also
 * answers the explosives and message interfaces by returning itself, so no call needs a null
 * check.
 */
#include "items/NoLevelItems.h"

#include "engine/particle/qParticle.h"
#include "items/projectiles/Bullet.h"

NoLevelItems& NoLevelItems::Answers()
{
    // A function-local static, built on the first call and shared by every later one.
    static NoLevelItems answers;
    return answers;
}

// A skill of 0.5 makes multipliers such as the knife's skill plus 0.5 come to exactly 1.0.
float NoLevelItems::Skill(Character*, int) { return 0.5f; }
float NoLevelItems::AccuracyAdjustment(Character*) { return 1.0f; }
Character* NoLevelItems::RayCastObjects(HitResult&, Character*, int) { return nullptr; }
Item* NoLevelItems::RayCastItems(HitResult&) { return nullptr; }
// With no list to own it, a projectile handed over is deleted here, and the caller must not touch
// it again.
void NoLevelItems::AddProjectile(Bullet* projectile) { delete projectile; }
void NoLevelItems::AddParticleEffect(qParticle* effect) { delete effect; }
// Nothing was ever added, so there is nothing to remove, and the caller keeps its effect.
void NoLevelItems::RemoveParticleEffect(qParticle*) {}
void NoLevelItems::DamageDestroyable(MapObject*, int, const Vector3&, std::uint16_t, bool) {}
bool NoLevelItems::IsDestroyable(MapObject*) { return false; }
void NoLevelItems::ApplyExplosion(const Vector3&, int, float, Character*, bool, std::uint16_t, const Vector3&, float) {}
void NoLevelItems::AddEvent(const Vector3&, float, Character*, float, bool) {}
int NoLevelItems::LocalSquadIndex(Character*) { return -1; }
void NoLevelItems::Count(int, int) {}
const char* NoLevelItems::BloodEffect() { return nullptr; }
bool NoLevelItems::HasSkillMastery(int, int) { return false; }
bool NoLevelItems::IsPaused() { return false; }
int NoLevelItems::HudColumn() { return 16; }
void NoLevelItems::SyncRandomSeed() {}
Camera* NoLevelItems::MissionCamera() { return nullptr; }
void NoLevelItems::SetDistanceCulling(bool) {}
void NoLevelItems::SetCrosshair(bool) {}
bool NoLevelItems::NightVision() { return false; }
void NoLevelItems::SetNightVision(bool) {}
int NoLevelItems::MissionResult() { return 0; }
void NoLevelItems::MarkLevelItemTaken(int) {}
float NoLevelItems::CameraFar() { return 0.0f; }
// With a far distance of 0 and no centre ray, no shot is aimed through a camera.
bool NoLevelItems::CenterRay(Vector3&, Vector3&) { return false; }
// The class also derives from ExplosivesLevel and ItemMessages, so these calls land in the empty
// answers below.
ExplosivesLevel& NoLevelItems::Explosives() { return *this; }
ItemMessages& NoLevelItems::Messages() { return *this; }
void NoLevelItems::ShowMessage(int, const char*) {}
void NoLevelItems::ClearMessages() {}
void NoLevelItems::ShowCenterMessage(float, float, float, const char*, int) {}
bool NoLevelItems::IsNearStartPoint(const Vector3&, float) { return false; }
bool NoLevelItems::IsCampaignActive() { return false; }
int NoLevelItems::CampaignAirstrikesRemaining() { return 0; }
void NoLevelItems::UseCampaignAirstrike() {}
void NoLevelItems::SetCampaignAirstrikeAllowance(int) {}
