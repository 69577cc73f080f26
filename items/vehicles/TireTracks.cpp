/*
 * Keeps a ring of kSegments track quads that Lay fills in turn, wrapping to the first, while Clear
 * and Release hide them all. Draw packs every visible quad into one indexed triangle list drawn
 * with the material that CreateMaterial builds, so nothing shows until CreateMaterial has run.
 * Release drops the material, and its deleter destroys the texture too.
 */
#include "items/vehicles/TireTracks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/Matrix.h"
#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"

// Destroys the material's first texture before deleting the material itself; a material without a
// texture is simply deleted.
void TireTracks::MaterialDeleter::operator()(Material* doomed) const
{
    if (doomed != nullptr && doomed->texture[0] != nullptr) {
        doomed->texture[0]->Destroy();
    }
    delete doomed;
}

void TireTracks::CreateMaterial(Device* device)
{
    material.reset(new Material());
    std::snprintf(material->name, sizeof material->name, "TireTrackMat");
    material->SetBlendMode(13);
    material->color = kColour;
    material->lightingMode = 0;
    material->cullFlags = Material::kTwoSided;
    // The device puts the bitmap in the material's first texture slot, which the deleter destroys
    // later; if creation or the load fails, this throws and the new material stays in place.
    D3DBitmap* texture = device->CreateBitmap(&material->texture[0]);
    if (texture == nullptr || texture->Load(kTexture, 0, 0) < 0) {
        const char* why = texture != nullptr && texture->GetLastError() != nullptr ? texture->GetLastError() : "no bitmap";
        throw q3DError("Error loading %s for sprite: %s", kTexture, why);
    }
}

void TireTracks::Release()
{
    // Segments are hidden before the material goes, so a later CreateMaterial and Draw show no old
    // tracks.
    Clear();
    material.reset();
}

void TireTracks::Clear()
{
    for (TireTrackSegment& segment : segments) {
        segment.visible = false;
    }
    next = 0;
}

void TireTracks::Lay(const Vector3& fromPoint, const Vector3& fromSide, const Vector3& toPoint, const Vector3& toSide)
{
    TireTrackSegment& segment = segments[next];
    segment.corners[0] = fromPoint - fromSide;
    segment.corners[1] = fromPoint + fromSide;
    segment.corners[2] = toPoint - toSide;
    segment.corners[3] = toPoint + toSide;
    segment.visible = true;
    // Wraps round: the lay after segment kSegments-1 overwrites segment 0, so at most kSegments
    // show at once.
    next = (next + 1) % kSegments;
}

int TireTracks::Visible() const
{
    return static_cast<int>(
        std::count_if(std::begin(segments), std::end(segments), [](const TireTrackSegment& segment) { return segment.visible; }));
}

void TireTracks::Draw(Device* device) const
{
    if (!material || device == nullptr) {
        return;
    }
    // Every visible segment in one batch: 4 vertices {position, colour, uv, second uv} each.
    static constexpr float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    // Two triangles per quad, corners 0-1-2 and 3-2-1, which share the 1-2 diagonal.
    static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 3, 2, 1};
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint16_t> indices;
    // Each vertex is 32 bytes: 12 of position, 4 of colour, 8 of uv, and 8 left zero for the
    // layout's second uv.
    vertices.reserve(static_cast<std::size_t>(kSegments) * 4 * 32);
    indices.reserve(static_cast<std::size_t>(kSegments) * 6);
    int count = 0;
    for (const TireTrackSegment& segment : segments) {
        if (!segment.visible) {
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            std::uint8_t vertex[32] = {};
            const float at[3] = {segment.corners[i].x, segment.corners[i].y, segment.corners[i].z};
            const std::uint32_t colour = kVertexColour;
            std::memcpy(vertex, at, 12);
            std::memcpy(vertex + 12, &colour, 4);
            std::memcpy(vertex + 16, kUV[i], 8);
            vertices.insert(vertices.end(), std::begin(vertex), std::end(vertex));
        }
        for (std::uint16_t index : kQuad) {
            // Indices are offset by the quads already packed: the third visible segment (count 2)
            // uses vertices 8 to 11.
            indices.push_back(static_cast<std::uint16_t>(count * 4 + index));
        }
        ++count;
    }
    if (count == 0) {
        return;
    }
    const Matrix4 identity;
    VertexLayout layout;
    layout.InitColoredTextured2();
    // Depth writes are off only for this batch and are turned back on after it.
    device->SetZWrite(false);
    // The corners are already world points, so the world transform is the identity.
    device->SetWorldTransform(&identity);
    device->DrawUserPrimitives(PrimTriangleList, vertices.data(), count * 4, &layout, indices.data(), count * 6,
                               material.get());
    device->SetZWrite(true);
}
