#pragma once

#include "engine/camera/Camera.h"
#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"

// The point's pixel on a render target of that size through the camera; false behind the near
// plane or off the target.
inline bool ProjectToScreen(Camera& camera, int width, int height, const Vector3& point, int& x, int& y)
{
    const Matrix4& world = camera.world;
    const Vector3 offset = point - world.GetTranslation();
    const Vector3 right(world(0, 0), world(0, 1), world(0, 2));
    const Vector3 up(world(1, 0), world(1, 1), world(1, 2));
    const Vector3 forward(world(2, 0), world(2, 1), world(2, 2));
    const float depth = offset.Dot(forward);
    if (depth <= camera.GetNear())
        return false;
    const Matrix4& projection = camera.GetProjection();
    const float ndcX = offset.Dot(right) * projection(0, 0) / depth;
    const float ndcY = offset.Dot(up) * projection(1, 1) / depth;
    x = int((ndcX + 1.0f) * 0.5f * float(width));
    y = int((1.0f - ndcY) * 0.5f * float(height));
    return x >= 0 && x < width && y >= 0 && y < height;
}
