/*
 * A single-shot rifle with an optional telescopic sight. Construction reads the definition, loads
 * the picture and sounds named by the resource paths, then clears the paths. Each frame
 * UpdateTransform follows the sound handles, keeps the zoom on the camera while scoped, pauses the
 * smoke half a second after a shot, keeps inUse while the owner still works the weapon, and starts
 * a reload when empty. ScopeUp saves the camera's field of view, its near distance and the
 * player's view mode, and ScopeDown puts them back; Deselect, Reload, an owner other than the
 * current player and a nonzero mission result all lower the scope. Save and Load add a version,
 * timeSinceShot and firedThisFrame behind the WeaponItem block.
 */
#include "items/ScopedRifleItem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/core/RandomMT.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/ClassLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/Zoom.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/Flight.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"
#include "world/World.h"

namespace {

// While the scope is up this key counts as the scope key in OnKeyDown, so it lowers the scope.
constexpr int kEscapeKey = 27;
constexpr int kSniperSkill = 6;
// The options' "Automatic Reload" (on by default).
constexpr int kAutomaticReloadOption = 4;

} // namespace

// ReadDefinition must run first: it sets hasScope, which decides below whether the scope picture
// is loaded.
ScopedRifleItem::ScopedRifleItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
    LoadSmokeAndAmmoIcon();
    LoadMuzzleFlash("GameData/fx/Flash3rd");
    // Resource index 3 is the fourth path, the scope picture; it is skipped for an unscoped rifle
    // and for an empty path or "-".
    if (hasScope && !resourcePath[3].empty() && resourcePath[3] != "-") {
        scopePicture = std::make_unique<Sprite>();
        scopePicture->Load(GetDeviceForLoading(), resourcePath[3].c_str());
    }
    // Any path starting with '-' gives no sound, so each sound member may be null and every later
    // use checks it first.
    auto sound = [](const std::string& path) { return path.rfind('-', 0) == 0 ? nullptr : LoadItemSound(path); };
    fireSound = sound(resourcePath[2]);
    reloadSound = sound(resourcePath[4]);
    scopeSound = sound(resourcePath[5]);
    drawSound = sound(resourcePath[6]);
    if (fireSound) {
        fireSound->SetDistances(ProjectileReach(400.0f), 40.0f, Sound::NoPlay);
        fireSound->SetPlaybackRate(44100, Sound::NoPlay);
    }
    if (reloadSound) {
        reloadSound->SetDistances(200.0f, 20.0f, Sound::NoPlay);
        reloadSound->SetPlaybackRate(44100, Sound::NoPlay);
    }
    // The scope and draw sounds are set to a loop count of 1.
    for (Sound3D* once : {scopeSound.get(), drawSound.get()})
        if (once) {
            once->SetLoopCount(1, Sound::NoPlay);
            once->SetDistances(400.0f, 30.0f, Sound::NoPlay);
        }
    // Nothing in this file reads the paths after the constructor.
    for (std::string& path : resourcePath)
        path.clear();
}

ScopedRifleItem::~ScopedRifleItem() = default;

void ScopedRifleItem::ReadDefinition(const ItemDefinition& definition)
{
    WeaponItem::ReadDefinition(definition);
    // The scope comes from the weapon block's single-shot line: any line not starting with '0'
    // gives a scope.
    hasScope = singleShotAllowed;
    // Three lines are read from classDataEnd, where the weapon block stopped: maxZoom, minZoom and
    // nightVision.
    const auto lines = ReadDefinitionLines(definition, classDataEnd, 3);
    const ScopeLines read = ReadScopeLines(lines, definition.path);
    maxZoom = read.zoom.maxZoom;
    minZoom = read.zoom.minZoom;
    nightVision = read.nightVision;
    zoom = StartingZoom(maxZoom, minZoom);
}

float ScopedRifleItem::ShotSkill()
{
    // For example, a sniper skill of 0.8 gives 0.88 while scoped; unscoped, the weapon's own skill
    // index is used.
    return scopeActive ? ItemsGetSkill(owner, kSniperSkill) * 1.1f : ItemsGetSkill(owner, skillIndex);
}

bool ScopedRifleItem::BeginUse(bool forced)
{
    // Unless forced, a shot is refused while in use, reloading or out of cartridges; without an
    // owner it is refused even when forced.
    if (!forced && (inUse || reloading || cartridges <= 0))
        return false;
    if (!owner)
        return false;
    // The handle is kept so that UpdateTransform can move the sound with the owner and Deselect
    // can stop it.
    PlayAtOwner(fireSound.get(), &fireHandle);
    // The shot cuts short whatever the arms and the bolt were playing.
    StopOwnerChannels({3, 2, 4, 6, 5, 7});
    if (smokeEffect)
        smokeEffect->emissionPaused = false;
    // This flag keeps inUse true through the next UpdateTransform, which then clears it.
    firedThisFrame = true;
    noiseLevel += noise;
    timeSinceShot = 0.0f;
    const ShotRay ray = TakeShotRay(ShotSkill());
    FireBullets(ray);
    const float s = ShotSkill();
    const float p = GetSpread();
    // The base is half the spread plus half the spread times (1 - skill), halved and scaled by
    // frandomMT() + 1. With spread 0.04 and skill 0.5 the base is 0.02 + 0.01 = 0.03, giving 0.015
    // × (frandomMT() + 1).
    ApplyRecoil((frandomMT() + 1.0f) * (p * 0.5f + p * 0.5f * (1.0f - s)) * 0.5f);
    flashVisible = true;
    --cartridges;
    // With unlimited ammunition the current player's cartridge is given back; every other owner
    // still spends it.
    if (ItemsUnlimitedAmmunition() && owner == RunningLevel::Scene().CurrentPlayer())
        ++cartridges;
    return WeaponItem::BeginUse(forced);
}

void ScopedRifleItem::FireBullets(ShotRay ray)
{
    if (!owner)
        return;
    const float skill = ShotSkill();
    const float skill3 = ItemsGetSkill(owner, 3);
    const Options* options = RunningLevel::Settings();
    const bool realistic = options && options->GetOption(kRealisticTracersOption) != 0;
    for (int pellet = 0; pellet < bulletsPerShot; ++pellet) {
        // The first bullet follows the ray as taken; each later bullet of the same trigger pull
        // has ApplyDeviation applied with the shot skill.
        if (pellet > 0)
            ApplyDeviation(ray, skill);
        bool tracer = false;
        // The counter lives on the item, so every third bullet across shots becomes a tracer.
        // Starting from 0, the third bullet is one, unless Realistic Tracers is on.
        if (++tracerCounter >= 3) {
            tracerCounter = 0;
            tracer = !realistic;
        }
        // Damage scales with the weapon's own skill index, not ShotSkill; the second value scales
        // with skill 3.
        ItemsAddProjectile(new Bullet(ray.origin, ray.direction, effectiveRange, owner, damage * ItemsGetSkill(owner, skillIndex),
                                      bulletValue2 * skill3, tracer));
    }
    // Steadiness drops once per trigger pull, not once per bullet.
    owner->ReduceSteadiness(GetSpreadScaled());
}

void ScopedRifleItem::UpdateTransform(float elapsed)
{
    // The noise BeginUse added lasts only until this frame's update resets it.
    noiseLevel = inUse ? noise : 0;
    // Handles of finished sounds are reset to -1, so the position updates and Deselect skip them.
    if (fireSound && fireHandle != -1 && !fireSound->IsPlaying(fireHandle))
        fireHandle = -1;
    if (reloadSound && reloadHandle != -1 && !reloadSound->IsPlaying(reloadHandle))
        reloadHandle = -1;
    // Without an owner only the base Item update runs.
    if (!owner) {
        Item::UpdateTransform(elapsed);
        return;
    }
    if (owner != RunningLevel::Scene().CurrentPlayer())
        ScopeDown();
    if (scopeActive) {
        ItemServices& services = LevelItemServices();
        // A nonzero mission result lowers the scope.
        if (services.MissionResult() != 0) {
            ScopeDown();
        } else {
            flashVisible = false;
            ApplyZoomToCamera(zoom);
            StepZoomWithKeys(zoomKeyTimer, elapsed, [this](int direction) { OnSelectStep(direction, 0, 0); });
        }
    }
    const Vector3 at = OwnerSoundPoint();
    if (fireSound && fireHandle != -1)
        fireSound->SetPosition(at.x, at.y, at.z, fireHandle);
    if (reloadSound && reloadHandle != -1)
        reloadSound->SetPosition(at.x, at.y, at.z, reloadHandle);
    timeSinceShot += elapsed;
    // Smoke stops emitting 0.5 s after the last shot; BeginUse starts it again.
    if (timeSinceShot > 0.5f && smokeEffect)
        smokeEffect->emissionPaused = true;
    // The use lasts while the bolt cycles.
    const bool cycling = OwnerStillWorksIt();
    inUse = firedThisFrame || cycling;
    firedThisFrame = false;
    // Once empty and idle, any owner other than the current player reloads; the player reloads
    // only with Automatic Reload on.
    if (cartridges <= 0 && !inUse) {
        const Options* options = RunningLevel::Settings();
        if (owner != RunningLevel::Scene().CurrentPlayer() || (options && options->GetOption(kAutomaticReloadOption) != 0))
            BeginReload(reloadSound.get(), reloadHandle);
    }
    WeaponItem::UpdateTransform(elapsed);
}

void ScopedRifleItem::Draw(Device* device)
{
    WeaponItem::Draw(device);
    // The flash is cleared only after drawing, so the flash BeginUse sets is drawn at least once
    // and goes after 0.05 s.
    if (timeSinceShot > 0.05f)
        flashVisible = false;
}

void ScopedRifleItem::DrawHUD(Device* device)
{
    // The picture is stretched over the whole target, and the mask then blacks out everything
    // outside the central circle.
    if (device && scopeActive && scopePicture) {
        scopePicture->x = 0;
        scopePicture->y = 0;
        scopePicture->width = device->GetTargetWidth();
        scopePicture->height = device->GetTargetHeight();
        scopePicture->Draw(device);
    }
    if (device && scopeActive)
        scopeMask.Draw(device);
    DrawAmmunition(device);
}

bool ScopedRifleItem::OnSelectStep(int direction, int x, int y)
{
    (void)x, (void)y;
    if (!scopeActive)
        return true;
    zoom = StepZoom(zoom, maxZoom, minZoom, direction);
    ApplyZoomToCamera(zoom);
    return false;
}

bool ScopedRifleItem::OnKeyDown(int key)
{
    const Options* options = RunningLevel::Settings();
    // A key outside 0 to 511, or one read without options, gives action -1 and falls to the
    // default.
    int action = options && key >= 0 && key < 512 ? options->GetActionForKey(key) : -1;
    if (key == kEscapeKey && scopeActive)
        action = ScopeAction;
    switch (action) {
    case ScopeAction: {
        AnimationController* animation = owner ? owner->GetAnimation() : nullptr;
        // The scope cannot be toggled while channel 8 of the owner's animation plays; that channel
        // is checked only when more than 8 exist.
        const bool reloadPlaying = animation && animation->GetChannelCount() > 8 && animation->IsPlaying(8);
        if (!hasScope || reloadPlaying)
            return true;
        if (scopeActive) {
            ScopeDown();
            return false;
        }
        ScopeUp();
        return true;
    }
    case ReloadAction:
        BeginReload(reloadSound.get(), reloadHandle);
        return true;
    case ZoomOutAction:
        return OnSelectStep(0, 0, 0);
    case ZoomInAction:
        return OnSelectStep(1, 0, 0);
    case NightVisionAction: {
        ItemServices& services = LevelItemServices();
        if (scopeActive && nightVision == 2)
            services.SetNightVision(!services.NightVision());
        return true;
    }
    case 31:
    case 32:
    case 33:
        // While scoped, actions 31 to 33 are used up (false); otherwise they pass on.
        return !scopeActive;
    default:
        return true;
    }
}

void ScopedRifleItem::ScopeUp()
{
    Character* player = RunningLevel::Scene().CurrentPlayer();
    if (scopeActive || !hasScope || !player || owner != player)
        return;
    // The view mode is saved so that ScopeDown cycles back only when ScopeUp cycled away from mode
    // 1.
    savedViewMode = player->viewMode;
    if (player->viewMode == 1)
        player->CycleViewMode();
    if (Camera* camera = ItemsCamera()) {
        savedFieldOfView = camera->GetFov();
        savedNearDistance = camera->GetNear();
        camera->SetNear(2.0f);
    }
    ApplyZoomToCamera(zoom);
    ItemsSetDistanceCulling(false);
    ItemsSetCrosshair(false);
    // Props draw their full-detail meshes while zoomed in.
    LodSwitch = 0;
    stateFlag = false;
    scopeActive = true;
    PlayAtOwner(scopeSound.get(), nullptr);
    // While scoped, the key and action locks are held; ScopeDown releases all three.
    savedActionLock = keyLock = actionLock = true;
    ItemServices& services = LevelItemServices();
    if (nightVision == 1)
        services.SetNightVision(true);
    if (nightVision == 2) {
        services.Messages().ClearMessages();
        const Options* options = RunningLevel::Settings();
        const std::string key = options ? options->GetKeyName(options->GetKeyForAction(NightVisionAction)) : "None";
        // The message names the key bound to night vision, or "None" without options.
        services.Messages().ShowMessage(3000, ("Press '" + key + "' to toggle Night Vision").c_str());
    }
}

void ScopedRifleItem::ScopeDown()
{
    if (!scopeActive || !hasScope)
        return;
    if (Camera* camera = ItemsCamera()) {
        camera->SetFov(savedFieldOfView);
        camera->SetNear(savedNearDistance);
        // Night vision is switched off on every lowering, including one that mode 2 had switched
        // on.
        camera->UpdateTransform(0.0f);
    }
    if (Character* player = RunningLevel::Scene().CurrentPlayer())
        if (savedViewMode == 1)
            player->CycleViewMode();
    ItemsSetDistanceCulling(true);
    ItemsSetCrosshair(true);
    LodSwitch = 1;
    stateFlag = true;
    scopeActive = false;
    savedActionLock = keyLock = actionLock = false;
    ItemServices& services = LevelItemServices();
    services.SetNightVision(false);
}

void ScopedRifleItem::Reload()
{
    ScopeDown();
    WeaponItem::Reload();
}

void ScopedRifleItem::Select()
{
    WeaponItem::Select();
    // The draw sound plays only within 300 units of the camera, since 90000 is 300 squared.
    if (owner && (OwnerSoundPoint() - RunningLevel::Scene().CameraPosition()).LengthSquared() < 90000.0f)
        PlayAtOwner(drawSound.get(), &drawHandle);
    ownerSkill = ItemsGetSkill(owner, skillIndex);
    if (owner && owner == RunningLevel::Scene().CurrentPlayer() && hasScope) {
        const Options* options = RunningLevel::Settings();
        const std::string key = options ? options->GetKeyName(options->GetKeyForAction(ScopeAction)) : "None";
        LevelItemServices().Messages().ShowMessage(3000, ("Press '" + key + "' to use scope").c_str());
    }
}

void ScopedRifleItem::Deselect()
{
    // The scope comes down before the base deselect, then any playing fire or reload sound stops
    // and both handles are reset.
    ScopeDown();
    WeaponItem::Deselect();
    if (fireSound && fireHandle != -1)
        fireSound->Stop(fireHandle);
    if (reloadSound && reloadHandle != -1)
        reloadSound->Stop(reloadHandle);
    fireHandle = reloadHandle = -1;
}

float ScopedRifleItem::GetSuitability(int targetKind, float distance)
{
    // Zero beyond the effective range or with no magazines and no cartridges. Otherwise, with
    // range 100 and distance 40, r is 0.6; one cartridge left makes it 0.45; a scoped rifle
    // against kind 2 makes it 0.675, kept within 0 to 1.
    if (effectiveRange < distance || (magazines == 0 && cartridges == 0))
        return 0.0f;
    float r = 1.0f - distance / effectiveRange;
    if (cartridges <= 1)
        r *= 0.75f;
    if (magazines < 1)
        r *= 0.75f;
    if (targetKind == 0)
        r *= 0.75f;
    if (targetKind == 2 && hasScope)
        r *= 1.5f;
    return std::clamp(r, 0.0f, 1.0f);
}

void ScopedRifleItem::Save(SaveStream* stream)
{
    WeaponItem::Save(stream);
    // Load reads these in the same order: version 1, the float, then the flag.
    stream->WriteUInt8(1);
    stream->WriteFloat(timeSinceShot);
    stream->WriteBool(firedThisFrame);
}

void ScopedRifleItem::Load(SaveStream* stream)
{
    WeaponItem::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in ScopedRifleItem block");
    timeSinceShot = stream->ReadFloat("time since the last shot");
    firedThisFrame = stream->ReadBool();
}
