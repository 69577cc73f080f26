/*
 * Gives smoke and teargas grenades a particle cloud that follows the flying canister, a fuse that
 * ends it, and, for teargas, a stun on nearby hostile characters. GasProjectile holds the cloud
 * and the explosion sound. Each type's UpdateTransform counts the fuse down, pauses emission near
 * the end, then calls Fly, which moves the canister, raises one noise event and drags the cloud
 * along. Each smoke canister registers itself in a shared list, read through GetSmokeClouds, and
 * removes itself when destroyed. Load rebuilds the cloud from the type's file.
 */
#include "items/projectiles/GasProjectiles.h"

#include <algorithm>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "items/ItemServices.h"
#include "media/Sound3D.h"
#include "world/World.h"

namespace {

constexpr const char* kSmokeCloud = "GameData/Items/grenade-smoke/GrenadeSmoke.par";
constexpr const char* kTeargasCloud = "GameData/Items/grenade-teargas/GrenadeTeargas.par";
constexpr float kRestSpeed = 0.5f;
constexpr float kFadeTime = 10.0f;

// A function-local static, so the list exists before the first canister registers, whatever the
// order of static initialization.
std::vector<SmokeProjectile*>& SmokeClouds()
{
    static std::vector<SmokeProjectile*> clouds;
    return clouds;
}

} // namespace

const std::vector<SmokeProjectile*>& GetSmokeClouds()
{
    return SmokeClouds();
}

// ------------------------------------------------------------------------------------------------

GasProjectile::GasProjectile(int type, const char* file) : cloudFile(file)
{
    typeCode = type;
}

GasProjectile::GasProjectile(int type, const char* file, const Vector3& start, const Vector3& direction,
                             float radius, Character* thrower, float throwSpeed, bool release,
                             const char* releaseSound, const char* prefix, const char* model)
    : GrenadeProjectile(start, direction, radius, thrower, throwSpeed, false, release, releaseSound, prefix, model),
      cloudFile(file)
{
    typeCode = type;
    cloud = std::make_unique<qParticle>();
    cloud->Load(Application::Instance()->GetDevice(), cloudFile);
    cloud->position = mesh.position;
    // An empty path means no sound. Fly moves the sound only while explosionHandle is not -1, and
    // the handle is assigned only when Create succeeds.
    if (explosionSoundPath[0]) {
        explosionSound = std::make_unique<Sound3D>();
        if (explosionSound->Create(Application::Instance()->GetSoundSystem(), explosionSoundPath) >= 0) {
            explosionSound->SetDistances(400.0f, 30.0f, Sound::NoPlay);
            explosionSound->SetPosition(start.x, start.y, start.z, Sound::NoPlay);
            explosionHandle = explosionSound->Play();
        }
    }
}

void GasProjectile::SyncRandom()
{
    ItemServices& services = LevelItemServices();
    // Only in a network game is the shared random seed synced before the frandomMT draws that
    // follow, which set the fuse and stun times.
    if (IsNetworkGame())
        services.SyncRandomSeed();
}

bool GasProjectile::IsEmitting() const
{
    return cloud && !cloud->emissionPaused;
}

void GasProjectile::StopEmitting()
{
    if (cloud)
        cloud->emissionPaused = true;
}

void GasProjectile::Fly(float elapsed)
{
    if (explosionSound && explosionHandle != -1)
        explosionSound->SetPosition(mesh.position.x, mesh.position.y, mesh.position.z, explosionHandle);
    // FlightStep's result, with 0.5 as the rest speed, gates a single AddEvent at the canister.
    // The event is credited to the thrower looked up by ID, which is null if that object is gone
    // or is not a character. noiseMade keeps it to one event, and it survives save and load.
    if (FlightStep(elapsed, kRestSpeed) && !noiseMade) {
        ItemServices& services = LevelItemServices();
        services.AddEvent(mesh.position, 60.0f, dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(throwerID))),
                          0.5f, true);
        noiseMade = true;
    }
    if (cloud) {
        cloud->position = mesh.position;
        cloud->UpdateTransform(elapsed);
    }
}

bool GasProjectile::Draw(Device* device)
{
    if (!active)
        return false;
    if (cloud)
        cloud->Draw(device);
    mesh.Update(0.0f);
    return mesh.GetMesh() ? mesh.Draw(device) : false;
}

void GasProjectile::Save(SaveStream* stream)
{
    GrenadeProjectile::Save(stream);
    // noiseMade is written after the grenade's block, and Load reads it back at the same position.
    stream->WriteBool(noiseMade);
}

void GasProjectile::Load(SaveStream* stream)
{
    GrenadeProjectile::Load(stream);
    noiseMade = stream->ReadBool();
    // The canister's time is its fuse: a spent one stays inactive, any other is live again.
    wentOff = false;
    active = fuse > 0.0f;
    // Creating the cloud here means a loaded canister draws and moves its cloud like a thrown one.
    cloud = std::make_unique<qParticle>();
    cloud->Load(Application::Instance()->GetDevice(), cloudFile);
    cloud->position = mesh.position;
}

// ------------------------------------------------------------------------------------------------

SmokeProjectile::SmokeProjectile() : GasProjectile(SmokeType, kSmokeCloud)
{
    SmokeClouds().push_back(this);
}

SmokeProjectile::SmokeProjectile(const Vector3& start, const Vector3& direction, float radius, Character* thrower,
                                 float throwSpeed, bool release, const char* releaseSound, const char* prefix,
                                 const char* model)
    : GasProjectile(SmokeType, kSmokeCloud, start, direction, radius, thrower, throwSpeed, release, releaseSound,
                    prefix, model)
{
    SyncRandom();
    // The fuse lies between 50 and 90 seconds, so a draw of 0.5 gives 70. Emission pauses once
    // less than kFadeTime (10) is left, and the canister goes inactive when the fuse reaches zero.
    fuse = 50.0f + 40.0f * frandomMT();
    SmokeClouds().push_back(this);
}

SmokeProjectile::~SmokeProjectile()
{
    auto& clouds = SmokeClouds();
    // Erase-remove drops every entry for this canister, so GetSmokeClouds never lists a destroyed
    // one.
    clouds.erase(std::remove(clouds.begin(), clouds.end(), this), clouds.end());
}

void SmokeProjectile::UpdateTransform(float elapsed)
{
    if (!active)
        return;
    if (fuse <= 0.0f) {
        active = false;
        return;
    }
    fuse -= elapsed;
    if (fuse < kFadeTime)
        StopEmitting();
    Fly(elapsed);
}

// ------------------------------------------------------------------------------------------------

TeargasProjectile::TeargasProjectile() : GasProjectile(TeargasType, kTeargasCloud) {}

TeargasProjectile::TeargasProjectile(const Vector3& start, const Vector3& direction, float radius, Character* thrower,
                                     float throwSpeed, bool release, const char* releaseSound, const char* prefix,
                                     const char* model)
    : GasProjectile(TeargasType, kTeargasCloud, start, direction, radius, thrower, throwSpeed, release, releaseSound,
                    prefix, model)
{
    SyncRandom();
    // Network games use a 7 to 10 second fuse and others a 30 to 50 second one; a draw of 0.5
    // gives 8.5 or 40.
    fuse = IsNetworkGame() ? 7.0f + 3.0f * frandomMT() : 30.0f + 20.0f * frandomMT();
}

void TeargasProjectile::UpdateTransform(float elapsed)
{
    if (!active)
        return;
    if (fuse <= 0.0f) {
        active = false;
        return;
    }
    fuse -= elapsed;
    World* world = World::Current();
    const bool underWater = world && world->GetWaterHeight(mesh.position) > mesh.position.y;
    // Running out of fuse, or sinking under water while still emitting, stops emission and resets
    // the fuse to kFadeTime. That allows ten more seconds of flight before the canister goes
    // inactive. The IsEmitting check makes this happen once.
    if ((fuse <= 0.0f || underWater) && IsEmitting()) {
        fuse = kFadeTime;
        StopEmitting();
    }
    Fly(elapsed);
    // IsEmitting being true guarantees the cloud exists. Nothing is stunned before the cloud's
    // start delay has passed or after emission stops.
    if (!IsEmitting() || cloud->GetTimeSinceStart() <= cloud->startDelay)
        return;
    Character* thrower = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(throwerID)));
    for (Character* c : RunningLevel::Scene().Characters()) {
        // Skipping characters that are already stunned means a stun is never extended, only set
        // once it has run out.
        if (!c || !RunningLevel::Scene().AreHostile(thrower, c) || c->health <= 0 || c->swimming || c->stunTime > 0.0f)
            continue;
        if (c->position.DistanceSquared(mesh.position) < kStunRadiusSquared) {
            SyncRandom();
            // The stun lasts 1 to 5 seconds beyond the remaining fuse; for example, fuse 20 and a
            // draw of 0.5 give 23.
            c->stunTime = frandomMT() * 4.0f + fuse + 1.0f;
        }
    }
}
