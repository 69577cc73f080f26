#include "items/ScopeMask.h"

#include <algorithm>
#include <cmath>

#include "engine/core/RenderTypes.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"

void ScopeMask::Build(int width, int height)
{
    builtWidth = width;
    builtHeight = height;
    vertices.clear();
    indices.clear();
    if (width <= 0 || height <= 0)
        return;
    const float halfWidth = float(width) * 0.5f, halfHeight = float(height) * 0.5f;
    const float radius = std::min(halfWidth, halfHeight);
    auto vertex = [](float x, float y) { return Vertex{x, y, 0.0f, 1.0f, 0xFF000000u, 0.0f, 0.0f}; };
    // Corner q lies in the quarter the rim passes from angle q x 90 to (q + 1) x 90 degrees, with
    // y growing downwards: bottom right, bottom left, top left, top right.
    static constexpr float kCornerSigns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (const auto& sign : kCornerSigns)
        vertices.push_back(vertex(halfWidth + sign[0] * halfWidth, halfHeight + sign[1] * halfHeight));
    for (int i = 0; i < kRimPoints; ++i) {
        const float angle = float(i) * 6.2831853f / float(kRimPoints);
        vertices.push_back(vertex(halfWidth + radius * std::cos(angle), halfHeight + radius * std::sin(angle)));
    }
    constexpr int perQuarter = kRimPoints / 4;
    auto rim = [](int i) { return std::uint16_t(4 + (i % kRimPoints)); };
    for (int i = 0; i < kRimPoints; ++i) {
        // Each piece of the rim to the corner of its quarter.
        indices.insert(indices.end(), {std::uint16_t(i / perQuarter), rim(i), rim(i + 1)});
        // Where the rim crosses an axis, the strip out to the screen's edge between two corners.
        if (i % perQuarter == 0) {
            const int quarter = i / perQuarter;
            indices.insert(indices.end(), {std::uint16_t((quarter + 3) % 4), rim(i), std::uint16_t(quarter)});
        }
    }
}

bool ScopeMask::Draw(Device* device)
{
    if (!device)
        return false;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    if (width != builtWidth || height != builtHeight)
        Build(width, height);
    if (vertices.empty())
        return false;
    Material black;
    black.lightingMode = 0;
    black.cullFlags = Material::kTwoSided;
    VertexLayout layout;
    layout.InitScreenTextured();
    device->SetZWrite(false);
    const bool fog = device->GetFogEnable();
    device->SetFogEnable(false);
    const bool sorting = device->IsSortQueueEnabled();
    device->SetSortQueueEnabled(false);
    device->DrawUserPrimitives(PrimTriangleList, vertices.data(), int(vertices.size()), &layout, indices.data(),
                               int(indices.size()), &black);
    device->SetSortQueueEnabled(sorting);
    device->SetFogEnable(fog);
    device->SetZWrite(true);
    return true;
}
