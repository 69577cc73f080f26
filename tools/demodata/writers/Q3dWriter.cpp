/*
 * Serialises lists of Q3dObject into a flat binary model and builds simple shapes into objects.
 * WriteQ3dModel writes a leading 1.1 float and the object count. For each object it then writes
 * the name, raw property bytes, placement, materials and triangles, each triangle as three full
 * vertex records plus a material index. WriteLitQ3dModel first moves each triangle's vertex RGB
 * onto tinted copies of its material, then calls WriteQ3dModel. AddQ3dBox and AddQ3dCylinder
 * append triangles to an object that the caller later writes.
 */
#include "tools/demodata/writers/Q3dWriter.h"

#include "tools/demodata/writers/LittleEndian.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace {

// A fixed 256-byte string field, cut to 255 characters and zero-filled.
void PutString(std::vector<std::uint8_t>& out, const std::string& text)
{
    // Keeps room for a terminating zero: a 300-character name writes 255 bytes and 1 zero, and a
    // 3-character name writes 3 bytes and 253 zeros.
    const std::size_t length = text.size() < 255 ? text.size() : 255;
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
    out.insert(out.end(), 256 - length, 0);
}

// Each vertex record holds the position floats, the colour, both UV pairs, and a zero word.
void PutVertex(std::vector<std::uint8_t>& out, const Q3dVertex& v)
{
    for (float p : v.position)
        PutF32(out, p);
    PutU32(out, v.color);
    PutF32(out, v.uv0[0]);
    PutF32(out, v.uv0[1]);
    PutF32(out, v.uv1[0]);
    PutF32(out, v.uv1[1]);
    PutU32(out, 0); // reserved
}

// Both UV sets get the same coordinates.
Q3dVertex Vertex(float x, float y, float z, float u, float v, std::uint32_t color)
{
    Q3dVertex vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    vertex.color = color;
    vertex.uv0[0] = vertex.uv1[0] = u;
    vertex.uv0[1] = vertex.uv1[1] = v;
    return vertex;
}

// Splits quad a b c d into triangles a b c and a c d, which keeps the quad's winding.
void AddQuad(Q3dObject& object, const Q3dVertex& a, const Q3dVertex& b, const Q3dVertex& c, const Q3dVertex& d,
             std::uint32_t material)
{
    object.triangles.push_back(Q3dTriangle{{a, b, c}, material});
    object.triangles.push_back(Q3dTriangle{{a, c, d}, material});
}

} // namespace

std::vector<std::uint8_t> WriteQ3dModel(const std::vector<Q3dObject>& objects)
{
    std::vector<std::uint8_t> out;
    PutF32(out, 1.1f);
    PutU32(out, std::uint32_t(objects.size()));
    for (const Q3dObject& object : objects) {
        PutString(out, object.name);
        // Properties are written as a byte count followed by the bytes unchanged.
        PutU32(out, std::uint32_t(object.properties.size()));
        out.insert(out.end(), object.properties.begin(), object.properties.end());
        for (float r : object.rotation)
            PutF32(out, r);
        for (float p : object.position)
            PutF32(out, p);
        for (float s : object.scale)
            PutF32(out, s);
        PutU32(out, std::uint32_t(object.materials.size()));
        for (const Q3dMaterial& m : object.materials) {
            PutString(out, m.name);
            PutString(out, m.texture0);
            PutString(out, m.texture1);
            PutU32(out, m.color);
            PutU32(out, m.lighting);
            PutU32(out, m.flags);
            PutU32(out, m.srcBlend);
            PutU32(out, m.destBlend);
            PutU32(out, m.stage1Op);
        }
        PutU32(out, std::uint32_t(object.triangles.size()));
        for (const Q3dTriangle& t : object.triangles) {
            for (const Q3dVertex& v : t.vertices)
                PutVertex(out, v);
            PutU32(out, t.material);
        }
    }
    return out;
}

std::vector<std::uint8_t> WriteLitQ3dModel(std::vector<Q3dObject> objects)
{
    for (Q3dObject& object : objects) {
        // given is fixed before any copies are appended, so this loop never tints a copy again and
        // skips out-of-range material indices.
        const std::size_t given = object.materials.size();
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> tinted; // (material, tint) -> copy
        for (Q3dTriangle& triangle : object.triangles) {
            if (triangle.material >= given || object.materials[triangle.material].glows)
                continue;
            // The triangle's colour: the mean of its corners' (a shape's corners share one).
            std::uint32_t tint = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                std::uint32_t sum = 0;
                for (const Q3dVertex& v : triangle.vertices)
                    sum += (v.color >> shift) & 0xFFu;
                // Rounded mean per channel: corner values 10, 11 and 11 sum to 32, and (32 + 1) /
                // 3 gives 11.
                tint |= (sum + 1) / 3 << shift;
            }
            // The RGB bytes are cleared on every triangle that gets this far, white ones included,
            // and only the top byte is kept.
            for (Q3dVertex& v : triangle.vertices)
                v.color &= 0xFF000000u;
            // A white tint would leave the material unchanged, so the triangle keeps its material.
            if (tint == 0x00FFFFFFu)
                continue;
            // Triangles with the same material and tint share one copy, so a shape of one colour
            // adds a single material.
            const auto key = std::make_pair(triangle.material, tint);
            auto found = tinted.find(key);
            if (found == tinted.end()) {
                Q3dMaterial copy = object.materials[triangle.material];
                std::uint32_t colour = copy.color & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    colour |= (((copy.color >> shift) & 0xFFu) * ((tint >> shift) & 0xFFu) + 127) / 255 << shift;
                copy.color = colour;
                object.materials.push_back(copy);
                found = tinted.emplace(key, std::uint32_t(object.materials.size() - 1)).first;
            }
            triangle.material = found->second;
        }
    }
    return WriteQ3dModel(objects);
}

void AddQ3dBox(Q3dObject& object, float hx, float hy, float hz, std::uint32_t material, std::uint32_t color)
{
    // Each face maps the full texture from (0,0) to (1,1), and all 12 triangles share one colour
    // and material.
    auto v = [&](float x, float y, float z, float u, float w) { return Vertex(x, y, z, u, w, color); };
    // Each face: corners listed clockwise as seen from outside (left-handed, +z forward).
    AddQuad(object, v(-hx, hy, -hz, 0, 0), v(hx, hy, -hz, 1, 0), v(hx, -hy, -hz, 1, 1), v(-hx, -hy, -hz, 0, 1), material); // -z
    AddQuad(object, v(hx, hy, hz, 0, 0), v(-hx, hy, hz, 1, 0), v(-hx, -hy, hz, 1, 1), v(hx, -hy, hz, 0, 1), material);     // +z
    AddQuad(object, v(-hx, hy, hz, 0, 0), v(-hx, hy, -hz, 1, 0), v(-hx, -hy, -hz, 1, 1), v(-hx, -hy, hz, 0, 1), material); // -x
    AddQuad(object, v(hx, hy, -hz, 0, 0), v(hx, hy, hz, 1, 0), v(hx, -hy, hz, 1, 1), v(hx, -hy, -hz, 0, 1), material);     // +x
    AddQuad(object, v(-hx, hy, hz, 0, 0), v(hx, hy, hz, 1, 0), v(hx, hy, -hz, 1, 1), v(-hx, hy, -hz, 0, 1), material);     // +y
    AddQuad(object, v(-hx, -hy, -hz, 0, 0), v(hx, -hy, -hz, 1, 0), v(hx, -hy, hz, 1, 1), v(-hx, -hy, hz, 0, 1), material); // -y
}

void AddQ3dCylinder(Q3dObject& object, float bottomRadius, float topRadius, float height, int sides,
                    std::uint32_t material, std::uint32_t color)
{
    // Divides the circle into `sides` equal steps around y. Each step adds a side quad as two
    // triangles plus one triangle for each cap, so 8 sides give 32 triangles.
    const float step = 6.2831853f / float(sides);
    for (int i = 0; i < sides; ++i) {
        const float a0 = step * float(i), a1 = step * float(i + 1);
        const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        // Bottom vertices take v = 1 and top ones v = 0, while u runs from 0 to 1 around, so the
        // seam uses u = 0 and u = 1.
        const Q3dVertex b0 = Vertex(bottomRadius * std::cos(a0), 0, bottomRadius * std::sin(a0), u0, 1, color);
        const Q3dVertex b1 = Vertex(bottomRadius * std::cos(a1), 0, bottomRadius * std::sin(a1), u1, 1, color);
        const Q3dVertex t0 = Vertex(topRadius * std::cos(a0), height, topRadius * std::sin(a0), u0, 0, color);
        const Q3dVertex t1 = Vertex(topRadius * std::cos(a1), height, topRadius * std::sin(a1), u1, 0, color);
        object.triangles.push_back(Q3dTriangle{{b0, t0, t1}, material});
        // With topRadius 0 the top corners meet at the apex, so the side is one triangle b0, apex,
        // b1 and there is no top cap; 8 sides then give 16 triangles.
        if (topRadius > 0.0f)
            object.triangles.push_back(Q3dTriangle{{b0, t1, b1}, material});
        else
            object.triangles.back().vertices[2] = b1;
        // Caps: the bottom seen from below, the top from above.
        const Q3dVertex bottomCentre = Vertex(0, 0, 0, 0.5f, 0.5f, color);
        object.triangles.push_back(Q3dTriangle{{bottomCentre, b0, b1}, material});
        if (topRadius > 0.0f) {
            const Q3dVertex topCentre = Vertex(0, height, 0, 0.5f, 0.5f, color);
            object.triangles.push_back(Q3dTriangle{{topCentre, t1, t0}, material});
        }
    }
}
