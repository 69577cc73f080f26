#pragma once

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"

#include <initializer_list>
#include <memory>

class qParticle;

// What the flying projectiles share.

// An orientation whose third row points along the direction (up (0, 1, 0), another axis when the
// two are parallel).
Matrix3 LookAlong(Vector3 forward);
// The camera's far distance, the reach of a projectile's picks and of the weapons' sounds; the
// fallback without a camera.
float ProjectileReach(float fallback = 1000.0f);
// A particle effect started among the running effects at the point, turned when a rotation is
// given, its particles stopping at the floor height (below the point) when one is given; a file
// that cannot be read is logged ("Error loading %s: %s") and false.
bool StartParticleEffect(const char* path, const Vector3& at, const Matrix3* rotation,
                         const float* floorHeight = nullptr);
// An explosion's effect on the ground: started at the point raised by the effect's own height
// offset, unturned; a file that cannot be read is logged as above and false.
bool StartGroundEffect(const char* path, const Vector3& at);
// Raises a made effect by its own height offset.
void RaiseByHeightOffset(qParticle& effect);
// The effects started together at the point, or none of them: when one file cannot be read, the
// error is logged ("Error loading %s: %s") and the others are dropped too; false then.
bool StartParticleEffects(std::initializer_list<const char*> paths, const Vector3& at);
// The same effect made but not started (the caller hands it to the running effects); a file that
// cannot be read throws q3DError.
std::unique_ptr<qParticle> MakeParticleEffect(const char* path, const Vector3& at, const Matrix3* rotation,
                                              const float* floorHeight = nullptr);
