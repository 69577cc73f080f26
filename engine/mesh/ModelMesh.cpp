#include "engine/mesh/ModelMesh.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/PositionKey.h"
#include "renderer/Device.h"

namespace {

constexpr float kWeldDistance = 0.001f;
constexpr int kMaxPrimVertices = 65535; // what 16-bit indices reach

struct WeldVertex {
    Vector3 position;
    Vector3 normal;
    std::uint32_t diffuse = 0;
    float uv0[2] = {0, 0};
    float uv1[2] = {0, 0};
};

bool Near(const float a[2], const float b[2])
{
    const float du = a[0] - b[0], dv = a[1] - b[1];
    return du * du + dv * dv < kWeldDistance * kWeldDistance;
}

bool Same(const WeldVertex& a, const WeldVertex& b)
{
    return a.position.DistanceSquared(b.position) < kWeldDistance * kWeldDistance && Near(a.uv0, b.uv0) &&
           Near(a.uv1, b.uv1);
}

// Collects distinct vertices; candidates are looked up in a grid of cells, of which only the
// few the weld distance reaches can hold a match. The earliest matching vertex wins. The grid is
// an open-addressed table of cells, each the head of a chain of its vertices.
//
// Most corners repeat a collected vertex exactly, so a second table keyed on the compared bytes
// answers them first. An exact repeat of collected vertex i is the earliest match: any earlier
// vertex near it would have been near vertex i too, and i would not have been collected.
class Welder {
public:
    // Room for this many vertices without growing.
    explicit Welder(std::size_t expected)
    {
        vertices.reserve(expected);
        next.reserve(expected);
        std::size_t size = 64;
        while (size < expected * 2)
            size *= 2;
        slots.resize(size);
        exact.assign(size, -1);
    }

    int Add(const WeldVertex& v)
    {
        const bool finite = std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z);
        if (finite) {
            std::size_t free = 0;
            for (std::size_t i = HashOf(v) & (exact.size() - 1);; i = (i + 1) & (exact.size() - 1)) {
                const int index = exact[i];
                if (index < 0) {
                    free = i;
                    break;
                }
                const WeldVertex& other = vertices[std::size_t(index)];
                if (SameBits(other, v) && Same(other, v))
                    return index;
            }
            // The cells the weld distance (and a margin for rounding) reaches around the vertex:
            // one a side mostly, two where the vertex sits near a cell's edge.
            const Cell low = CellOf(v.position, -kReach), high = CellOf(v.position, kReach);
            int best = -1;
            for (std::int32_t x = low.x; x <= high.x; ++x)
                for (std::int32_t y = low.y; y <= high.y; ++y)
                    for (std::int32_t z = low.z; z <= high.z; ++z) {
                        const Slot* slot = Find(Cell{x, y, z});
                        if (!slot)
                            continue;
                        for (int index = slot->head; index >= 0; index = next[std::size_t(index)])
                            if ((best < 0 || index < best) && Same(vertices[std::size_t(index)], v))
                                best = index;
                    }
            if (best >= 0)
                return best;
            Insert(CellOf(v.position, 0.0), int(vertices.size()));
            exact[free] = int(vertices.size());
            if (++exactUsed * 2 > exact.size())
                GrowExact();
        } else {
            next.push_back(-1);
        }
        vertices.push_back(v);
        return int(vertices.size()) - 1;
    }

    std::vector<WeldVertex> vertices;

private:
    struct Cell {
        std::int32_t x, y, z;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Slot {
        Cell cell;
        int head = -1; // -1: an empty slot
    };
    static std::size_t Hash(const Cell& c)
    {
        std::size_t h = std::size_t(std::uint32_t(c.x));
        h = h * 0x9E3779B97F4A7C15ull + std::size_t(std::uint32_t(c.y));
        h = h * 0x9E3779B97F4A7C15ull + std::size_t(std::uint32_t(c.z));
        // Neighbouring cells must not land in neighbouring slots: mix every bit into the low ones.
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        return h ^ (h >> 31);
    }
    // Cells sixteen weld distances wide: a vertex's matches lie in the cells of its coordinates
    // moved by at most one weld distance, and a sixteenth more covers the rounding of Same. Cells
    // this wide mostly leave that reach inside one cell, so a new vertex looks in one or two cells
    // instead of eight or more; a model's vertices are rarely that close, so the chains stay
    // short. Far coordinates share the outermost cells, which keeps the lookups a superset of the
    // matches.
    static constexpr double kCellsPerUnit = 1.0 / (16.0 * double(kWeldDistance));
    static constexpr double kReach = double(kWeldDistance) * (1.0 + 1.0 / 16.0);
    // The floor of the clamped value, by truncation and a step down for negative fractions
    // (exact: the value is far inside the range where doubles hold every integer); std::floor is
    // a library call on the baseline instruction set.
    static std::int32_t CellCoordinate(float v, double offset)
    {
        const double c = std::clamp((double(v) + offset) * kCellsPerUnit, -1e9, 1e9);
        const auto truncated = std::int32_t(c);
        return double(truncated) > c ? truncated - 1 : truncated;
    }
    // The cell of the point moved by offset along each axis.
    static Cell CellOf(const Vector3& p, double offset)
    {
        return {CellCoordinate(p.x, offset), CellCoordinate(p.y, offset), CellCoordinate(p.z, offset)};
    }

    const Slot* Find(const Cell& cell) const
    {
        if (slots.empty())
            return nullptr;
        for (std::size_t i = Hash(cell) & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i].head < 0)
                return nullptr;
            if (slots[i].cell == cell)
                return &slots[i];
        }
    }
    void Insert(const Cell& cell, int index)
    {
        if ((used + 1) * 2 > slots.size()) {
            std::vector<Slot> old(std::max<std::size_t>(64, slots.size() * 2));
            old.swap(slots);
            for (const Slot& slot : old)
                if (slot.head >= 0)
                    *Place(slot.cell) = slot;
        }
        Slot* slot = Place(cell);
        if (slot->head < 0) {
            slot->cell = cell;
            ++used;
        }
        next.push_back(slot->head);
        slot->head = index;
    }
    // The slot holding the cell, or the empty one where it goes.
    Slot* Place(const Cell& cell)
    {
        for (std::size_t i = Hash(cell) & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1))
            if (slots[i].head < 0 || slots[i].cell == cell)
                return &slots[i];
    }

    // The bits of the fields Same compares: position, uv set 0, uv set 1. They are taken field
    // by field into registers: a vertex just built is still in flight to memory, and wider loads
    // spanning its fields would wait for it.
    static std::array<std::uint32_t, 7> Bits(const WeldVertex& v)
    {
        return {std::bit_cast<std::uint32_t>(v.position.x), std::bit_cast<std::uint32_t>(v.position.y),
                std::bit_cast<std::uint32_t>(v.position.z), std::bit_cast<std::uint32_t>(v.uv0[0]),
                std::bit_cast<std::uint32_t>(v.uv0[1]), std::bit_cast<std::uint32_t>(v.uv1[0]),
                std::bit_cast<std::uint32_t>(v.uv1[1])};
    }
    static bool SameBits(const WeldVertex& a, const WeldVertex& b)
    {
        const auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
        return same(a.position.x, b.position.x) && same(a.position.y, b.position.y) &&
               same(a.position.z, b.position.z) && same(a.uv0[0], b.uv0[0]) && same(a.uv0[1], b.uv0[1]) &&
               same(a.uv1[0], b.uv1[0]) && same(a.uv1[1], b.uv1[1]);
    }
    // Four independent products folded together: a float's low mantissa bits are mostly zero,
    // so the high halves are folded down and mixed once more before the low bits pick a slot.
    static std::size_t HashOf(const WeldVertex& v)
    {
        const std::array<std::uint32_t, 7> b = Bits(v);
        const auto pair = [](std::uint32_t low, std::uint32_t high) { return std::uint64_t(low) | std::uint64_t(high) << 32; };
        std::uint64_t h = pair(b[0], b[1]) * 0x9E3779B97F4A7C15ull ^ pair(b[2], b[3]) * 0xC2B2AE3D27D4EB4Full ^
                          pair(b[4], b[5]) * 0x165667B19E3779F9ull ^ std::uint64_t(b[6]) * 0xD6E8FEB86659FD93ull;
        h = (h ^ (h >> 32)) * 0xBF58476D1CE4E5B9ull;
        return std::size_t(h ^ (h >> 29));
    }
    void GrowExact()
    {
        std::vector<int> old(exact.size() * 2, -1);
        old.swap(exact);
        for (const int index : old)
            if (index >= 0) {
                std::size_t i = HashOf(vertices[std::size_t(index)]) & (exact.size() - 1);
                while (exact[i] >= 0)
                    i = (i + 1) & (exact.size() - 1);
                exact[i] = index;
            }
    }

    std::vector<Slot> slots; // a power of two long, at most half full
    std::size_t used = 0;
    std::vector<int> next; // per vertex: the vertex before it in its cell, or -1
    std::vector<int> exact; // collected finite vertices by their compared bits; a power of two long, at most half full
    std::size_t exactUsed = 0;
};

// Where a prim's vertex fields lie, checked once per prim: MeshVertices' element access checks
// each field of each corner again. An absent field reads as zero, as there.
class FieldOffsets {
public:
    explicit FieldOffsets(const MeshVertices& vertices)
    {
        const VertexLayout& layout = vertices.Layout();
        const auto offset = [&](int element, int size) {
            const int at = layout.offsets[element];
            return at >= 0 && at + size <= layout.vertexSize ? at : -1;
        };
        position = offset(VertexLayout::Position, 12);
        normal = offset(VertexLayout::Normal, 12);
        diffuse = offset(VertexLayout::Diffuse, 4);
        uv0 = offset(VertexLayout::TexCoord0, 8);
        uv1 = offset(VertexLayout::TexCoord0 + 1, 8);
    }

    // The vertex at a corner inside the array (TriangleCorners gives no other).
    WeldVertex Read(const MeshVertices& vertices, int corner) const
    {
        const std::uint8_t* at = vertices.Data() + std::size_t(corner) * std::size_t(vertices.Stride());
        WeldVertex v;
        if (position >= 0)
            std::memcpy(&v.position, at + position, 12);
        if (uv0 >= 0)
            std::memcpy(v.uv0, at + uv0, 8);
        if (uv1 >= 0)
            std::memcpy(v.uv1, at + uv1, 8);
        if (normal >= 0)
            std::memcpy(&v.normal, at + normal, 12);
        if (diffuse >= 0)
            std::memcpy(&v.diffuse, at + diffuse, 4);
        return v;
    }

private:
    int position, normal, diffuse, uv0, uv1;
};

} // namespace

ModelMesh::ModelMesh(const qMesh& source)
{
    device = source.device;
    RequireDevice("ModelMesh");

    // Prims group by material in the order the materials first appear; prims without one form a
    // group of their own.
    std::vector<Material*> groups = source.GetMaterials();
    if (std::any_of(source.prims.begin(), source.prims.end(), [](D3DPrim* p) { return p && !p->material; }))
        groups.push_back(nullptr);

    VertexLayout layout;
    layout.InitLitTextured();
    for (Material* group : groups) {
        std::size_t corners = 0;
        for (D3DPrim* from : source.prims)
            if (from && from->material == group)
                corners += std::size_t(std::max(from->GetIndexCount(true), from->GetVertexCount(true)));
        Welder welder(corners);
        std::vector<std::uint16_t> indices;
        indices.reserve(corners);
        for (D3DPrim* from : source.prims) {
            if (!from || from->material != group)
                continue;
            MeshVertices vertices(from, false);
            MeshIndices sourceIndices(from, false);
            const FieldOffsets fields(vertices);
            const auto add = [&](int corner) {
                const int index = welder.Add(fields.Read(vertices, corner));
                if (index >= kMaxPrimVertices)
                    throw q3DError("Can't create prim: material %s needs more than %d vertices",
                                   group ? group->name : "(none)", kMaxPrimVertices);
                indices.push_back(std::uint16_t(index));
            };
            // A model file's prims are loose triangles: their corners are the vertices in order,
            // with no list to make.
            if (from->primitiveType == PrimTriangleList && sourceIndices.Count() == 0) {
                for (int corner = 0; corner < vertices.Count() / 3 * 3; ++corner)
                    add(corner);
            } else {
                for (int corner : TriangleCorners(from, vertices, sourceIndices))
                    add(corner);
            }
        }
        if (indices.empty())
            continue;

        D3DPrim* prim = nullptr;
        device->CreatePrim(&prim);
        const int vertexCount = int(welder.vertices.size());
        // Every byte of the vertices and indices is written below.
        if (!prim || prim->Create(PrimTriangleList, vertexCount, int(indices.size()), &layout, PrimUncleared) != 0) {
            const std::string reason = prim && prim->GetLastError() ? prim->GetLastError() : "out of memory";
            if (prim)
                prim->Release();
            throw q3DError("Can't create prim: %s", reason.c_str());
        }
        prims.push_back(prim);
        if (group) {
            prim->material = new Material();
            prim->material->Copy(*group);
        }
        {
            // The prim was made in the lit-textured layout: its vertices are written whole.
            MeshVertices target(prim, true);
            if (target.Count() != vertexCount || target.Stride() != int(sizeof(LitVertex)))
                throw q3DError("Can't create prim: its vertices are not in the lit-textured layout");
            for (int i = 0; i < vertexCount; ++i) {
                const WeldVertex& v = welder.vertices[std::size_t(i)];
                LitVertex out;
                std::memcpy(out.position, &v.position, 12);
                std::memcpy(out.normal, &v.normal, 12);
                out.color = v.diffuse;
                std::memcpy(out.uv0, v.uv0, 8);
                std::memcpy(out.uv1, v.uv1, 8);
                std::memcpy(target.Data() + std::size_t(i) * sizeof(LitVertex), &out, sizeof out);
            }
        }
        std::copy(indices.begin(), indices.end(), prim->GetIndices(true, true));
        prim->Nop6();
    }
    radius = source.radius;
    bounds = source.bounds;
    welded = 1;
}

ModelMesh::ModelMesh(const qMesh& source, bool)
{
    device = source.device;
    qMesh::CopyFrom(source);
}

ModelMesh::~ModelMesh() = default;

void ModelMesh::ComputeNormals()
{
    struct PrimTriangles {
        D3DPrim* prim;
        std::vector<int> corners;
        std::vector<Vector3> faces; // each triangle's normal: the positions do not move here
        std::vector<std::size_t> sumOf; // each vertex's entry among the position sums
    };
    std::vector<PrimTriangles> all;
    std::size_t vertexTotal = 0;
    for (D3DPrim* prim : prims)
        vertexTotal += std::size_t(std::max(prim->GetVertexCount(true), 0));
    // Sized for every vertex, so entry numbers stay put: each vertex's position is looked up once
    // rather than once per corner (welded vertices serve several corners each). A vertex no
    // triangle uses keeps the zero sum it was placed with, which is what a missed lookup gave.
    PositionSums sums(vertexTotal);
    std::vector<Vector3> positions;
    for (D3DPrim* prim : prims) {
        MeshVertices vertices(prim, false);
        MeshIndices indices(prim, false);
        PrimTriangles entry{prim, TriangleCorners(prim, vertices, indices), {}, {}};
        positions.resize(std::size_t(vertices.Count()));
        entry.sumOf.resize(positions.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            positions[i] = vertices.Position(int(i));
            entry.sumOf[i] = sums.EntryOf(positions[i]);
        }
        entry.faces.reserve(entry.corners.size() / 3);
        for (std::size_t t = 0; t + 2 < entry.corners.size(); t += 3) {
            const auto a = std::size_t(entry.corners[t]), b = std::size_t(entry.corners[t + 1]),
                       c = std::size_t(entry.corners[t + 2]);
            const Vector3 n = TriangleNormal(positions[a], positions[b], positions[c]);
            entry.faces.push_back(n);
            sums.AddAt(entry.sumOf[a], n);
            sums.AddAt(entry.sumOf[b], n);
            sums.AddAt(entry.sumOf[c], n);
        }
        all.push_back(std::move(entry));
    }
    // Each prim's normals are worked out in a local array and written once.
    std::vector<Vector3> normals;
    for (const PrimTriangles& entry : all) {
        normals.resize(entry.sumOf.size());
        for (std::size_t i = 0; i < normals.size(); ++i)
            normals[i] = sums.SumAt(entry.sumOf[i]);
        // A corner whose smoothed normal vanished or turned away from its own face takes the face's.
        for (std::size_t t = 0; t + 2 < entry.corners.size(); t += 3) {
            const Vector3& n = entry.faces[t / 3];
            for (std::size_t c = 0; c < 3; ++c)
                if (Vector3& corner = normals[std::size_t(entry.corners[t + c])]; corner.LengthSquared() < 0.0001f)
                    corner = n;
            for (std::size_t c = 0; c < 3; ++c)
                if (Vector3& corner = normals[std::size_t(entry.corners[t + c])]; corner.Dot(n) < 0.0f)
                    corner = n;
        }
        MeshVertices vertices(entry.prim, true);
        for (int i = 0; i < vertices.Count() && std::size_t(i) < normals.size(); ++i)
            vertices.SetNormal(i, normals[std::size_t(i)].Normalize());
    }
}
