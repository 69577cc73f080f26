/*
 * Simulates a thrown or launched grenade from its launch to its explosion. The constructor sets
 * the start velocity and loads the model and bounce sounds. Each frame, UpdateTransform counts
 * down the fuse and calls FlightStep, which adds gravity, casts a ray against the world,
 * characters and items, and bounces off the nearest hit. When the fuse runs out, GoOff plays the
 * effects and applies the blast, and the grenade stays active until its explosion sound ends. Save
 * and Load keep the grenade's state in a block, and Load checks and reads every field before it
 * changes anything.
 */
#include "items/projectiles/GrenadeProjectile.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/framework/Application.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "engine/serial/SaveStream.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/qParticle.h"
#include "items/DefinitionLines.h"
#include "items/GrenadeItem.h"
#include "items/Item.h"
#include "items/ItemServices.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "world/PickResult.h"
#include "world/World.h"


// The empty grenade that Load fills in. Its type code marks it as a grenade.
GrenadeProjectile::GrenadeProjectile()
{
    typeCode = GrenadeType;
}

GrenadeProjectile::GrenadeProjectile(const Vector3& start, const Vector3& throwDirection, float radius,
                                     Character* thrower, float throwSpeed, bool impact, bool release,
                                     const char* explosion, const char* prefix, const char* model)
{
    typeCode = GrenadeType;
    blastRadius = radius;
    impactFuse = impact;
    releaseItem = release;
    if (thrower) {
        throwerID = std::uint16_t(thrower->GetID());
        const CarriedItem* held = thrower->GetHeldItem();
        // 0xFFFF stands for no known weapon: either nothing is held or the held item has no ID.
        // The destructor tests for this value before it releases the weapon.
        weaponID = held && held->HasID() ? held->GetStoredID() : 0xFFFF;
    }
    // A null argument becomes an empty string, and an empty path makes LoadResources skip that
    // model or sound set.
    CopyBounded(explosionSoundPath, std::string(explosion ? explosion : ""));
    CopyBounded(bounceSoundPrefix, std::string(prefix ? prefix : ""));
    CopyBounded(modelPath, std::string(model ? model : ""));
    // LoadResources reads the three paths, so they must be copied in first.
    LoadResources();
    mesh.position = start;
    mesh.rotation = LookAlong(throwDirection);
    origin = start;
    // Launched grenades leave along the aim; thrown ones along the hand's up axis turned forward.
    const Vector3 axis = impactFuse ? Vector3(0, 0, 1) : Vector3(0, std::sin(1.5707964f), std::cos(1.5707964f));
    const Matrix3& r = mesh.rotation;
    // Turns the local axis into world space as axis.x·row0 + axis.y·row1 + axis.z·row2 of the
    // rotation. For the impact fuse's (0,0,1), this is simply the rotation's third row.
    const Vector3 world(axis.x * r(0, 0) + axis.y * r(1, 0) + axis.z * r(2, 0),
                        axis.x * r(0, 1) + axis.y * r(1, 1) + axis.z * r(2, 1),
                        axis.x * r(0, 2) + axis.y * r(1, 2) + axis.z * r(2, 2));
    // Only the size of the thrower's velocity is added, and it is applied along the launch axis.
    // For example, a thrower moving at 10 who throws at 40 gives a speed of 50.
    const float carried = thrower ? thrower->GetVelocity()->Length() : 0.0f;
    velocity = world * (carried + throwSpeed);
}

GrenadeProjectile::~GrenadeProjectile()
{
    // The mesh lets go of the shared model's mesh before the model record is released.
    mesh.ShowMesh(nullptr);
    ItemModelCache::Release(model);
    // Only grenades flagged to release their item, and only with a known weapon that is still a
    // GrenadeItem, notify that item.
    if (releaseItem && weaponID != 0xFFFF)
        if (GameObject* object = GameObject::GetByID(std::int16_t(weaponID)))
            if (auto* grenades = dynamic_cast<GrenadeItem*>(object))
                grenades->Release();
}

void GrenadeProjectile::LoadResources()
{
    // The new record is acquired before the old one is released and replaced. This lets Load call
    // this method again on a grenade that already has a model.
    if (modelPath[0]) {
        ItemModelRecord* loaded = ItemModelCache::Acquire(Application::Instance()->GetDevice(), modelPath);
        ItemModelCache::Release(model);
        model = loaded;
        mesh.ShowMesh(model->mesh);
    }
    // Loads three sounds named prefix + "bounce01.wav" through "bounce03.wav". Each slot is reset
    // first, so an empty prefix leaves all three null and the bounces stay silent.
    for (int i = 0; i < 3; ++i) {
        bounceSounds[i].reset();
        if (!bounceSoundPrefix[0])
            continue;
        char path[300];
        std::snprintf(path, sizeof path, "%sbounce0%d.wav", bounceSoundPrefix, i + 1);
        auto sound = std::make_unique<Sound3D>();
        if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0)
            throw q3DError("Can't load %s: %s", path, sound->GetErrorText());
        sound->SetDistances(300.0f, 30.0f, Sound::NoPlay);
        bounceSounds[i] = std::move(sound);
    }
}

void GrenadeProjectile::GoOff()
{
    // Once wentOff is set, UpdateTransform only waits for the explosion sound, and Draw stops
    // drawing the mesh.
    wentOff = true;
    const Vector3 at = mesh.position;
    StartParticleEffects({"GameData/Items/Grenades/GrenadeExp.par", "GameData/Items/Grenades/grenade_smoke.par"}, at);
    if (explosionSoundPath[0]) {
        explosionSound = std::make_unique<Sound3D>();
        // If the explosion sound fails to create, it is skipped and never plays. The blast below
        // is still applied.
        if (explosionSound->Create(Application::Instance()->GetSoundSystem(), explosionSoundPath) >= 0) {
            explosionSound->SetDistances(ProjectileReach(), 100.0f, Sound::NoPlay);
            explosionSound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
            explosionHandle = explosionSound->Play();
        }
    }
    // The thrower may no longer exist. In that case the cast gives null, and the blast and event
    // carry no thrower.
    Character* thrower = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(throwerID)));
    ItemServices& services = LevelItemServices();
    // The blast at the grenade's position uses blastRadius and credits the thrower and weaponID.
    services.ApplyExplosion(at, kDamage, blastRadius, thrower, true, weaponID, Vector3(), 180.0f);
    services.AddEvent(at, 150.0f, thrower, 0.5f, false);
}

void GrenadeProjectile::UpdateTransform(float elapsed)
{
    if (!active)
        return;
    // After going off, the grenade stays active until its explosion sound has finished, or at once
    // if no sound is playing.
    if (wentOff) {
        if (!explosionSound || explosionHandle == -1 || !explosionSound->IsPlaying(explosionHandle))
            active = false;
        return;
    }
    const float far = ProjectileReach();
    // The range test compares squared distances. A grenade farther than the reach from where it
    // started is dropped without exploding.
    if (mesh.position.DistanceSquared(origin) > far * far) {
        active = false;
        return;
    }
    // Once the fuse reaches zero, the grenade goes off at the start of this same call, before any
    // further flight. An impact fuse sets it to zero in FlightStep, so the grenade goes off on the
    // following frame.
    fuse -= elapsed;
    if (fuse <= 0.0f) {
        GoOff();
        return;
    }
    FlightStep(elapsed, 0.1f);
}

// Moves the grenade by one frame. It returns true on a bounce faster than 2.5, which also plays
// the hit effect and a sound.
bool GrenadeProjectile::FlightStep(float elapsed, float restSpeed)
{
    bool hardBounce = false;
    const float far = ProjectileReach();
    velocity.y -= kGravity * elapsed;
    const float speed = velocity.Length();
    // Reach is this frame's travel plus the model's radius. For example, speed 40 over 0.02 s
    // gives 0.8 plus the radius.
    const float reach = speed * elapsed + (model && model->mesh ? model->mesh->GetRadius() : 0.0f);
    ItemServices& services = LevelItemServices();
    // A resting grenade casts no rays and does not move. Gravity still builds up in velocity while
    // it rests.
    if (!resting && speed > 0.0f) {
        Vector3 heading = velocity;
        heading.Normalize();
        SeeThroughRecord& record = GetSeeThroughRecord();
        HitResult ray = record.Begin(mesh.position, heading);
        PickResult worldHit;
        World* world = World::Current();
        if (world) {
            PickWithSeeThrough(*world, ray, &worldHit, far);
            // Destroyable windows give way; any other see-through surface stops the grenade.
            while (record.count > 0 && worldHit.object && worldHit.distance < reach &&
                   services.IsDestroyable(worldHit.object)) {
                // Before the pick is repeated, the nearest candidate distance is stored and the
                // candidates are cleared.
                float nearest = record.candidates[0].distance;
                for (int i = 1; i < record.count; ++i)
                    nearest = std::min(nearest, record.candidates[std::size_t(i)].distance);
                record.lastDistance = nearest;
                // Each destroyable surface the grenade reaches this frame takes 30 damage,
                // credited to the thrower's ID.
                services.DamageDestroyable(worldHit.object, 30, worldHit.hitPoint, throwerID, false);
                record.count = 0;
                PickWithSeeThrough(*world, ray, &worldHit, far);
            }
        }
        // The thrower is excluded from the character ray, so a grenade never bounces off its own
        // thrower.
        Character* thrower = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(throwerID)));
        HitResult characterHit = ray;
        Character* hitCharacter = services.RayCastObjects(characterHit, thrower, -1);
        // A miss counts as kNoHit, so the comparisons below pick the nearest of the three within
        // reach.
        const float dc = hitCharacter ? characterHit.distance : kNoHit;
        HitResult itemHit = ray;
        Item* hitItem = services.RayCastItems(itemHit);
        const float di = hitItem ? itemHit.distance : kNoHit;
        const float dw = worldHit.distance;
        Vector3 point, normal;
        bool hit = false;
        if (dw < reach && dw < dc && dw < di) {
            point = worldHit.hitPoint, normal = worldHit.normal, hit = true;
        } else if (dc < reach && dc < dw && dc < di) {
            point = characterHit.hitPoint, normal = characterHit.normal, hit = true;
        } else if (di < reach && di < dw && di < dc) {
            point = itemHit.hitPoint, normal = itemHit.normal, hit = true;
        }
        if (hit) {
            ++bounces;
            Vector3 n = normal;
            n.Normalize();
            // Heading plus normal stands in for a reflection. For example, heading
            // (0.707,-0.707,0) on a floor with normal (0,1,0) gives (0.707,0.293,0), which
            // normalizes to about (0.924,0.383,0). The speed is then scaled by bounce.
            Vector3 turned = heading + n;
            turned.Normalize();
            velocity = turned * (speed * bounce);
            // The rest speed alone is never reached at a game's frame rates: gravity adds
            // kGravity x elapsed to every frame's speed. A hit no faster than twice that pull came
            // from a grenade that was lying still.
            if (speed < restSpeed || speed <= 2.0f * kGravity * elapsed)
                resting = true;
            // Only hits faster than 2.5 show the hit particles and play one of the bounce sounds.
            if (speed > 2.5f) {
                hardBounce = true;
                // The effect's orientation looks along the surface normal, turned a quarter turn
                // about x.
                const Matrix3 face = [&] {
                    Matrix3 quarter;
                    quarter.FromAxisAngle(1.5707964f, Vector3(1, 0, 0));
                    return LookAlong(n) * quarter;
                }();
                StartParticleEffect("GameData/Items/Grenades/grenadeHit.par", point, &face);
                // One of the three slots is chosen at random. An empty slot plays nothing.
                if (Sound3D* sound = bounceSounds[randomMT() % 3u].get()) {
                    sound->SetPosition(mesh.position.x, mesh.position.y, mesh.position.z, Sound::NoPlay);
                    sound->Play();
                }
            }
            // An impact fuse arms only once the grenade is more than about 8.66 units (the square
            // root of 75) from its origin.
            if (impactFuse && mesh.position.DistanceSquared(origin) > 75.0f)
                fuse = 0.0f;
        }
    }
    if (!resting) {
        mesh.position = mesh.position + velocity * elapsed;
        Matrix3 tumble;
        // While moving, the grenade tumbles at 1.4 rad/s about each axis.
        tumble.FromEulerAngles(1.4f * elapsed, 1.4f * elapsed, 1.4f * elapsed);
        mesh.rotation = tumble * mesh.rotation;
    }
    // The base class position is kept in step with the mesh, including while the grenade rests.
    position = mesh.position;
    return hardBounce;
}

bool GrenadeProjectile::Draw(Device* device)
{
    // Nothing is drawn after the explosion or when no model has loaded.
    if (!active || wentOff || !mesh.GetMesh())
        return false;
    mesh.Update(0.0f);
    return mesh.Draw(device);
}

// The write order must match Load exactly. wentOff is not written, because Load infers it from the
// fuse.
void GrenadeProjectile::Save(SaveStream* stream)
{
    Bullet::Save(stream);
    // Each path takes a fixed width of 256 characters.
    stream->WriteText(explosionSoundPath, 256);
    stream->WriteText(modelPath, 256);
    stream->WriteText(bounceSoundPrefix, 256);
    stream->WriteVector3(mesh.position);
    stream->WriteMatrix3(mesh.rotation);
    stream->WriteUInt16(throwerID);
    stream->WriteVector3(origin);
    stream->WriteFloat(fuse);
    stream->WriteVector3(velocity);
    stream->WriteBool(resting);
    stream->WriteBool(releaseItem);
    stream->WriteFloat(bounce);
    stream->WriteFloat(blastRadius);
    stream->WriteBool(impactFuse);
}

namespace {

// Paths from a saved block name data files: relative, without "..".
void RequireDataPath(const char* path)
{
    const std::string p(path);
    // Rejects paths that start with a slash or backslash, or that contain "..", or a colon. An
    // empty path is allowed and means "none".
    if (!p.empty() && (p[0] == '/' || p[0] == '\\' || p.find("..") != std::string::npos || p.find(':') != std::string::npos))
        throw q3DError("Bad path %s in saved game", path);
}

} // namespace

// Reads the block written by Save, in the same order.
void GrenadeProjectile::Load(SaveStream* stream)
{
    Bullet::Load(stream);
    stream->ReadText(explosionSoundPath, 256);
    stream->ReadText(modelPath, 256);
    stream->ReadText(bounceSoundPrefix, 256);
    // The paths are checked before LoadResources uses them.
    for (const char* path : {explosionSoundPath, modelPath, bounceSoundPrefix})
        RequireDataPath(path);
    // The rest is read and checked before the model and sounds load or anything changes.
    const Vector3 readPosition = stream->ReadVector3("grenade's position");
    const Matrix3 readRotation = stream->ReadMatrix3("grenade's rotation");
    const std::uint16_t readThrower = stream->ReadUInt16();
    const Vector3 readOrigin = stream->ReadVector3("grenade's origin");
    const float readFuse = stream->ReadFloat("grenade's fuse");
    const Vector3 readVelocity = stream->ReadVector3("grenade's velocity");
    const bool readResting = stream->ReadBool();
    const bool readRelease = stream->ReadBool();
    const float readBounce = stream->ReadFloat("grenade's bounce");
    const float readRadius = stream->ReadFloat("grenade's blast radius");
    const bool readImpact = stream->ReadBool();
    // LoadResources can throw. Because the fields are assigned only afterwards, a failure leaves
    // them as they were.
    LoadResources();
    mesh.position = readPosition;
    mesh.rotation = readRotation;
    throwerID = readThrower;
    origin = readOrigin;
    fuse = readFuse;
    velocity = readVelocity;
    resting = readResting;
    releaseItem = readRelease;
    bounce = readBounce;
    blastRadius = readRadius;
    impactFuse = readImpact;
    // A grenade saved with a fuse at zero or below counts as already exploded and is inactive.
    position = mesh.position;
    // Saved after it went off: it does not go off a second time.
    if (fuse <= 0.0f) {
        wentOff = true;
        active = false;
    }
}
