/*
 * Builds the detail objects of one terrain cell into the world's shared detail buffers: positions
 * on a regular grid jittered by the noise table, trimmed to the camera's detail range and forward
 * half-space, bent by sway and wind, tinted by the light map and faded out with distance. The
 * buffers are append-only within a frame, so vertex and index counts carry over from cell to cell
 * until something resets them.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/Camera.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/World.h"

// True when the circle of detailRange around the eye, seen from above (x and z only), overlaps the
// box's x-z rectangle; height is ignored. Without a camera nothing is accepted.
bool World::DetailRangeAccepts(const BoundingBox& box) const
{
    if (!camera)
        return false;
    const Vector3 eye = camera->world.GetTranslation();
    return CircleOverlapsRect(eye.x, eye.z, detailRange, box.min.x, box.min.z, box.max.x, box.max.z);
}

void World::BuildCellDetailObjects(int column, int row, int tile)
{
    if (!camera || tile < 0 || tile >= int(detailTable.size()))
        return;
    const DetailRecord& record = detailTable[std::size_t(tile)];
    // A tile without objects of its group has nothing to scatter, however dense.
    if (record.density <= 0.0f || record.count == 0)
        return;
    // The cell spans corner.x to corner.x + cellSize and corner.z - cellSize to corner.z, so the
    // corner is its minimum-x, maximum-z point.
    const Vector3 corner = GetCornerPosition(column, row);
    const Vector3 eye = camera->world.GetTranslation();
    if (!CircleOverlapsRect(eye.x, eye.z, detailRange, corner.x, corner.z - cellSize, corner.x + cellSize, corner.z))
        return;
    const Vector3 forward(camera->world.m[8], camera->world.m[9], camera->world.m[10]);
    std::uint32_t ambient = 0xFFFFFFFFu;
    device->GetAmbient(&ambient);
    const float range2 = detailRange * detailRange, inner2 = 0.49f * range2;
    // The noise index is seeded from the cell's own column and row, so a cell scatters the same
    // objects at the same places every frame and they do not jump. n % 16344 keeps r[3] (at most
    // index 16346) inside the kNoiseSize table.
    int n = column + row;
    // One object per step of density: z runs up to but not onto the next cell's edge, while x
    // includes the far edge.
    for (float z = corner.z - cellSize; z < corner.z; z += record.density)
        for (float x = corner.x; x <= corner.x + cellSize; x += record.density) {
            const float* r = &GetNoiseTable()[n % 16344];
            ++n;
            // r[0] in [0, 1) picks one of the record's count objects.
            const LibraryObject& object = libraryObjects[std::size_t(record.objects[int(float(record.count) * r[0])])];
            // The jitter is at most ±0.2 of a step on each axis, so neighbouring objects never
            // swap places.
            Vector3 position(x + record.density * 0.4f * (r[1] - 0.5f), 0.0f, z + record.density * 0.4f * (r[2] - 0.5f));
            position.y = GetTerrainHeightSmooth(position);
            const float d2 = position.DistanceSquared(eye);
            // Objects on the eye's side of the camera's forward axis (behind it) or beyond
            // detailRange are skipped without using any buffer space.
            if (forward.Dot(eye - position) > 0.0f || d2 > range2)
                continue;
            const float s = record.minScale + (record.maxScale - record.minScale) * r[3];
            // The tilt swings with the world's sway phase, and r[3] gives each object its own lean
            // and direction. The wind adds a steady bend on top.
            const float tilt = (r[3] - 0.5f) * std::cos(swayPhase * kPi) * 0.5f * damping;
            Vector3 up(tilt + wind.x, 1.0f, tilt + wind.z);
            up.Normalize();
            // After normalising, up is scaled by s, so the model's height grows with its scale
            // along the bent axis.
            up *= s;
            std::uint32_t colour = ambient;
            if (HasLightMap())
                GetTerrainLight(position, &colour);
            // Alpha is 1 or more inside 0.7 of the range, since inner2 is 0.49 of range2, and
            // falls to 0 at the range. At 0.85 of the range: (1 - 0.7225) / 0.51 ≈ 0.54. The
            // result is capped by nearObjectLimit.
            const float alpha = std::clamp((range2 - d2) / (range2 - inner2), 0.0f, std::clamp(nearObjectLimit, 0.0f, 1.0f));
            colour = (colour & 0x00FFFFFFu) | std::uint32_t(alpha * 255.0f) << 24;
            for (D3DPrim* prim : object.mesh->prims) {
                MeshVertices vertices(prim, false);
                MeshIndices indices(prim, false);
                // Each primitive goes in whole or not at all. A full buffer ends the whole cell,
                // but primitives already written for this object stay.
                if (detailVertexCount + vertices.Count() > kDetailVertices ||
                    detailIndexCount + indices.Count() > kDetailIndices)
                    return;
                // Indices are written before their vertices, so detailVertexCount is still this
                // primitive's base vertex.
                for (int i = 0; i < indices.Count(); ++i)
                    detailIndices[std::size_t(detailIndexCount++)] = std::uint16_t(indices[i] + detailVertexCount);
                for (int i = 0; i < vertices.Count(); ++i) {
                    const Vector3 p = vertices.Position(i);
                    // The model's y axis is mapped onto up, while x and z are only scaled, so the
                    // foot stays on the ground and the top bends.
                    const Vector3 world(p.x * s + p.y * up.x + position.x, p.y * up.y + position.y,
                                        p.z * s + p.y * up.z + position.z);
                    // The vertex layout is 32 bytes: position 12, colour with alpha 4, first uv 8,
                    // second uv 8.
                    std::uint8_t* out = &detailVertices[std::size_t(detailVertexCount++) * 32];
                    float uv[2];
                    vertices.TexCoord(0, i, uv);
                    std::memcpy(out, &world, 12);
                    std::memcpy(out + 12, &colour, 4);
                    std::memcpy(out + 16, uv, 8);
                    std::memset(out + 24, 0, 8); // the second uv set, unused
                }
            }
        }
}
