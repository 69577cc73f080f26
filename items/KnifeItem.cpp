/*
 * Builds the knife from its definition and runs its stab. The constructor loads the three stab
 * sounds and the draw sound. BeginUse sets the stabbing flag, plays a stab sound and hands a
 * KnifeStab to the level. The next UpdateTransform consumes that flag, adds the stab's noise and
 * keeps the knife in use while the owner's stab animation runs. Select plays the draw sound near
 * the camera.
 */
#include "items/KnifeItem.h"

#include <algorithm>

#include "characters/body/Character.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "items/ItemServices.h"
#include "items/ItemSound.h"
#include "items/projectiles/KnifeStab.h"
#include "media/Sound3D.h"

KnifeItem::KnifeItem(const ItemDefinition& definition)
{
    ReadDefinition(definition);
    for (int i = 0; i < 3; ++i) {
        stabSounds[i] = LoadItemSound(resourcePath[2 + i]);
        if (stabSounds[i]) {
            stabSounds[i]->SetLoopCount(1, Sound::NoPlay);
            stabSounds[i]->SetDistances(400.0f, 20.0f, Sound::NoPlay);
        }
    }
    drawSound = LoadItemSound(resourcePath[6]);
    if (drawSound) {
        drawSound->SetLoopCount(1, Sound::NoPlay);
        drawSound->SetDistances(400.0f, 10.0f, Sound::NoPlay);
    }
    for (std::string& path : resourcePath)
        path.clear();
}

KnifeItem::~KnifeItem() = default;

Sound3D* KnifeItem::GetUseSound() const
{
    for (const std::unique_ptr<Sound3D>& sound : stabSounds)
        if (sound)
            return sound.get();
    return nullptr;
}

void KnifeItem::PlayUseSound(const Vector3& at)
{
    Sound3D* sound = GetUseSound();
    if (!sound)
        return;
    sound->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
    // A handle of its own, so this sound leaves alone the stab sound that UpdateTransform tracks.
    useHandle = sound->Play();
}

bool KnifeItem::BeginUse(bool forced)
{
    if (!IsReady() && !forced)
        return false;
    if (!owner)
        return false;
    stabbing = true;
    sinceStab = 0.0f;
    // The next UpdateTransform reads stabbing. armsShowedStab starts false, so IsReady waits out
    // the fire interval unless the arms are seen playing this stab.
    armsShowedStab = false;
    // Every machine replays the stab, so the sound is drawn from the generator they share.
    stabSoundIndex = int(randomMT() % 3u);
    if (Sound3D* sound = stabSounds[stabSoundIndex].get()) {
        sound->SetPosition(owner->position.x, owner->position.y + 3.0f, owner->position.z, Sound::NoPlay);
        stabHandle = sound->Play();
    }
    // The arms start the stab afresh; the firing action itself comes with the weapon's update while
    // the knife is in use, without cutting short an action the owner is locked in.
    StopOwnerChannels({3, 2, 4});
    const float s = ItemsGetSkill(owner, skillIndex);
    Vector3 forward(owner->rotation.m[6], 0.0f, owner->rotation.m[8]);
    forward.Normalize();
    // The damage scale is skill plus 0.5: skill 0.5 keeps the damage as defined, and skill 1.0
    // turns 40 into 60. The direction is the owner's facing, flattened to the ground.
    ItemsAddProjectile(new KnifeStab(owner->GetPointInFront(1.0f) + Vector3(0, 4, 0), forward, effectiveRange, owner,
                                     damage * (s + 0.5f), bulletValue2 * (s + 0.5f)));
    return WeaponItem::BeginUse(forced);
}

void KnifeItem::UpdateTransform(float elapsed)
{
    noiseLevel = 0;
    sinceStab = std::min(sinceStab + elapsed, 1.0e9f);
    // Once the stab sound ends its handle is dropped, so later frames stop moving it.
    if (stabSoundIndex >= 0 && stabHandle != -1 && stabSounds[stabSoundIndex] &&
        !stabSounds[stabSoundIndex]->IsPlaying(stabHandle))
        stabHandle = -1;
    if (!owner) {
        Item::UpdateTransform(elapsed);
        return;
    }
    if (stabbing) {
        noiseLevel += noise;
        if (stabSoundIndex >= 0 && stabHandle != -1 && stabSounds[stabSoundIndex]) {
            const Vector3 at = owner->position + Vector3(owner->rotation.m[6], 3.0f, owner->rotation.m[8]);
            stabSounds[stabSoundIndex]->SetPosition(at.x, at.y, at.z, stabHandle);
        }
    }
    // The use lasts while the stab animation plays.
    const bool animating = OwnerStillWorksIt();
    armsShowedStab = armsShowedStab || animating;
    inUse = stabbing || animating;
    // Clearing stabbing here adds the noise only once. inUse still holds in that frame, even
    // before the animation shows.
    stabbing = false;
    WeaponItem::UpdateTransform(elapsed);
}

void KnifeItem::Select()
{
    WeaponItem::Select();
    // Only within 300 units of the camera; 90000 is 300 squared.
    if (owner && drawSound && (owner->position - RunningLevel::Scene().CameraPosition()).LengthSquared() < 90000.0f) {
        drawSound->SetPosition(owner->position.x, owner->position.y + 3.0f, owner->position.z, Sound::NoPlay);
        drawSound->Play();
    }
    ownerSkill = ItemsGetSkill(owner, skillIndex);
}
