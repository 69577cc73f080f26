/*
 * Hand grenades that are thrown from the item, with the count of grenades kept in the weapon's
 * magazines. BeginUse plays the pin sound and starts holdTime at zero. UpdateTransform adds frame
 * time to holdTime and throws at full speed once autoThrowTime passes. EndUse throws earlier with
 * a speed scaled by the time held. holdTime equal to kThrown marks "not holding", which keeps a
 * grenade from being thrown twice for one use. Throw builds a projectile for the grenade's kind
 * and uses up a grenade. outstanding counts grenades not yet finished, and Release deletes the
 * item once nothing is carried, left or in flight.
 */
#include "items/GrenadeItem.h"

#include <cstdio>

#include "app/framework/Application.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/projectiles/GasProjectiles.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "media/Sound3D.h"

namespace {

constexpr const char* kBouncePrefix = "GameData/Items/Grenades/";
constexpr int kThrowSkill = 4;

} // namespace

GrenadeItem::GrenadeItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
    // A resource line starting with '-' means the sound is absent, and the lambda gives null for
    // it.
    auto sound = [](const std::string& path) { return path.rfind('-', 0) == 0 ? nullptr : LoadItemSound(path); };
    LoadSmokeAndAmmoIcon();
    throwSound = sound(resourcePath[2]);
    pinSound = sound(resourcePath[3]);
    if (resourcePath[4] != "-")
        explosionSoundPath = resourcePath[4];
    drawSound = sound(resourcePath[6]);
    // Unlike the optional sounds, these throw q3DError when the sound cannot be created.
    const auto required = [](const std::string& path) {
        auto made = std::make_unique<Sound3D>();
        if (made->Create(Application::Instance()->GetSoundSystem(), path.c_str()) < 0)
            throw q3DError("Error loading %s", path.c_str());
        return made;
    };
    if (!explosionSoundPath.empty())
        explosionSound = required(explosionSoundPath);
    for (std::size_t i = 0; i < bounceSounds.size(); ++i)
        bounceSounds[i] = required(std::string(kBouncePrefix) + "bounce0" + std::to_string(i + 1) + ".wav");
    for (Sound3D* once : {throwSound.get(), pinSound.get()})
        if (once) {
            once->SetDistances(400.0f, 40.0f, Sound::NoPlay);
            once->SetPlaybackRate(44100, Sound::NoPlay);
        }
    // The paths are emptied once loading is done; the explosion path was copied into
    // explosionSoundPath first.
    for (std::string& path : resourcePath)
        path.clear();
    // Each grenade counts as outstanding from the start, and Release takes one away per finished
    // projectile.
    outstanding = magazines;
}

GrenadeItem::~GrenadeItem() = default;

void GrenadeItem::ReadDefinition(const ItemDefinition& definition)
{
    WeaponItem::ReadDefinition(definition);
    const auto lines = ReadDefinitionLines(definition, classDataEnd, 2);
    CopyBounded(projectileModel, lines[0]);
    // Any other text, including an empty line, gives Other.
    grenadeKind = lines[1] == "ExplosiveGrenade" ? Explosive
                : lines[1] == "TeargasGrenade"   ? Teargas
                : lines[1] == "SmokeGrenade"     ? Smoke
                                                 : Other;
}

bool GrenadeItem::BeginUse(bool forced)
{
    // A forced use, such as a replayed remote throw, skips the in-use and empty checks.
    if (!forced && (inUse || magazines <= 0))
        return false;
    holdTime = 0.0f;
    if (owner) {
        PlayAtOwner(pinSound.get(), nullptr);
        StopOwnerChannels({3, 2, 4});
    }
    return WeaponItem::BeginUse(forced);
}

void GrenadeItem::EndUse()
{
    // A throw happens only while the grenade is still held. After an automatic throw holdTime is
    // kThrown, so releasing the trigger just clears inUse. With throwSkill 2 held for 0.5 s, the
    // speed is 3 × 30 × 0.5 = 45.
    if (inUse && owner && magazines > 0 && holdTime < kThrown) {
        const float held = holdTime;
        lastHoldTime = holdTime;
        holdTime = kThrown;
        Throw((throwSkill + 1.0f) * 30.0f * held);
        return;
    }
    inUse = false;
}

// The remote hold time replaces the zero set by BeginUse, so EndUse throws with the remote
// player's speed. Without an owner or grenades, it only clears inUse.
void GrenadeItem::ApplyRemoteThrow(float heldSeconds)
{
    BeginUse(true);
    holdTime = heldSeconds;
    EndUse();
}

void GrenadeItem::UpdateTransform(float elapsed)
{
    if (throwSound && throwHandle != -1 && !throwSound->IsPlaying(throwHandle))
        throwHandle = -1;
    if (owner && inUse && holdTime < kThrown) {
        holdTime += elapsed;
        // An automatic throw uses a factor of one second. With throwSkill 0 it throws at speed 30,
        // faster than any release made before 0.8 s.
        if (holdTime > autoThrowTime) {
            lastHoldTime = holdTime;
            holdTime = kThrown;
            Throw((throwSkill + 1.0f) * 30.0f);
        }
    }
    WeaponItem::UpdateTransform(elapsed);
}

void GrenadeItem::Throw(float speed)
{
    Character* thrower = owner;
    if (!thrower)
        return;
    ShotRay ray;
    GetFirePoint(ray, nullptr);
    // The aim deviation uses skill 4, read now. The speed uses throwSkill, which is taken from
    // skillIndex at Select.
    ApplyDeviation(ray, ItemsGetSkill(thrower, kThrowSkill));
    PlayAtOwner(throwSound.get(), &throwHandle);
    // Only a kind outside the four known ones gives no projectile. That case is logged and still
    // uses up a grenade below.
    if (GrenadeProjectile* projectile = CreateProjectile(ray, speed))
        ItemsAddProjectile(projectile);
    else
        LogToEngine("Grenades of kind %d cannot be thrown yet (%s)", grenadeKind, name);
    if (!ItemsUnlimitedAmmunition() && magazines > 0)
        --magazines;
    // After the last grenade, the empty item is dropped where the thrower stands. Returning here
    // skips the final line because inUse is already cleared.
    if (magazines <= 0) {
        magazines = 0;
        inUse = false;
        thrower->DropItem(this, thrower->position);
        return;
    }
    inUse = false;
}

GrenadeProjectile* GrenadeItem::CreateProjectile(const ShotRay& ray, float speed)
{
    const char* explosion = explosionSoundPath.empty() ? nullptr : explosionSoundPath.c_str();
    switch (grenadeKind) {
    case Explosive:
        // Explosive grenades have a blast radius of 65 and other grenades 15. Gas and smoke
        // grenades use the weapon's range instead.
        return new GrenadeProjectile(ray.origin, ray.direction, 65.0f, owner, speed, false, true, explosion,
                                     kBouncePrefix, projectileModel);
    case Other:
        return new GrenadeProjectile(ray.origin, ray.direction, 15.0f, owner, speed, false, true, explosion,
                                     kBouncePrefix, projectileModel);
    case Teargas:
        return new TeargasProjectile(ray.origin, ray.direction, range, owner, speed, true, explosion, kBouncePrefix,
                                     projectileModel);
    case Smoke:
        return new SmokeProjectile(ray.origin, ray.direction, range, owner, speed, true, explosion, kBouncePrefix,
                                   projectileModel);
    default:
        return nullptr;
    }
}

void GrenadeItem::Release()
{
    // Deleting needs all three conditions at once, so a grenade still in flight keeps a dropped,
    // empty item alive.
    --outstanding;
    // Deleted only when nobody carries it, none are left to throw and none are in flight.
    if (outstanding <= 0 && !owner && magazines <= 0)
        RunningLevel::Scene().DeleteItem(this);
}

void GrenadeItem::DrawIcon(Device* device)
{
    char text[16];
    // Sixteen bytes hold any int written in decimal.
    std::snprintf(text, sizeof text, "%d", magazines);
    DrawIconCount(device, text, CountPlace::Beside);
}

void GrenadeItem::Select()
{
    WeaponItem::Select();
    // The draw sound plays only when the owner is within 300 units of the camera, since 300² =
    // 90000.
    if (owner && (OwnerSoundPoint() - RunningLevel::Scene().CameraPosition()).LengthSquared() < 90000.0f)
        PlayAtOwner(drawSound.get(), nullptr);
    throwSkill = ItemsGetSkill(owner, skillIndex);
}

void GrenadeItem::Save(SaveStream* stream)
{
    WeaponItem::Save(stream);
    stream->WriteUInt8(1);
    stream->WriteInt32(outstanding);
}

// The version is read after the WeaponItem block. An outstanding value of zero is accepted and a
// negative one is refused.
void GrenadeItem::Load(SaveStream* stream)
{
    WeaponItem::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in WeaponItem block");
    const std::int32_t readOutstanding = stream->ReadInt32();
    if (readOutstanding < 0)
        throw q3DError("Incorrect values in GrenadeItem block (outstanding %d)", readOutstanding);
    outstanding = readOutstanding;
}
