#pragma once

#include <memory>

#include "characters/objects/SoundingItem.h"
#include "items/WeaponItem.h"

class Sound3D;

// The melee weapon ("Melee"): a stab plays one of three sounds and the owner's firing action, and
// hits every living character in a narrow cone within reach in the same frame (KnifeStab). The
// weapon block's reach is effectiveRange; damage and bulletValue2 bound the damage; resource
// lines 3 to 5 are the stab sounds, line 7 the draw sound. It keeps the WeaponItem block. Used on
// a door, the blade working the lock sounds as its first stab sound.
class KnifeItem : public WeaponItem, public SoundingItem {
public:
    explicit KnifeItem(const ItemDefinition& definition);
    ~KnifeItem() override;

    void UpdateTransform(float elapsed) override;
    void Select() override;
    // The stab.
    bool BeginUse(bool forced) override;
    // Whether an unforced stab would be taken now: not in use, and for an owner whose arms did not
    // show the last stab (a dog bites on another channel) the fire interval over as well.
    bool IsReady() const { return !inUse && (armsShowedStab || sinceStab >= fireInterval); }
    float GetSuitability(int targetKind, float distance) override
    {
        (void)distance;
        return targetKind == 3 ? 1.0f : -0.002f;
    }
    bool IsMelee() override { return true; }
    void PlayUseSound(const Vector3& at) override;
    // The sound of the knife used on something, null when its definition names no stab sound.
    Sound3D* GetUseSound() const;

    bool stabbing = false;
    int stabHandle = -1;
    int stabSoundIndex = -1;
    int useHandle = -1;

private:
    // Seconds since the last stab. A soldier's stab lasts while his arms play it; an owner whose
    // arms never play it (a dog bites on its hands' channel) would otherwise be free to stab again
    // the very next frame, so he waits the fire interval instead.
    float sinceStab = 1.0e9f;
    bool armsShowedStab = false;
    std::unique_ptr<Sound3D> stabSounds[3];
    std::unique_ptr<Sound3D> drawSound;
};
