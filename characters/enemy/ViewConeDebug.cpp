/*
 * Draws an AI sensor's view cone as four world-space line segments from the eye, sent to the
 * device as one line list. The sensor's orientation rows give the cone's axes: row 2 points
 * forward, row 0 right, row 1 up. Each segment ends one sight range from the eye. Nothing is drawn
 * without a device.
 */
#include "characters/enemy/ViewConeDebug.h"

#include <cmath>

#include "characters/ai/AISensor.h"
#include "engine/core/Matrix.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"

void DrawViewConeDebug(Device* device, const AISensor& sensor)
{
    if (!device)
        return;
    // The view cone: four lines from the eye along the cone's edges, opaque blue.
    static Material material;
    // The cone cosine maps linearly onto a half-angle: viewConeCos 0.5 gives 0.5 × π/2 ≈ 0.785
    // rad, 1 gives zero and 0 gives π/2.
    const float halfAngle = (1.0f - sensor.viewConeCos) * 1.5707964f;
    const Matrix3& view = sensor.orientation;
    const Vector3 forward(view(2, 0), view(2, 1), view(2, 2));
    const Vector3 right(view(0, 0), view(0, 1), view(0, 2));
    const Vector3 up(view(1, 0), view(1, 1), view(1, 2));
    // Splitting the range with cos and sin keeps each segment exactly sightRange long; at 0.785
    // rad both parts are about 0.707 × range.
    const float along = std::cos(halfAngle) * sensor.sightRange;
    const float across = std::sin(halfAngle) * sensor.sightRange;
    const Vector3 edges[4] = {right * across, right * -across, up * across, up * -across};
    // Each edge takes two consecutive vertices, eye first, as a line list pairs them; fields not
    // set below stay zero.
    LitVertex vertices[8] = {};
    for (int i = 0; i < 4; ++i) {
        const Vector3 ends[2] = {sensor.eyePosition, sensor.eyePosition + forward * along + edges[i]};
        for (int k = 0; k < 2; ++k) {
            LitVertex& vertex = vertices[2 * i + k];
            vertex.position[0] = ends[k].x;
            vertex.position[1] = ends[k].y;
            vertex.position[2] = ends[k].z;
            vertex.color = 0xFF0000FFu;
        }
    }
    Matrix4 identity;
    identity.SetIdentity();
    // The vertices are already world positions, so the identity transform leaves them where they
    // are.
    device->SetWorldTransform(&identity);
    VertexLayout layout;
    layout.InitLitTextured();
    device->DrawUserPrimitives(PrimLineList, vertices, 8, &layout, nullptr, 0, &material);
}
