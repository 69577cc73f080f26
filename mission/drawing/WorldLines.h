#pragma once

// Lines in plain colours: in world space the debug displays of the running level and the path
// editor's patrol paths; in screen pixels the rules of the scoreboard and the intermission list.
#include "engine/core/Vector.h"

#include <cstdint>
#include <vector>

class Device;

struct LineVertex {
    float x, y, z;
    std::uint32_t colour;
    float u0, v0, u1, v1;
};
static_assert(sizeof(LineVertex) == 32);

inline LineVertex LineEnd(const Vector3& point, std::uint32_t colour)
{
    return {point.x, point.y, point.z, colour, 0.0f, 0.0f, 0.0f, 0.0f};
}

// Adds a standing marker at the point: a post the given height up from it, crossed at its top by
// two level lines of the given half width, so that a point on or under the ground shows from
// any side.
void AddWorldMarker(std::vector<LineVertex>& lines, const Vector3& point, float height, float halfWidth,
                    std::uint32_t colour);

// Draws the vertices as a list of separate lines (PrimLineList) or one joined strip
// (PrimLineStrip), unlit and without fog, in world space.
void DrawWorldLines(Device& device, const std::vector<LineVertex>& vertices, int primitiveType);

// Draws one line between two screen pixels, untextured, in the colour given.
void DrawScreenLine(Device& device, float x1, float y1, float x2, float y2, std::uint32_t colour);
