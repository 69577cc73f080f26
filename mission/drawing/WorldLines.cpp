/*
 * Builds and draws line geometry in plain colours. AddWorldMarker appends world-space vertex
 * pairs. DrawWorldLines draws such vertices unlit under an identity world transform, with fog off
 * for the draw and its previous state restored afterwards. DrawScreenLine draws a single line
 * given directly in screen pixels.
 */
#include "mission/drawing/WorldLines.h"

#include "engine/core/Matrix.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"

void AddWorldMarker(std::vector<LineVertex>& lines, const Vector3& point, float height, float halfWidth,
                    std::uint32_t colour)
{
    const Vector3 top = point + Vector3(0.0f, height, 0.0f);
    const Vector3 across[] = {Vector3(halfWidth, 0.0f, 0.0f), Vector3(0.0f, 0.0f, halfWidth)};
    // Six vertices in pairs, making three separate lines under PrimLineList: the post, then bars
    // along x and along z across its top.
    lines.push_back(LineEnd(point, colour));
    lines.push_back(LineEnd(top, colour));
    for (const Vector3& half : across) {
        lines.push_back(LineEnd(top - half, colour));
        lines.push_back(LineEnd(top + half, colour));
    }
}

void DrawWorldLines(Device& device, const std::vector<LineVertex>& vertices, int primitiveType)
{
    const int vertexCount = int(vertices.size());
    // A strip of n vertices makes n-1 lines and a list n/2, so an empty vector or a single vertex
    // draws nothing.
    const int lineCount = primitiveType == PrimLineStrip ? vertexCount - 1 : vertexCount / 2;
    if (lineCount < 1)
        return;
    // One material for every call, as the device may know it by its address.
    static Material unlit;
    // Set on every call because the static material lives across calls.
    unlit.lightingMode = 0;
    VertexLayout layout;
    layout.InitColoredTextured2();
    const Matrix4 identity;
    // The vertices are already in world coordinates, so no transform is applied to them.
    device.SetWorldTransform(&identity);
    // Plain colours at any distance: the fog stays off for them.
    const bool fog = device.GetFogEnable();
    device.SetFogEnable(false);
    device.DrawUserPrimitives(primitiveType, vertices.data(), vertexCount, &layout, nullptr, 0, &unlit);
    device.SetFogEnable(fog);
}

void DrawScreenLine(Device& device, float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    struct ScreenVertex {
        // An rhw of 1 with pixel x and y marks the vertices as already transformed to the screen.
        float x, y, z, rhw;
        std::uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(ScreenVertex) == 28);
    const ScreenVertex line[2] = {{x1, y1, 0.0f, 1.0f, colour, 0.0f, 0.0f}, {x2, y2, 0.0f, 1.0f, colour, 0.0f, 0.0f}};
    VertexLayout layout;
    layout.InitScreenTextured();
    device.DrawUserPrimitives(PrimLineList, line, 2, &layout, nullptr, 0, nullptr);
}
