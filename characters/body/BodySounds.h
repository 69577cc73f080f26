#pragma once

#include "engine/core/Vector.h"

class Character;

// The sounds the running level plays for a character's body: a footstep on a tile, a landing,
// being run over. The mission implements it (mission/services/MissionScene.h); a level without
// them, and no level, is silent.
class BodySounds {
public:
    virtual ~BodySounds() = default;

    virtual void PlayTileSound(int foot, int tile, const Vector3& position, bool running) {}
    virtual void PlayHitGroundSound(Character* character) {}
    virtual void PlayCarHitBodySound(const Vector3& position) {}
};
