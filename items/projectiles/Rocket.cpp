/*
 * Flies a rocket in a straight line along its nose, trailing smoke and a looping fly sound. Each
 * UpdateTransform call casts a ray along the next step against the world, characters and items. It
 * stops the rocket at the nearest hit, or marks a hit under water, and then calls Explode. Explode
 * plays the blast, hands the trail over to the running effects, and draws the damage from a shared
 * random seed. After exploding, the rocket stays active until the explosion sound ends.
 */
#include "items/projectiles/Rocket.h"

#include <cmath>
#include <cstdio>

#include "app/framework/Application.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/particle/qParticle.h"
#include "items/Item.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "world/PickResult.h"
#include "world/World.h"


Rocket::Rocket(const Vector3& start, const Vector3& direction, float range, Character* shooter, float minimumDamage,
               float maximumDamage, float radius, bool slow, const char* modelPath)
{
    (void)range;
    if (shooter) {
        shooterID = std::uint16_t(shooter->GetID());
        const CarriedItem* held = shooter->GetHeldItem();
        // 0xFFFF means no known weapon, and it is passed on to the blast as the weapon.
        weaponID = held && held->HasID() ? held->GetStoredID() : 0xFFFF;
    }
    // Every machine flies this rocket: its later draws (the sound, the damage) must come alike.
    LevelItemServices().SyncRandomSeed();
    minDamage = int(minimumDamage);
    maxDamage = int(maximumDamage);
    blastRadius = radius;
    // Only a squad member's rocket can be slow. Whether the rocket drops is decided separately in
    // UpdateTransform.
    slowRocket = slow && shooter && shooter->kind == Character::SquadKind;
    model = ItemModelCache::Acquire(Application::Instance()->GetDevice(),
                                    modelPath && modelPath[0] ? modelPath : kDefaultModel);
    mesh.ShowMesh(model->mesh);
    mesh.position = launchPoint = start;
    mesh.rotation = LookAlong(direction);
    position = start;
    flySound = std::make_unique<Sound3D>();
    if (flySound->Create(Application::Instance()->GetSoundSystem(), "GameData/Items/RPG/rocket_fly.wav") < 0)
        throw q3DError("Can't load %s", "GameData/Items/RPG/rocket_fly.wav");
    flySound->SetDistances(ProjectileReach(), 50.0f, Sound::NoPlay);
    flySound->SetLoopCount(0, Sound::NoPlay);
    flySound->SetPosition(start.x, start.y, start.z, Sound::NoPlay);
    flyHandle = flySound->Play();
    auto smoke = std::make_unique<qParticle>();
    // A trail that fails to load is only logged, and the rocket then flies without one.
    try {
        smoke->Load(Application::Instance()->GetDevice(), "GameData/fx/rocketTrail.par");
        smoke->rotation.FromEulerAngles(1.5707964f, 0.0f, 0.0f);
        smoke->position = Vector3(0, 0.1f, -1.0f);
        // Parented to the mesh, the trail sits just behind the rocket and moves with it.
        smoke->SetParent(&mesh);
        trail = std::move(smoke);
    } catch (const q3DError& error) {
        LogToEngine("Can't load GameData/fx/rocketTrail.par: %s", error.GetText());
    }
}

Rocket::~Rocket()
{
    // The trail is detached from the mesh before it is destroyed.
    if (trail)
        trail->Detach();
    trail.reset();
    if (flySound && flyHandle != -1)
        flySound->Stop(flyHandle);
    mesh.ShowMesh(nullptr);
    ItemModelCache::Release(model);
}

Vector3 Rocket::Heading() const
{
    return Vector3(mesh.rotation(2, 0), mesh.rotation(2, 1), mesh.rotation(2, 2));
}

void Rocket::Explode(MapObject* struck, const Vector3& struckPoint)
{
    exploded = true;
    const Vector3 at = mesh.position;
    // Each machine flies its own copy and draws in between at its own pace: the blast's draws (the
    // sound, then the damage) start from a seed every machine shares, so a vehicle loses the same
    // armour everywhere.
    ItemServices& services = LevelItemServices();
    services.SyncRandomSeed();
    StartParticleEffect("GameData/fx/exp/small-ex_01.par", at, nullptr);
    char path[64];
    // The low random bit picks between rocket_boom01.wav and rocket_boom02.wav.
    std::snprintf(path, sizeof path, "GameData/Items/RPG/rocket_boom%02d.wav", int(randomMT() & 1u) + 1);
    explosionSound = std::make_unique<Sound3D>();
    if (explosionSound->Create(Application::Instance()->GetSoundSystem(), path) < 0)
        throw q3DError("Can't load %s: %s", path, explosionSound->GetErrorText());
    explosionSound->SetDistances(ProjectileReach(), 100.0f, Sound::NoPlay);
    explosionSound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    explosionHandle = explosionSound->Play();
    if (flySound && flyHandle != -1)
        flySound->Stop(flyHandle);
    flyHandle = -1;
    if (trail) {
        // The trail stops emitting and fades where it is: the running effects take it over,
        // carried into world space, and delete it once its last particle has gone.
        trail->emissionPaused = true;
        Matrix3 turn;
        // The trail's world transform is stored in its own rotation and position before it is
        // detached, so it stays where it was.
        turn.FromMatrix4(trail->world);
        trail->rotation = turn;
        trail->position = trail->world.TransformPoint(Vector3());
        trail->Detach();
        ItemsAddParticleEffect(trail.release());
    }
    // An empty damage range gives the minimum rather than a division by zero.
    const std::uint32_t draw = randomMT();
    // For example, min 100 and max 150 give 100 plus draw % 50, which is between 100 and 149.
    explosionDamage = maxDamage > minDamage ? minDamage + int(draw % std::uint32_t(maxDamage - minDamage)) : minDamage;
    Character* shooter = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(shooterID)));
    services.ApplyExplosion(at, explosionDamage, blastRadius, shooter, true, weaponID, Vector3(), 180.0f);
    // The world object the rocket struck also takes 200 destroyable damage.
    if (struck)
        services.DamageDestroyable(struck, 200, struckPoint, shooterID, false);
}

void Rocket::UpdateTransform(float elapsed)
{
    if (!active)
        return;
    if (exploded) {
        if (!explosionSound || explosionHandle == -1 || !explosionSound->IsPlaying(explosionHandle))
            active = false;
        return;
    }
    if (flySound && flyHandle != -1)
        flySound->SetPosition(mesh.position.x, mesh.position.y, mesh.position.z, flyHandle);
    const float far = ProjectileReach();
    // The limit is the reach plus 50, compared as squared values.
    if (mesh.position.DistanceSquared(launchPoint) > (far + 50.0f) * (far + 50.0f)) {
        active = false;
        return;
    }
    // A fast rocket moves 240 units/s and a slow one 160, which at 60 fps is 4 or about 2.67 units
    // per frame.
    float length = (slowRocket ? 160.0f : 240.0f) * elapsed;
    Vector3 step = Heading() * length;
    // The fall speed grows by 1 or 20 each second. It lowers the step only while the shooter
    // exists and is a squad member.
    fallSpeed += (slowRocket ? 1.0f : 20.0f) * elapsed;
    Character* shooter = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(shooterID)));
    if (shooter && shooter->kind == Character::SquadKind)
        step.y -= fallSpeed * elapsed;
    const float stepLength = step.Length();
    Vector3 heading = step;
    heading.Normalize();

    SeeThroughRecord& record = GetSeeThroughRecord();
    HitResult ray = record.Begin(mesh.position, heading);
    PickResult worldHit;
    World* world = World::Current();
    if (world)
        PickWithSeeThrough(*world, ray, &worldHit, far + 20.0f);
    ItemServices& services = LevelItemServices();
    HitResult characterHit = ray;
    const float dc = services.RayCastObjects(characterHit, shooter, -1) ? characterHit.distance : kNoHit;
    HitResult itemHit = ray;
    const float di = services.RayCastItems(itemHit) ? itemHit.distance : kNoHit;
    const float dw = worldHit.distance;
    bool hit = false;
    MapObject* struck = nullptr;
    // A hit within this step shortens the step to that distance, so the rocket stops at the
    // surface it hit.
    const float nearest = std::min(dw, std::min(dc, di));
    if (nearest < stepLength) {
        hit = true;
        step = heading * nearest;
        // The world object counts as struck only when the world hit is strictly nearer than both
        // the character and the item hits.
        if (dw < dc && dw < di)
            struck = worldHit.object;
    }
    // Under water, the rocket explodes after the full step, with no struck object.
    if (world && world->GetWaterHeight(mesh.position) > mesh.position.y)
        hit = true;
    mesh.position = mesh.position + step;
    Matrix3 roll;
    roll.FromEulerAngles(0.0f, 0.0f, 10.0f * elapsed);
    // The rocket rolls about its nose at 10 rad/s.
    mesh.rotation = roll * mesh.rotation;
    position = mesh.position;
    mesh.Update(0.0f);
    if (trail)
        trail->UpdateTransform(elapsed);
    // Explode runs after the move, so the blast happens at the rocket's new position.
    if (hit)
        Explode(struck, worldHit.hitPoint);
}

bool Rocket::Draw(Device* device)
{
    // The rocket and its attached trail are drawn only until the explosion.
    if (exploded || !mesh.GetMesh())
        return false;
    mesh.Update(0.0f);
    const bool drew = mesh.Draw(device);
    if (trail)
        trail->Draw(device);
    return drew;
}
