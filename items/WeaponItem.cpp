/*
 * Implements the weapon base: ReadDefinition copies the parsed weapon block into the item's fields
 * and finds the muzzle point on the held model, and the Load methods then attach the smoke,
 * ammunition icon and muzzle flash. Firing code gets its ray from TakeShotRay, which prefers a
 * pending network shot and otherwise runs AimShot, then GetFirePoint or the screen-centre ray,
 * then ApplyDeviation. BeginReload, Reload and UpdateTransform share the reload state: BeginReload
 * saves actionLock and sets reloading, and UpdateTransform holds the lock while channel 8 plays
 * and restores it afterwards. Save and Load carry the weapon block behind the Item block.
 */
#include "items/WeaponItem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "app/framework/Application.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/animation/AnimatedModel.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "engine/material/Material.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/ParticleEffectCache.h"
#include "engine/particle/qParticle.h"
#include "engine/serial/SaveStream.h"
#include "engine/sprite/Sprite.h"
#include "items/DefinitionLines.h"
#include "items/ItemDefinition.h"
#include "items/ItemServices.h"
#include "items/MuzzleFlash.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"

RemoteShot& GetRemoteShot()
{
    // A function-local static, built on the first call and shared by every weapon, so a pending
    // ray set for one weapon is seen by whichever weapon fires next.
    static RemoteShot shot;
    return shot;
}

ShotRay& GetLastLocalShot()
{
    static ShotRay ray;
    return ray;
}

WeaponItem::WeaponItem()
{
    category = Weapon;
}

WeaponItem::~WeaponItem() = default;

void WeaponItem::ReadDefinition(const ItemDefinition& definition)
{
    // Magazine count and weight come from the common unit lines, set before the base class reads
    // the rest of the definition.
    magazines = definition.unitCount;
    magazineWeight = definition.unitWeight;
    Item::ReadDefinition(definition);

    WeaponDefinitionBlock storage;
    const WeaponDefinitionBlock& block = WeaponDefinitionBlockOf(definition, storage);
    aiAccuracyFactor = block.aiAccuracyFactor;
    playerAccuracyFactor = block.playerAccuracyFactor;
    magazineCapacity = block.magazineCapacity;
    // A new weapon starts with a full magazine loaded.
    cartridges = block.magazineCapacity;
    bulletsPerShot = block.bulletsPerShot;
    spread = block.spread;
    maxMagazines = block.maxMagazines;
    effectiveRange = block.effectiveRange;
    range = block.range;
    noise = block.noise;
    fireInterval = block.fireInterval;
    burstLength = block.burstLength;
    singleShotAllowed = block.singleShotAllowed;
    skillIndex = block.skillIndex;
    std::memcpy(boneName, block.boneName, sizeof boneName);
    damage = block.damage;
    bulletValue2 = block.bulletValue2;
    targetRating = block.targetRating;
    for (int i = 0; i < 7; ++i)
        resourcePath[i] = block.resourcePath[i];
    classDataEnd = block.classDataEnd;
    if (block.HasHeldModel()) {
        LoadHeldModel(block.heldModel.c_str());
        // The prim textured "muzzle.tga" marks where the barrel ends.
        qMesh* mesh = heldModel->GetMesh();
        // Stops at the first prim whose first texture's name contains "muzzle.tga" in any case; a
        // matching prim without readable vertices is passed over and the search goes on.
        for (int i = 0; mesh && i < mesh->GetPrimCount() && !hasMuzzle; ++i) {
            D3DPrim* prim = mesh->prims[std::size_t(i)];
            Material* material = prim ? prim->material : nullptr;
            D3DBitmap* texture = material ? material->texture[0] : nullptr;
            const char* textureName = texture ? texture->GetName() : nullptr;
            if (!textureName || !strcasestr(textureName, "muzzle.tga"))
                continue;
            const auto* vertices = static_cast<const float*>(prim->GetVertices(false, true));
            if (vertices) {
                // The first vertex's first three floats give the muzzle point in the held model's
                // own frame; Draw later transforms it by the model's world matrix.
                muzzlePoint = Vector3(vertices[0], vertices[1], vertices[2]);
                hasMuzzle = true;
            }
            prim->Nop4();
        }
    }
}

void WeaponItem::LoadSmokeAndAmmoIcon()
{
    if (!resourcePath[0].empty() && resourcePath[0] != "-")
        LoadSmokeEffect(resourcePath[0].c_str());
    if (!resourcePath[1].empty() && resourcePath[1] != "-") {
        ammoIcon = std::make_unique<Sprite>();
        ammoIcon->Load(GetDeviceForLoading(), resourcePath[1].c_str());
        // The icon is drawn at 0.8 of its texture size.
        ammoIcon->scale = 0.8f;
    }
}

void WeaponItem::LoadSmokeEffect(const char* path)
{
    // Every weapon of a kind smokes alike: the level's definitions read the file once.
    std::unique_ptr<qParticle> effect =
        CreateParticleEffect(LevelItemServices().ParticleEffects(), GetDeviceForLoading(), path);
    // The effect starts with emission paused, so it shows no smoke until emission is switched on
    // again.
    effect->emissionPaused = true;
    smokeEffect = std::move(effect);
}

void WeaponItem::Reload()
{
    // Zero spare magazines, and also the unlimited supply -1, leave the weapon unchanged;
    // BeginReload refills unlimited weapons itself.
    if (magazines <= 0)
        return;
    --magazines;
    cartridges = magazineCapacity;
    // Only the local player's own weapon reports its new cartridge and magazine counts to the
    // server, and only in a network game.
    if (IsNetworkGame() && owner && owner == RunningLevel::Scene().CurrentPlayer()) {
        using protocol::WeaponModeRecord;
        LevelSession().Send(
            WeaponModeRecord{.character = std::uint16_t(owner->GetID()),
                             .item = std::uint16_t(GetID()),
                             .mode = {WeaponModeRecord::CountOf(cartridges), WeaponModeRecord::CountOf(magazines)}},
            protocol::Direction::Server());
    }
}

int WeaponItem::GetDropMagazines()
{
    (void)randomMT();
    // The drawn value is thrown away; the call only advances the shared generator, and every
    // weapon reports one magazine.
    return 1;
}

float WeaponItem::GetAccuracy()
{
    if (!owner)
        return 1.0f;
    float a = 0.0f;
    float b = 1.0f;
    // Controller 2 is the computer-driven owner: its motion mean lowers accuracy and its
    // definition's AI factor scales it. Example: steadiness 1, adjustment 1, mean 0.2, factor 0.9
    // gives 1 x 1 x 0.8 x 0.9 = 0.72; a human owner keeps only steadiness times adjustment.
    if (owner->GetController() == 2) {
        a = owner->GetMotionSampleMean();
        b = aiAccuracyFactor;
    }
    return owner->GetSteadiness() * ItemsGetAccuracyAdjustment(owner) * (1.0f - a) * b;
}

float WeaponItem::GetSpread()
{
    if (!owner || owner->GetController() == 2)
        return spread;
    switch (owner->posture) {
    case Character::Prone:
        // Prone also caps the spread: 0.03 x 0.75 = 0.0225 becomes 0.015, while the default 0.006
        // gives 0.0045.
        return std::min(spread * 0.75f, 0.015f);
    case Character::Crouching:
        return spread * 0.85f;
    default:
        return spread;
    }
}

void WeaponItem::ApplyDeviation(ShotRay& ray, float skill)
{
    if (!owner)
        return;
    float d = owner->GetController() == 2 ? 1.0f - GetAccuracy() * skill
                                          : 1.0f - GetAccuracy() * ((skill + 1.0f) * 0.5f) * playerAccuracyFactor;
    d = std::clamp(d, 0.0f, 1.0f);
    const float u = frandomMT();
    const float v = frandomMT();
    Matrix3 turn;
    // The random numbers are centred by subtracting 0.5, so each axis turns up to d x
    // kDeviationScale / 2 either way; at d = 0.4 that is about 0.029 radians.
    turn.FromEulerAngles((v - 0.5f) * d * kDeviationScale, (u - 0.5f) * d * kDeviationScale, 0.0f);
    Matrix3 orientation;
    orientation.FromMatrix4(owner->GetAimNode().world);
    const Matrix3 product = turn * orientation;
    // The incoming direction is not used: the new one is row 2 of the turn applied to the aim
    // node's orientation, and only the ray's origin is kept.
    ray.direction = Vector3(product(2, 0), product(2, 1), product(2, 2));
    ray.direction.Normalize();
}

void WeaponItem::GetFirePoint(ShotRay& ray, Character* character)
{
    Character* who = character ? character : owner;
    if (!who)
        return;
    AnimatedModel* body = who->GetModel();
    // Without a body model, or without the named bone, the origin falls back to the character's
    // position.
    const int bone = body ? body->FindBone(boneName) : -1;
    if (bone >= 0) {
        Vector3 local;
        body->GetBonePosition(bone, local);
        ray.origin = body->world.TransformPoint(local);
    } else {
        ray.origin = who->position;
    }
    // Seen from behind, the point stays on the body as it hangs below the character, half a unit
    // up; in the first-person and command views it is taken from where the character itself
    // stands, a unit up, without the body's drop.
    if (who->viewMode == 1)
        ray.origin.y += 0.5f;
    else
        ray.origin.y += bone >= 0 ? 1.0f - who->GetBodyNode()->position.y : 1.0f;
    const Matrix4& aim = who->GetAimNode().world;
    ray.direction = Vector3(aim(2, 0), aim(2, 1), aim(2, 2));
    ray.direction.Normalize();
}

float WeaponItem::GetTargetRating(GameObject* observer, const Stimulus* stimulus, float distanceSquared)
{
    (void)observer, (void)stimulus;
    // Squared distances are compared, so no square root is taken; a range of 0 rates every target
    // 0.
    return distanceSquared < range * range ? targetRating : 0.0f;
}

void WeaponItem::Deselect()
{
    if (smokeEffect) {
        smokeEffect->emissionPaused = true;
        // Emission is paused first, so this one long step only advances the particles already
        // emitted.
        smokeEffect->UpdateTransform(10000.0f);
    }
}

bool WeaponItem::BeginUse(bool forced)
{
    (void)forced;
    // Clears any network ray, so the next shot from this use aims locally unless a new remote shot
    // arrives.
    GetRemoteShot().pending = false;
    inUse = true;
    return true;
}

bool WeaponItem::UseSecondary(bool forced)
{
    (void)forced;
    GetRemoteShot().pending = false;
    return true;
}

void WeaponItem::UpdateTransform(float elapsed)
{
    AnimationController* animation = owner ? owner->GetAnimation() : nullptr;
    // A reload asked for in this frame counts before its animation has started, so that the
    // weapon cannot fire in the frame between the reload key and the animation.
    const AnimationController::Channel* hands = animation && animation->GetChannelCount() > 8 ? animation->GetChannel(8) : nullptr;
    // A channel counts as starting when an animation is requested on it that is not the one
    // already playing; a negative request means none.
    const bool starting = hands && hands->requested >= 0 && hands->requested != hands->playing;
    reloading = !holdAction && hands && (animation->IsPlaying(8) || starting);
    if (owner) {
        if (inUse) {
            const int state = owner->currentAction;
            // Actions 1 to 7 map onto 9 to 15, e.g. action 3 starts 11; any other action starts 8.
            owner->StartAction(state >= 1 && state <= 7 ? 8 + state : 8, false);
        }
        if (reloading) {
            actionLock = true;
            owner->StartAction(16, false);
        } else {
            // savedActionLock holds the lock value BeginReload found, so it comes back once the
            // reload animation ends.
            actionLock = savedActionLock;
        }
        if (holdAction)
            owner->StartAction(44, false);
    }
    // The base update runs after the owner's actions are set for this frame.
    Item::UpdateTransform(elapsed);
}

void WeaponItem::Draw(Device* device)
{
    Item::Draw(device);
    if (!owner || !hasMuzzle)
        return;
    const bool firstPerson = owner->viewMode == 0;
    // The behind view draws only when the held model exists and a mesh was drawn last.
    const bool seenFromBehind = owner->viewMode == 1 && heldModel && lastDrawnMesh;
    // The command view leaves the smoke where the last shot put it, still running and shown.
    const bool commandView = owner->viewMode == 2;
    if (!firstPerson && !seenFromBehind && !commandView)
        return;
    // The smoke's frame: before the eyes in the first-person view (where the barrel would show),
    // else the held model's orientation at the muzzle point.
    Matrix3 turn;
    Vector3 at;
    // In the command view turn and at stay unset, and they are used neither for the smoke nor for
    // the flash, which needs the behind view.
    if (!commandView) {
        const Matrix4& frameOf = firstPerson ? owner->GetAimNode().world : heldModel->world;
        turn.FromMatrix4(frameOf);
        at = frameOf.TransformPoint(firstPerson ? kFirstPersonSmokePoint : muzzlePoint);
    }
    if (smokeEffect) {
        if (!commandView) {
            smokeEffect->position = at;
            smokeEffect->rotation = turn;
        }
        // The smoke keeps its position and rotation but is not advanced while the owner is beyond
        // the camera's far distance.
        if (OwnerWithinCameraReach())
            smokeEffect->UpdateTransform(frameTime);
        // The first-person view shows no smoke of its own weapon.
        if (!firstPerson)
            smokeEffect->Draw(device);
    }
    // The flash uses the same frame as the smoke, built from the rotation and the muzzle point.
    if (seenFromBehind && flashVisible && muzzleFlash) {
        Matrix4 frame;
        frame.SetIdentity();
        frame.SetRotation(turn);
        frame.SetTranslation(at);
        muzzleFlash->Draw(device, frame);
    }
}

// Beyond the camera's far distance nobody sees the owner's smoke: it waits.
bool WeaponItem::OwnerWithinCameraReach() const
{
    const float far = LevelItemServices().CameraFar();
    // No owner, or a far distance of 0 or less, counts as within reach; otherwise squared
    // distances are compared.
    return !owner || far <= 0.0f ||
           (RunningLevel::Scene().CameraPosition() - owner->position).LengthSquared() <= far * far;
}

void WeaponItem::LoadMuzzleFlash(const char* basePath)
{
    auto flash = std::make_unique<MuzzleFlash>();
    flash->Load(GetDeviceForLoading(), basePath);
    muzzleFlash = std::move(flash);
}

void WeaponItem::DrawAmmunition(Device* device, int count)
{
    if (!device || !ammoIcon)
        return;
    char text[32];
    if (count < 0)
        std::snprintf(text, sizeof text, "%d/%d", cartridges, magazines);
    else
        std::snprintf(text, sizeof text, "%d", count);
    DrawAmmunitionIcon(device, *ammoIcon, LevelItemServices().HudColumn(), 16, text);
}

void WeaponItem::DrawAmmunitionIcon(Device* device, Sprite& icon, int x, int textGap, const char* text)
{
    icon.x = x;
    // The text is drawn 4 pixels lower than the icon's top, at height - 28.
    icon.y = device->GetTargetHeight() - 32;
    icon.Draw(device);
    if (BitmapFont* font = Application::Instance()->GetFont(Application::Arial))
        font->DrawText(device, icon.x + icon.GetDrawnTextureWidth() + textGap, device->GetTargetHeight() - 28, 0.8f,
                       text);
}

void WeaponItem::DrawIconCount(Device* device, const char* text, CountPlace place)
{
    Item::DrawIcon(device);
    if (!device || !icon)
        return;
    if (BitmapFont* font = Application::Instance()->GetFont(Application::Arial)) {
        // At the icon's own scale, aligned on its right edge: inside it or just past it.
        const int edge = icon->x + int(float(icon->GetDrawnTextureWidth()) * icon->scale);
        // Example: icon x 100, width 64, scale 0.5 gives edge 132; a text 20 wide scales to 10, so
        // Inside writes at 132 - 4 - 10 = 118 and Beside at 136.
        const int x = place == CountPlace::Inside ? edge - 4 - int(float(font->GetTextWidth(text)) * icon->scale)
                                                  : edge + 4;
        font->DrawText(device, x, icon->y + 1, icon->scale, text);
    }
}

void WeaponItem::Save(SaveStream* stream)
{
    Item::Save(stream);
    // The version byte comes first; the field order must match Load exactly.
    stream->WriteUInt8(1);
    stream->WriteBool(stateFlag);
    stream->WriteBool(flashVisible);
    stream->WriteInt32(cartridges);
    stream->WriteInt32(magazines);
    stream->WriteInt32(magazineCapacity);
    stream->WriteFloat(ownerSkill);
}

void WeaponItem::Load(SaveStream* stream)
{
    Item::Load(stream);
    stream->ExpectVersion(1, "Incorrection version number in WeaponItem block");
    // Every field is read into a local first, so a block that fails the check throws before any
    // member is changed.
    const bool state = stream->ReadBool();
    const bool flash = stream->ReadBool();
    const std::int32_t readCartridges = stream->ReadInt32();
    const std::int32_t readMagazines = stream->ReadInt32();
    const std::int32_t readCapacity = stream->ReadInt32();
    const float skill = stream->ReadFloat("owner's skill");
    // A damaged block must not hand the weapon negative ammunition (magazines -1 is unlimited);
    // the bounds are those of the definition, so that every weapon a definition makes loads back.
    if (readCartridges < 0 || readMagazines < -1 || readMagazines > kMaxDefinitionCount || readCapacity < 0 ||
        readCapacity > kMaxDefinitionCount)
        throw q3DError("Incorrect values in WeaponItem block (cartridges %d, magazines %d, capacity %d)",
                       readCartridges, readMagazines, readCapacity);
    stateFlag = state;
    flashVisible = flash;
    cartridges = readCartridges;
    magazines = readMagazines;
    magazineCapacity = readCapacity;
    ownerSkill = skill;
}

ShotRay WeaponItem::TakeShotRay(float skill, float ownerStart)
{
    const RemoteShot& remote = GetRemoteShot();
    // The pending flag is not cleared here; BeginUse and UseSecondary clear it.
    const ShotRay ray = remote.pending ? remote.ray : AimShot(skill, ownerStart);
    // The ray is stored as the last local shot whichever source it came from.
    GetLastLocalShot() = ray;
    return ray;
}

ShotRay WeaponItem::AimShot(float skill, float ownerStart)
{
    ShotRay ray;
    ItemServices& services = LevelItemServices();
    // Only the local player's weapon uses the screen-centre ray, and only when CenterRay supplies
    // one; every other case starts at the fire point.
    if (!(owner && owner == RunningLevel::Scene().CurrentPlayer() && services.CenterRay(ray.origin, ray.direction)))
        GetFirePoint(ray, nullptr);
    else if (ownerStart > 0.0f && owner->viewMode == 1)
        ray.origin = owner->position + ray.direction * ownerStart;
    ApplyDeviation(ray, skill);
    return ray;
}

bool WeaponItem::OwnerStillWorksIt() const
{
    constexpr int kProneFiringAnimation = 61;
    AnimationController* animation = owner ? owner->GetAnimation() : nullptr;
    if (!animation)
        return false;
    // The loop also stops at the channel count, so an owner with fewer channels is checked only on
    // the ones it has.
    for (int channel = 5; channel <= 7 && channel < animation->GetChannelCount(); ++channel)
        if (animation->IsPlaying(channel))
            return true;
    return owner->posture == Character::Prone && animation->GetChannelCount() > 0 &&
           animation->GetChannelAnimation(0) == kProneFiringAnimation;
}

void WeaponItem::ApplyRecoil(float amount)
{
    if (owner && owner == RunningLevel::Scene().CurrentPlayer())
        owner->SetPitch(owner->GetPitch() - amount);
}

Vector3 WeaponItem::OwnerSoundPoint() const
{
    if (!owner)
        return position;
    const Matrix4& frame = owner->world;
    // Row 2 of the owner's world matrix is added to the position, then 3 is added on y.
    return owner->position + Vector3(frame(2, 0), frame(2, 1), frame(2, 2)) + Vector3(0, 3, 0);
}

void WeaponItem::PlayAtOwner(Sound3D* sound, int* handle)
{
    if (!sound)
        return;
    const Vector3 at = OwnerSoundPoint();
    // NoPlay places the sound without starting it; Play then starts it at that point and its
    // return value goes to the handle when one is given.
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    const int played = sound->Play();
    if (handle)
        *handle = played;
}

bool WeaponItem::BeginReload(Sound3D* sound, int& handle)
{
    if (!owner || owner->GetHeldItem() != this || inUse || magazines == 0 || reloading ||
        cartridges == magazineCapacity)
        return false;
    // UpdateTransform restores this lock value once the reload animation has ended.
    savedActionLock = actionLock;
    reloading = true;
    if (sound && handle != -1)
        sound->Stop(handle);
    handle = -1;
    PlayAtOwner(sound, &handle);
    owner->StartAction(16, true);
    // Unlimited weapons and squad soldiers other than the current player refill without spending a
    // magazine; others go through Reload, which spends one and reports it in network games.
    if (magazines == -1 || (owner->kind == Character::SquadKind && owner != RunningLevel::Scene().CurrentPlayer()))
        cartridges = magazineCapacity;
    else
        Reload();
    return true;
}

void WeaponItem::StopOwnerChannels(std::initializer_list<int> channels)
{
    AnimationController* animation = owner ? owner->GetAnimation() : nullptr;
    if (!animation)
        return;
    for (int channel : channels)
        if (channel >= 0 && channel < animation->GetChannelCount())
            animation->StopChannel(channel, -1.0f);
}
