/*
 * Runs an automatic rifle. While the item is in use, UpdateTransform fires a shot each time
 * timeSinceShot passes fireInterval, up to burstLength shots per pull (no limit when burstLength
 * is -1), then applies recoil and takes a cartridge. BeginUse starts the looping fire sound and
 * the smoke; EndUse stops them, plays the tail and clears the burst. UseSecondary fires one shot
 * and sets stopAfterShot so that a later update ends use. UseCartridge ends use on an empty
 * magazine and may start a reload. MachinegunGrenItem launches grenades on the secondary use and
 * saves their count after the rifle's block.
 */
#include "items/AutoRifleItem.h"

#include <algorithm>
#include <cstdio>

#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/WeaponDefinitionBlock.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/Flight.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "media/Sound3D.h"
#include "world/PickResult.h"
#include "world/World.h"

AutoRifleItem::AutoRifleItem(const ItemDefinition& definition)
{
    // Read first: the sound loads below take their paths from resourcePath entries 2 to 6.
    ReadDefinition(definition);
    LoadSmokeAndAmmoIcon();
    LoadMuzzleFlash("GameData/fx/Flash3rd");
    autoFireSound = LoadItemSound(resourcePath[2]);
    // The automatic fire sounds for as long as the trigger is held.
    if (autoFireSound)
        autoFireSound->SetLoopCount(0, Sound::NoPlay);
    tailSound = LoadItemSound(resourcePath[3]);
    reloadSound = LoadItemSound(resourcePath[4]);
    singleShotSound = LoadItemSound(resourcePath[5]);
    drawSound = LoadItemSound(resourcePath[6]);
    if (reloadSound) {
        reloadSound->SetDistances(100.0f, 20.0f, Sound::NoPlay);
        reloadSound->SetPlaybackRate(44100, Sound::NoPlay);
    }
    if (drawSound)
        drawSound->SetDistances(400.0f, 30.0f, Sound::NoPlay);
    if (singleShotSound) {
        singleShotSound->SetDistances(ProjectileReach(400.0f), 40.0f, Sound::NoPlay);
        singleShotSound->SetPlaybackRate(44100, Sound::NoPlay);
    }
    for (std::string& path : resourcePath)
        path.clear();
}

AutoRifleItem::~AutoRifleItem() = default;

bool AutoRifleItem::CanFire(bool forced)
{
    // Unless forced, a shot needs the trigger free, no reload, a cartridge and more than
    // fireInterval since the last shot; forced skips every test.
    return forced || (!inUse && !reloading && cartridges > 0 && timeSinceShot > fireInterval);
}

bool AutoRifleItem::BeginUse(bool forced)
{
    if (!CanFire(forced))
        return false;
    burstCount = 0;
    // A fire loop left from an earlier pull is stopped before a new one starts, so only one loop
    // handle is kept.
    if (autoFireSound && autoFireHandle != -1)
        autoFireSound->Stop(autoFireHandle);
    autoFireHandle = -1;
    PlayAtOwner(autoFireSound.get(), &autoFireHandle);
    if (smokeEffect)
        smokeEffect->emissionPaused = false;
    return WeaponItem::BeginUse(forced);
}

void AutoRifleItem::EndUse()
{
    // Sounds, smoke and burst change only while use is under way, so a repeated EndUse does not
    // replay the tail.
    if (inUse) {
        if (autoFireSound && autoFireHandle != -1)
            autoFireSound->Stop(autoFireHandle);
        autoFireHandle = -1;
        PlayAtOwner(tailSound.get(), nullptr);
        if (smokeEffect)
            smokeEffect->emissionPaused = true;
        burstCount = 0;
    }
    inUse = false;
}

void AutoRifleItem::FireBullets(ShotRay ray)
{
    if (!owner)
        return;
    const float skill = ItemsGetSkill(owner, skillIndex);
    const float skill3 = ItemsGetSkill(owner, 3);
    // The pellet count is held to the definition block's maximum whatever the definition asks.
    const int bullets = std::min(bulletsPerShot, int(WeaponDefinitionBlock::kMaxBulletsPerShot));
    for (int pellet = 0; pellet < bullets; ++pellet) {
        // The first pellet follows the ray as aimed; later ones are deviated by the shooter's
        // skill.
        if (pellet > 0)
            ApplyDeviation(ray, skill);
        bool tracer = false;
        // Every third bullet is a tracer. The counter runs across shots and pellets, so three
        // pellets give exactly one; Load resets it.
        if (++tracerCounter >= 3) {
            tracerCounter = 0;
            tracer = true;
        }
        ItemsAddProjectile(new Bullet(ray.origin, ray.direction, effectiveRange, owner, damage * skill,
                                      bulletValue2 * skill3, tracer));
    }
}

void AutoRifleItem::UseCartridge()
{
    // A forced shot from another machine never takes the magazine below empty, which no save
    // could hold.
    cartridges = std::max(cartridges - 1, 0);
    flashVisible = true;
    // With unlimited ammunition the local player's cartridge is given back, so the count stays put
    // while the flash still shows.
    if (ItemsUnlimitedAmmunition() && owner == RunningLevel::Scene().CurrentPlayer())
        ++cartridges;
    // Only an empty magazine goes on: use ends, a character other than the local player reloads at
    // once, and the local player reloads only with the automatic-reload option on.
    if (cartridges >= 1)
        return;
    EndUse();
    if (owner != RunningLevel::Scene().CurrentPlayer()) {
        StartReload();
        return;
    }
    const Options* options = RunningLevel::Settings();
    if (options && options->GetOption(kAutomaticReloadOption) != 0)
        StartReload();
}

void AutoRifleItem::UpdateTransform(float elapsed)
{
    // noiseLevel is rebuilt each update: 0, or noise while noiseTimer is still positive.
    noiseLevel = 0;
    // A handle reporting neither playing nor stopped is let go, so the position updates below skip
    // it.
    if (autoFireSound && autoFireHandle != -1 && !autoFireSound->IsPlaying(autoFireHandle) &&
        !autoFireSound->IsStopped(autoFireHandle))
        autoFireHandle = -1;
    if (reloadSound && reloadHandle != -1 && !reloadSound->IsPlaying(reloadHandle) &&
        !reloadSound->IsStopped(reloadHandle))
        reloadHandle = -1;
    // A pause ends held fire, stopping the loop and the smoke.
    if (ItemsIsPaused() && inUse)
        EndUse();
    if (noiseTimer > 0.0f)
        noiseLevel = noise;
    // Without an owner only the base item updates; the shot and noise timers do not run.
    if (!owner) {
        Item::UpdateTransform(elapsed);
        return;
    }
    const Vector3 at = OwnerSoundPoint();
    if (autoFireSound && autoFireHandle != -1)
        autoFireSound->SetPosition(at.x, at.y, at.z, autoFireHandle);
    if (reloadSound && reloadHandle != -1)
        reloadSound->SetPosition(at.x, at.y, at.z, reloadHandle);
    noiseTimer -= elapsed;
    timeSinceShot += elapsed;
    if (inUse) {
        // Refreshed on each update in use, so noise lasts about half a second after the trigger is
        // let go.
        noiseTimer = 0.5f;
        // At most one shot per update, and timeSinceShot restarts from 0 instead of keeping the
        // excess, so a frame longer than the interval never fires twice.
        if (fireInterval < timeSinceShot) {
            // Set by UseSecondary: the single shot ends use once the interval passes instead of
            // firing again.
            if (stopAfterShot) {
                stopAfterShot = false;
                EndUse();
            } else if (cartridges > 0) {
                if (burstCount < burstLength || burstLength == -1) {
                    timeSinceShot = 0.0f;
                    ++burstCount;
                    FireBullets(AimShot(ItemsGetSkill(owner, skillIndex)));
                    const float s = ItemsGetSkill(owner, skillIndex);
                    const float p = GetSpread();
                    // k is half the spread at skill 0 and a quarter at skill 1: with spread 0.02
                    // and skill 0.5, k = (0.01 + 0.005) * 0.5 = 0.0075.
                    const float k = (p * 0.5f + p * 0.5f * (1.0f - s)) * 0.5f;
                    ApplyRecoil((frandomMT() + 1.0f) * k);
                    // Taken after the bullets leave, so the last cartridge still fires before
                    // UseCartridge ends use.
                    UseCartridge();
                } else {
                    EndUse();
                }
            }
        }
    }
    WeaponItem::UpdateTransform(elapsed);
}

bool AutoRifleItem::UseSecondary(bool forced)
{
    // Single shots need an owner and a definition that allows them.
    if (!owner || !singleShotAllowed)
        return false;
    if (!CanFire(forced))
        return false;
    noiseTimer = 0.5f;
    timeSinceShot = 0.0f;
    const ShotRay ray = TakeShotRay(ItemsGetSkill(owner, skillIndex));
    FireBullets(ray);
    // Recoil shrinks with skill through (2 - skill) * 0.0025: 0.0025 at skill 1, twice that at
    // skill 0, before the random factor.
    ApplyRecoil((frandomMT() + 1.0f) * (2.0f - ItemsGetSkill(owner, skillIndex)) * 0.0025f);
    UseCartridge();
    PlayAtOwner(singleShotSound.get(), nullptr);
    // Marked in use so CanFire refuses more shots until the update past fireInterval calls EndUse.
    stopAfterShot = true;
    inUse = true;
    return WeaponItem::UseSecondary(forced);
}

bool AutoRifleItem::OnKeyDown(int key)
{
    const Options* options = RunningLevel::Settings();
    // Only the reload key acts, yet every key is reported as handled.
    if (options && key == options->GetKeyForAction(kReloadAction))
        StartReload();
    return true;
}

void AutoRifleItem::Select()
{
    WeaponItem::Select();
    // The draw sound plays only within 300 units of the camera, since 300 squared is 90000.
    if (owner && (OwnerSoundPoint() - RunningLevel::Scene().CameraPosition()).LengthSquared() < 90000.0f)
        PlayAtOwner(drawSound.get(), nullptr);
    // The owner's skill is read once here, at selection.
    ownerSkill = ItemsGetSkill(owner, skillIndex);
}

void AutoRifleItem::Deselect()
{
    WeaponItem::Deselect();
    if (autoFireSound && autoFireHandle != -1)
        autoFireSound->Stop(autoFireHandle);
    if (reloadSound && reloadHandle != -1)
        reloadSound->Stop(reloadHandle);
    autoFireHandle = reloadHandle = -1;
}

void AutoRifleItem::Draw(Device* device)
{
    WeaponItem::Draw(device);
    // Checked after drawing, so the frame of a shot still shows the flash; it hides once 0.03
    // seconds have passed.
    if (timeSinceShot > 0.03f)
        flashVisible = false;
}

float AutoRifleItem::GetSuitability(int targetKind, float distance)
{
    // Target kinds 2 and 3 always get 0.
    if (targetKind == 2 || targetKind == 3)
        return 0.0f;
    if (effectiveRange < distance || (magazines == 0 && cartridges == 0))
        return 0.0f;
    // Falls linearly to 0 at effectiveRange: with range 500, a target at 400 gives 0.2, one at 50
    // gives 0.9, doubled to 1.8 and clamped to 1. Three cartridges or fewer, and no spare
    // magazine, each cut it by a quarter.
    float r = 1.0f - distance / effectiveRange;
    if (distance < 100.0f)
        r *= 2.0f;
    if (cartridges <= 3)
        r *= 0.75f;
    if (magazines < 1)
        r *= 0.75f;
    return std::clamp(r, 0.0f, 1.0f);
}

void AutoRifleItem::Save(SaveStream* stream)
{
    WeaponItem::Save(stream);
    // The version byte follows the base block; Load reads them in that order.
    stream->WriteUInt8(1);
    stream->WriteFloat(timeSinceShot);
}

void AutoRifleItem::Load(SaveStream* stream)
{
    WeaponItem::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in AutoRifleItem block");
    timeSinceShot = stream->ReadFloat("time since the last shot");
    // The tracer counter is not saved, so the tracer pattern restarts after a load.
    tracerCounter = 0;
}

void AutoRifleItem::DrawIcon(Device* device)
{
    char text[32];
    // snprintf cuts the text to 31 characters.
    std::snprintf(text, sizeof text, "%d/%d", cartridges, magazines);
    DrawIconCount(device, text);
}

// ------------------------------------------------------------------------------------------------
// The rifle with a grenade launcher

MachinegunGrenItem::MachinegunGrenItem(const ItemDefinition& definition) : AutoRifleItem(definition)
{
    grenadeIcon = std::make_unique<Sprite>();
    grenadeIcon->Load(GetDeviceForLoading(), "GameData/Items/Grenades/ammo.tga");
    grenadeIcon->scale = 0.8f;
}

MachinegunGrenItem::~MachinegunGrenItem() = default;

void MachinegunGrenItem::DrawHUD(Device* device)
{
    AutoRifleItem::DrawHUD(device);
    // The rifle's HUD is drawn first; the grenade count is skipped without a device or icon.
    if (!device || !grenadeIcon)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", grenades);
    DrawAmmunitionIcon(device, *grenadeIcon, LevelItemServices().HudColumn() + 100, 20, text);
}

bool MachinegunGrenItem::UseSecondary(bool forced)
{
    static constexpr int kLauncherSkill = 4;
    if (!owner)
        return false;
    // Unless forced, a launch needs the rifle idle, no reload, no launch still holding and at
    // least one grenade.
    if (!forced && (inUse || reloading || holdAction || grenades < 1))
        return false;
    PlayAtOwner(singleShotSound.get(), nullptr);
    owner->StartAction(44, true);
    // holdAction blocks further launches until UpdateTransform finds animation channel 8 idle.
    holdAction = true;
    launchedThisFrame = true;
    noiseLevel += noise;
    ShotRay ray;
    RemoteShot& remote = GetRemoteShot();
    // A pending shot from another machine is launched along the ray it carries, not aimed here.
    if (remote.pending) {
        ray = remote.ray;
    } else {
        ray = AimShot(ItemsGetSkill(owner, kLauncherSkill));
        // In the first-person view the launch starts ahead of the player's own body, but short
        // of the ground or a wall in front of him: a start inside them would fly on underground.
        Vector3 centre, aim;
        if (owner == RunningLevel::Scene().CurrentPlayer() && owner->viewMode == 1 && LevelItemServices().CenterRay(centre, aim)) {
            float ahead = 12.0f;
            if (World* world = World::Current()) {
                HitResult probe;
                probe.Clear();
                probe.origin = owner->position;
                probe.direction = ray.direction;
                PickResult hit;
                // The start stops 0.5 short of a hit: a wall 5 ahead puts it at 4.5, and a hit
                // nearer than 0.5 puts it at the owner's position.
                if (world->Pick(probe, &hit, ahead, nullptr) && hit.distance < ahead)
                    ahead = std::max(hit.distance - 0.5f, 0.0f);
            }
            ray.origin = owner->position + ray.direction * ahead;
        }
    }
    // The ray used, pending or aimed, is stored as the last local shot.
    GetLastLocalShot() = ray;
    ItemsAddProjectile(new GrenadeProjectile(ray.origin, ray.direction, 65.0f, owner, 65.0f, true, false, nullptr,
                                             nullptr, nullptr));
    const float p = GetSpread();
    // Recoil is half the spread plus the random factor times the other half.
    ApplyRecoil(p * 0.5f + frandomMT() * p * 0.5f);
    // A forced launch from another machine never takes the count below nothing, which no save
    // could hold.
    grenades = std::max(grenades - 1, 0);
    if (ItemsUnlimitedAmmunition() && owner == RunningLevel::Scene().CurrentPlayer())
        ++grenades;
    return WeaponItem::UseSecondary(forced);
}

void MachinegunGrenItem::UpdateTransform(float elapsed)
{
    AnimationController* animation = owner ? owner->GetAnimation() : nullptr;
    // holdAction clears with no owner, no animation, eight channels or fewer, or channel 8 idle;
    // the count is tested first so IsPlaying(8) is asked only of a controller that has that
    // channel.
    if (!owner || !animation || animation->GetChannelCount() <= 8 || !animation->IsPlaying(8))
        holdAction = false;
    // launchedThisFrame lasts from a launch until the next update.
    launchedThisFrame = false;
    AutoRifleItem::UpdateTransform(elapsed);
}

void MachinegunGrenItem::Save(SaveStream* stream)
{
    AutoRifleItem::Save(stream);
    // This block's version is a full 32-bit int, unlike the rifle's single byte; Load reads it the
    // same way.
    stream->WriteInt32(1);
    stream->WriteInt32(grenades);
}

void MachinegunGrenItem::Load(SaveStream* stream)
{
    AutoRifleItem::Load(stream);
    if (stream->ReadInt32() != 1)
        throw q3DError("Incorrection version number in MachinegunGrenItem block");
    // A grenade count outside 0 to kMaxDefinitionCount fails the load.
    grenades = stream->ReadInRange(0, kMaxDefinitionCount, "grenades");
}
