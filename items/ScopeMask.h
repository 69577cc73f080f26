#pragma once

#include <cstdint>
#include <vector>

class Device;

// The black drawn over the scope picture: the whole screen but a circle at its centre, of the
// radius of the shorter half side, so that on any screen shape the player looks through a round
// scope and sees nothing of the level beside it. The shape is the four corners, at half the
// screen's width and height from its centre, fanned to the circle's rim.
class ScopeMask {
public:
    // Points on the rim; a multiple of four, so that the rim meets each axis at a point.
    static constexpr int kRimPoints = 64;

    struct Vertex {
        float x, y, z, rhw; // pixels
        std::uint32_t color;
        float u, v;
    };

    // Builds the shape for a screen of the size: the corners first, then the rim clockwise from
    // the right, and the triangles between them.
    void Build(int width, int height);
    // Draws it without depth writes, fog or the sort queue (each restored); false without a
    // device or a screen.
    bool Draw(Device* device);

    const std::vector<Vertex>& GetVertices() const { return vertices; }
    const std::vector<std::uint16_t>& GetIndices() const { return indices; }

private:
    int builtWidth = 0;
    int builtHeight = 0;
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
};
