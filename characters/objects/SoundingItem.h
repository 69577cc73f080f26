#pragma once

#include "engine/core/Vector.h"

// An item that makes a sound of its own when it is used on something in the world (a key or a
// pick on a door). Items that make none simply do not have this face.
class SoundingItem {
public:
    virtual ~SoundingItem() = default;
    // Plays the sound at the given point.
    virtual void PlayUseSound(const Vector3& at) = 0;
};
