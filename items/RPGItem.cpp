/*
 * Runs the rocket launcher. The constructor reads the weapon block and seven launcher lines, and
 * loads the fire sound, the back-blast effect and three fixed sounds. BeginUse fires: it reduces
 * steadiness, starts the sound and smoke, parents an optional launch effect to the owner's model,
 * launches a Rocket or a GrenadeProjectile by projectileType, then spends a cartridge and reloads
 * when empty. UpdateTransform turns the firing flag set by BeginUse into inUse, fades the back
 * blast over kBackBlastTime and ends the launch effect. Deselect stops everything, and Save and
 * Load keep the time since the shot and the firing flag.
 */
#include "items/RPGItem.h"

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/EngineLog.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/particle/ParticleEffectCache.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ClassLines.h"
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/projectiles/Flight.h"
#include "items/projectiles/GrenadeProjectile.h"
#include "items/projectiles/Rocket.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"

namespace {

constexpr int kLaunchSkill = 5;
// Seen from behind, the rocket leaves this far along the aim from the shooter, clear of his body.
constexpr float kThirdPersonLaunchStart = 12.0f;

// Unlike the resource sounds, a failure to create one of these sounds throws q3DError out of the
// constructor.
std::unique_ptr<Sound3D> FixedSound(const char* path)
{
    auto sound = std::make_unique<Sound3D>();
    if (sound->Create(Application::Instance()->GetSoundSystem(), path) < 0)
        throw q3DError("Error loading %s", path);
    return sound;
}

} // namespace

RPGItem::RPGItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
    LoadSmokeAndAmmoIcon();
    LoadMuzzleFlash("GameData/fx/Flash3rd");
    // The fire sound is loaded only when the third resource line names a file; an empty line or
    // "-" leaves fireSound null.
    if (!resourcePath[2].empty() && resourcePath[2] != "-") {
        fireSound = LoadItemSound(resourcePath[2]);
        fireSound->SetDistances(ProjectileReach(400.0f), 60.0f, Sound::NoPlay);
        fireSound->SetPlaybackRate(44100, Sound::NoPlay);
    }
    // Uses the level's particle cache when there is one. The original size and rate are kept
    // because UpdateTransform scales them down and BeginUse restores them. The effect stays paused
    // until a shot.
    backSmoke = CreateParticleEffect(LevelItemServices().ParticleEffects(), GetDeviceForLoading(),
                                     "GameData/Items/RPG/RPGBackSmoke.par");
    backSmokeSize = backSmoke->sizeBase;
    backSmokeRate = backSmoke->emissionRate;
    backSmoke->emissionPaused = true;
    boom1 = FixedSound("GameData/Items/RPG/rocket_boom01.wav");
    boom2 = FixedSound("GameData/Items/RPG/rocket_boom02.wav");
    flySound = FixedSound("GameData/Items/RPG/rocket_fly.wav");
    for (std::string& path : resourcePath)
        path.clear();
}

RPGItem::~RPGItem()
{
    // Undoes the SetParent made by BeginUse before the unique_ptr deletes the effect.
    if (launchEffect)
        launchEffect->Detach();
}

void RPGItem::ReadDefinition(const ItemDefinition& definition)
{
    WeaponItem::ReadDefinition(definition);
    // The seven launcher lines follow the weapon block at classDataEnd.
    const auto lines = ReadDefinitionLines(definition, classDataEnd, 7);
    const LauncherLines read = ReadLauncherLines(lines, definition.path);
    CopyBounded(projectileModel, read.projectileModel);
    projectileType = read.projectileType;
    launchOffset = Vector3(read.launchOffset[0], read.launchOffset[1], read.launchOffset[2]);
    // A zero launch offset means there is no launch effect at all.
    hasLaunchEffect = launchOffset.x != 0.0f || launchOffset.y != 0.0f || launchOffset.z != 0.0f;
    launchEffectFile = read.launchEffectFile;
    // An empty crosshair line, or "N/A" in any case, means none.
    if (!read.crosshair.empty() && ::strcasecmp(read.crosshair.c_str(), "N/A") != 0) {
        crosshair = std::make_unique<Sprite>();
        crosshair->Load(GetDeviceForLoading(), read.crosshair.c_str());
    }
}

int RPGItem::GetDropMagazines()
{
    // The draw is taken before the check, so the generator advances once on every call. With 4
    // magazines the answer is draw % 3 + 1, from 1 to 3; with 1 or fewer it is maxMagazines
    // itself.
    const std::uint32_t draw = randomMT();
    if (maxMagazines <= 1)
        return maxMagazines;
    return int(draw % std::uint32_t(maxMagazines - 1)) + 1;
}

bool RPGItem::BeginUse(bool forced)
{
    // A forced shot skips the in-use, reloading and empty checks, but never the owner check.
    if (!forced && (inUse || reloading || cartridges <= 0))
        return false;
    if (!owner)
        return false;
    owner->ReduceSteadiness(GetSpreadScaled());
    PlayAtOwner(fireSound.get(), &fireHandle);
    StopOwnerChannels({3, 2, 4});
    if (smokeEffect)
        smokeEffect->emissionPaused = false;
    backSmoke->emissionPaused = false;
    // These restore the full size and rate that the previous shot's fade scaled down.
    backSmoke->sizeBase = backSmokeSize;
    backSmoke->emissionRate = backSmokeRate;
    if (launchEffect)
        launchEffect->Detach();
    // Any earlier launch effect is detached and dropped first, so only one exists at a time.
    launchEffect.reset();
    if (hasLaunchEffect && !launchEffectFile.empty()) {
        auto effect = std::make_unique<qParticle>();
        try {
            effect->Load(GetDeviceForLoading(), launchEffectFile.c_str());
            effect->position = launchOffset;
            effect->rotation.FromAxisAngle(-1.5707964f, Vector3(1, 0, 0));
            if (owner->GetModel())
                effect->SetParent(owner->GetModel());
            launchEffect = std::move(effect);
        } catch (const q3DError& error) {
            LogToEngine("%s", error.GetText());
        }
    }
    firing = true;
    noiseLevel += noise;
    timeSinceShot = 0.0f;

    // The ray depends on skill 5; seen from behind, it starts kThirdPersonLaunchStart along the
    // aim.
    const ShotRay ray = TakeShotRay(ItemsGetSkill(owner, kLaunchSkill), kThirdPersonLaunchStart);
    if (projectileType == 0) {
        ItemsAddProjectile(new Rocket(ray.origin, ray.direction, effectiveRange, owner, damage, bulletValue2, 30.0f,
                                      true, projectileModel));
    } else if (projectileType == 1) {
        ItemsAddProjectile(new GrenadeProjectile(ray.origin, ray.direction, 65.0f, owner, 125.0f, true, false,
                                                 "GameData/Items/Grenades/Grenade_Explosion.wav",
                                                 "GameData/Items/Grenades/", projectileModel));
    } else {
        LogToEngine("Incorrect bullet type %d in RPG IDF", projectileType);
        return false;
    }
    const float p = GetSpread();
    // The recoil is half the spread plus a random share of the other half.
    ApplyRecoil(p * 0.5f + frandomMT() * p * 0.5f);
    --cartridges;
    // The unlimited-ammunition cheat gives the cartridge back, but only to the local player.
    if (ItemsUnlimitedAmmunition() && owner == RunningLevel::Scene().CurrentPlayer())
        ++cartridges;
    if (cartridges <= 0) {
        inUse = false;
        // A magazine count of -1 is an unlimited supply: the launcher refills at once without
        // reloading.
        if (magazines == -1)
            cartridges = magazineCapacity;
        else
            Reload();
    }
    return WeaponItem::BeginUse(forced);
}

void RPGItem::UpdateTransform(float elapsed)
{
    // Once older than half a second and no longer active, the launch effect is released.
    if (launchEffect && launchEffect->GetTimeSinceStart() > 0.5f && launchEffect->GetActivity() <= 0.0f) {
        launchEffect->Detach();
        launchEffect.reset();
    }
    if (!owner) {
        Item::UpdateTransform(elapsed);
        // Its carrier gone, the launch effect no longer runs with his model: it runs down here.
        if (launchEffect)
            launchEffect->UpdateTransform(elapsed);
        return;
    }
    noiseLevel = inUse ? noise : 0;
    // When the fire sound ends its handle is dropped; while it plays, it follows the owner.
    if (fireSound && fireHandle != -1 && !fireSound->IsPlaying(fireHandle))
        fireHandle = -1;
    if (fireSound && fireHandle != -1) {
        const Vector3 at = OwnerSoundPoint();
        fireSound->SetPosition(at.x, at.y, at.z, fireHandle);
    }
    timeSinceShot += elapsed;
    // The front smoke stops half a second after the shot.
    if (timeSinceShot > 0.5f && smokeEffect)
        smokeEffect->emissionPaused = true;
    // Use lasts through the frame after the shot and while the owner's animation plays it.
    inUse = firing || OwnerStillWorksIt();
    firing = false;
    WeaponItem::UpdateTransform(elapsed);
    // The back blast fades with the time since the shot.
    if (timeSinceShot > kBackBlastTime || owner->viewMode == 0) {
        backSmoke->emissionPaused = true;
    } else {
        // For example, at half of kBackBlastTime left is 0.5, so the size and rate are half the
        // originals.
        const float left = (kBackBlastTime - timeSinceShot) / kBackBlastTime;
        backSmoke->sizeBase = left * backSmokeSize;
        backSmoke->emissionRate = left * backSmokeRate;
        // Seen from behind it leaves the back of the tube, where the front smoke stands turned
        // round; in the command view it stays where it was.
        if (smokeEffect && owner->viewMode == 1) {
            backSmoke->position = smokeEffect->position;
            Matrix3 turn;
            turn.FromAxisAngle(-1.5707964f, Vector3(1, 0, 0));
            backSmoke->rotation = turn * smokeEffect->rotation;
        }
    }
    // The back blast runs only while the owner is within the camera's reach.
    if (OwnerWithinCameraReach())
        backSmoke->UpdateTransform(elapsed);
}

void RPGItem::Draw(Device* device)
{
    WeaponItem::Draw(device);
    if (!device)
        return;
    // The back blast is placed and run by the frame update; its particles still in the air are
    // drawn here.
    if (owner && backSmoke->GetLiveCount() > 0)
        backSmoke->Draw(device);
    if (launchEffect)
        launchEffect->Draw(device);
}

void RPGItem::DrawIcon(Device* device)
{
    char text[16];
    // The count is the magazines plus the loaded cartridges: with 3 and 1, the icon shows "4".
    std::snprintf(text, sizeof text, "%d", magazines + cartridges);
    DrawIconCount(device, text);
}

void RPGItem::DrawHUD(Device* device)
{
    DrawAmmunition(device, magazines + cartridges);
    if (device && crosshair) {
        crosshair->x = (device->GetTargetWidth() - crosshair->GetDrawnTextureWidth()) / 2;
        crosshair->y = (device->GetTargetHeight() - crosshair->GetDrawnTextureHeight()) / 2;
        crosshair->Draw(device);
    }
}

void RPGItem::Select()
{
    WeaponItem::Select();
    ownerSkill = ItemsGetSkill(owner, skillIndex);
    // The launcher's own crosshair hides the mission's crosshair, and Deselect shows it again.
    if (crosshair)
        ItemsSetCrosshair(false);
}

void RPGItem::Deselect()
{
    WeaponItem::Deselect();
    if (fireSound && fireHandle != -1)
        fireSound->Stop(fireHandle);
    fireHandle = -1;
    backSmoke->emissionPaused = true;
    // Advancing 10000 seconds with emission paused lets the particles still in the air run out at
    // once.
    backSmoke->UpdateTransform(10000.0f);
    if (launchEffect)
        launchEffect->Detach();
    launchEffect.reset();
    if (crosshair)
        ItemsSetCrosshair(true);
}

void RPGItem::Save(SaveStream* stream)
{
    WeaponItem::Save(stream);
    // The version byte that Load checks; the fields follow in the order Load reads them.
    stream->WriteUInt8(1);
    stream->WriteFloat(timeSinceShot);
    stream->WriteBool(firing);
}

void RPGItem::Load(SaveStream* stream)
{
    WeaponItem::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in RPGItem block");
    timeSinceShot = stream->ReadFloat("time since the last shot");
    firing = stream->ReadBool();
}
