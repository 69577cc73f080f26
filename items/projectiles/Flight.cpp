/*
 * Builds the orientation and reach that flying projectiles use, and starts particle effects for
 * them. MakeParticleEffect is the one place an effect is created and placed. The single-effect
 * starters go through StartEffect, which catches the load error, logs it, and only then hands the
 * effect over. StartParticleEffects makes every effect in its list before starting any of them.
 * Ownership passes to ItemsAddParticleEffect through release, so no effect is freed here once it
 * has been started.
 */
#include "items/projectiles/Flight.h"

#include <cmath>
#include <memory>
#include <vector>

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/particle/ParticleEffectCache.h"
#include "engine/particle/qParticle.h"
#include "items/ItemServices.h"

Matrix3 LookAlong(Vector3 forward)
{
    forward.Normalize();
    Vector3 up(0, 1, 0);
    // When forward is almost parallel to up, their cross product is nearly zero and cannot be
    // normalized into a right axis. For example, forward (0, -1, 0) switches up to (0, 0, 1).
    if (std::fabs(forward.Dot(up)) > 1.0f - 1e-6f)
        up = Vector3(0, 0, 1);
    Vector3 right = Cross(up, forward);
    right.Normalize();
    const Vector3 trueUp = Cross(forward, right);
    Matrix3 m;
    m(0, 0) = right.x, m(0, 1) = right.y, m(0, 2) = right.z;
    m(1, 0) = trueUp.x, m(1, 1) = trueUp.y, m(1, 2) = trueUp.z;
    m(2, 0) = forward.x, m(2, 1) = forward.y, m(2, 2) = forward.z;
    return m;
}

float ProjectileReach(float fallback)
{
    ItemServices& services = LevelItemServices();
    const float far = services.CameraFar();
    // A far distance of zero or less counts as no camera, so the fallback (1000 by default) is
    // returned.
    return far > 0.0f ? far : fallback;
}

std::unique_ptr<qParticle> MakeParticleEffect(const char* path, const Vector3& at, const Matrix3* rotation,
                                              const float* floorHeight)
{
    std::unique_ptr<qParticle> effect =
        CreateParticleEffect(LevelItemServices().ParticleEffects(), Application::Instance()->GetDevice(), path);
    effect->position = at;
    if (rotation)
        effect->rotation = *rotation;
    if (floorHeight)
        effect->floorHeight = *floorHeight;
    return effect;
}

bool StartParticleEffects(std::initializer_list<const char*> paths, const Vector3& at)
{
    std::vector<std::unique_ptr<qParticle>> effects;
    for (const char* path : paths) {
        try {
            effects.push_back(MakeParticleEffect(path, at, nullptr));
        } catch (const q3DError& error) {
            LogToEngine("Error loading %s: %s", path, error.GetText());
            return false;
        }
    }
    // This is reached only when every file loaded. A failure part-way returns early and lets the
    // vector destroy the effects already made, so none of them starts.
    for (std::unique_ptr<qParticle>& effect : effects)
        ItemsAddParticleEffect(effect.release());
    return true;
}

namespace {

bool StartEffect(const char* path, const Vector3& at, const Matrix3* rotation, const float* floorHeight, bool raised)
{
    std::unique_ptr<qParticle> effect;
    try {
        effect = MakeParticleEffect(path, at, rotation, floorHeight);
    } catch (const q3DError& error) {
        LogToEngine("Error loading %s: %s", path, error.GetText());
        return false;
    }
    if (raised)
        RaiseByHeightOffset(*effect);
    ItemsAddParticleEffect(effect.release());
    return true;
}

} // namespace

bool StartParticleEffect(const char* path, const Vector3& at, const Matrix3* rotation, const float* floorHeight)
{
    return StartEffect(path, at, rotation, floorHeight, false);
}

bool StartGroundEffect(const char* path, const Vector3& at)
{
    return StartEffect(path, at, nullptr, nullptr, true);
}

void RaiseByHeightOffset(qParticle& effect)
{
    effect.position.y += effect.HeightOffset();
}
