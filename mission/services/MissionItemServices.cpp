/*
 * Answers the items' requests of a running mission level by handing each one to the mission part
 * that holds the data. The loaded level serves projectiles, particle effects, the camera and the
 * blood effect. The HUD serves view switches and the audio serves hit sounds. The level host
 * serves ray casts, explosions, noise events, the campaign and the mission result. The item
 * records serve counters, saved-game fields, the pause and the cheats. Only references to those
 * parts are held, so the services must not outlive them.
 */
#include "mission/services/MissionItemServices.h"
#include "mission/session/SessionMatch.h"

#include "app/framework/Application.h"
#include "characters/ai/Soldier.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/particle/qParticle.h"
#include "items/Item.h"
#include "items/projectiles/Bullet.h"
#include "mission/commands/MissionCommands.h"
#include "mission/drawing/MissionHud.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionAudio.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/SquadStatistics.h"
#include "mission/save/SaveGameFields.h"
#include "mission/services/CampaignLink.h"
#include "mission/services/MissionLevelHost.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "renderer/Device.h"
#include "world/environment/DecalManager.h"

// Each message call passes straight to the application the sink was built with; no text is kept
// here.
void ApplicationItemMessages::ShowMessage(int milliseconds, const char* text)
{
    application.ShowMessageText(milliseconds, text);
}

void ApplicationItemMessages::ClearMessages() { application.ClearMessages(); }

void ApplicationItemMessages::ShowCenterMessage(float red, float green, float blue, const char* text, int milliseconds)
{
    application.ShowCenterMessage(red, green, blue, text, milliseconds);
}

// Only references are taken. The explosives member is built on the host and the message sink on
// the application, so both live as long as this object.
MissionItemServices::MissionItemServices(MissionLevel& level, MissionHud& hud, MissionAudio& audio,
                                         MissionLevelHost& host, ItemRecords records, Application& application)
    : level(level), hud(hud), audio(audio), host(host), records(records), explosives(host), messages(application)
{
}

float MissionItemServices::Skill(Character* character, int skill)
{
    // A character that is not a soldier has no skills of his own and is answered with a fixed 0.5
    // for every skill.
    auto* soldier = dynamic_cast<Soldier*>(character);
    return soldier ? soldier->GetSkill(skill) : 0.5f;
}

float MissionItemServices::AccuracyAdjustment(Character* character)
{
    // Non-soldiers get 1.0 in place of a soldier's own adjustment.
    auto* soldier = dynamic_cast<Soldier*>(character);
    return soldier ? soldier->GetAccuracyAdjustment() : 1.0f;
}

Character* MissionItemServices::RayCastObjects(HitResult& hit, Character* ignore, int filter)
{
    return host.RayCastObjects(hit, ignore, filter);
}

// The host hands back a carried item, and it is returned only if it is an Item; any other kind of
// carried item that is hit comes back as null.
Item* MissionItemServices::RayCastItems(HitResult& hit) { return dynamic_cast<Item*>(host.RayCastItems(hit)); }

void MissionItemServices::AddProjectile(Bullet* projectile)
{
    // A null projectile is ignored, so the list never holds null.
    if (!projectile)
        return;
    // The newest first: the list runs, and a saved game writes it, from the latest shot back.
    level.projectiles.insert(level.projectiles.begin(), projectile);
    // Without a scene root the bullet is still listed but is left unparented.
    if (level.root)
        projectile->SetParent(level.root.get());
}

// Effects are registered with the level root as their parent; RemoveParticleEffect on the next
// line takes them off the same list.
void MissionItemServices::AddParticleEffect(qParticle* effect) { level.particleEffects.Add(effect, level.root.get()); }
void MissionItemServices::RemoveParticleEffect(qParticle* effect) { level.particleEffects.Remove(effect); }
ParticleEffectCache* MissionItemServices::ParticleEffects() { return &level.particleDefinitions; }
ItemDefinitionTexts* MissionItemServices::DefinitionTexts() { return &level.definitionTexts; }
void MissionItemServices::PlayBulletHitSound(int kind, const Vector3& point) { audio.PlayBulletHitSound(kind, point); }

void MissionItemServices::AddDecal(const char* texture, const Vector3& point, const Vector3& normal, MapObject* object)
{
    // Decals need the render device; with no device the decal is skipped.
    if (Device* device = Application::Instance()->GetDevice())
        DecalManager::AddDecal(device, texture, point, normal, object);
}

void MissionItemServices::DamageDestroyable(MapObject* object, int damage, const Vector3&, std::uint16_t attacker,
                                            bool splash)
{
    // Only a map object that resolves to a destroyable prop takes damage, and others are ignored.
    // The hit point is not used, and the attacker id is cast to the prop's signed 16-bit type.
    if (DestroyableProp* prop = FindDestroyable(object))
        prop->TakeDamage(damage, std::int16_t(attacker), splash);
}

bool MissionItemServices::IsDestroyable(MapObject* object)
{
    // A prop counts only while it is of a destroyable kind and not yet destroyed; a null object,
    // or one that is not a prop, gives false.
    const DestroyableProp* prop = FindDestroyable(object);
    return prop && prop->IsDestroyable() && !prop->destroyed;
}

void MissionItemServices::ApplyExplosion(const Vector3& centre, int damage, float radius, Character* source,
                                         bool shieldTest, std::uint16_t sourceItem, const Vector3& direction,
                                         float angle)
{
    // The cone is in radians, as the explosives' definitions give it; the grenades' 180 is wider
    // than any angle and so every way.
    host.ApplyExplosion(centre, damage, radius, source, shieldTest, sourceItem, direction, angle);
}

void MissionItemServices::AddEvent(const Vector3& position, float radius, Character* source, float value, bool flag)
{
    host.AddNoiseEvent(position, radius, source, value, flag);
}

int MissionItemServices::LocalSquadIndex(Character* character)
{
    // Gives -1 when there is no local squad; for a character outside it, the result is whatever
    // IndexOf gives.
    return records.roster.localSquad ? records.roster.localSquad->IndexOf(character) : -1;
}

void MissionItemServices::Count(int counter, int index) { records.counters.Count(counter, index); }
const char* MissionItemServices::BloodEffect() { return level.bloodEffect; }
bool MissionItemServices::HasSkillMastery(int squadIndex, int skill)
{
    // Mastery is looked up only while a campaign is running; outside one, every skill reads as not
    // mastered.
    CampaignLink* campaign = host.ActiveCampaign();
    return campaign && campaign->HasSkillMastery(squadIndex, skill);
}
bool MissionItemServices::IsPaused() { return records.match.IsPaused(); }
int MissionItemServices::HudColumn() { return host.HudItemColumn(); }
void MissionItemServices::SyncRandomSeed() { RunningLevel::Network().SyncRandomSeed(); }
Camera* MissionItemServices::MissionCamera() { return level.camera; }
void MissionItemServices::SetDistanceCulling(bool on) { hud.distanceCulling = on; }
void MissionItemServices::SetCrosshair(bool on) { hud.crosshairShown = on; }
bool MissionItemServices::NightVision() { return hud.nightVision; }
void MissionItemServices::SetNightVision(bool on) { hud.nightVision = on; }
int MissionItemServices::MissionResult() { return host.GetMissionResult(); }
void MissionItemServices::MarkLevelItemTaken(int objectiveID) { records.saveFields.MarkLevelItemTaken(objectiveID); }
bool MissionItemServices::UnlimitedAmmunition() { return records.cheats.unlimitedAmmunition; }
float MissionItemServices::CameraFar() { return level.camera->GetFar(); }

bool MissionItemServices::CenterRay(Vector3& origin, Vector3& direction)
{
    // The host fills a full hit result, and only its origin and direction are copied out. Both
    // outputs stay untouched when the host has no centre ray.
    HitResult ray;
    if (!host.GetCenterRay(ray))
        return false;
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

// Returns the member built on the host at construction, so every caller shares one explosives
// object.
ExplosivesLevel& MissionItemServices::Explosives() { return explosives; }
