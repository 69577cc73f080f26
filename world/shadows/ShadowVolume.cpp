/*
 * Turns a mesh into a shadow volume cast along a light vector. ShadowMesh::FromMesh copies each
 * prim's positions, normals and triangle corners. ShadowEdges::Build welds nearly equal positions
 * of the opaque prims and pairs the triangles that share a welded edge; edges left with one
 * triangle are reported as open. ShadowVolume::Build then takes the sign of each triangle's normal
 * against the light, extrudes a quad from every edge whose two triangles have opposite signs, and
 * adds cap triangles from those with a negative sign. Build and ShadowVolume::Build number
 * triangles the same way, running over all prims in order, so a face's triangle number indexes
 * facing directly.
 */
#include "world/shadows/ShadowVolume.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/material/Material.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"

namespace {

// Both the welding distance and the grid's cell size: points whose squared distance is below
// 0.0001 merge.
constexpr float kWeld = 0.01f;

// Gives every vertex of the opaque prims the id of the first earlier vertex within 0.01 of it.
class Welder {
public:
    // The point is floored into a cell of size kWeld; since the weld distance equals the cell
    // size, any match lies in one of the 27 cells around it, which are all searched. For example x
    // = 0.025 lies in cell 2, and a point at 0.018 in cell 1 is found. The first match in search
    // order is returned; only points that matched nothing are stored, so merged points never widen
    // a cell.
    int Add(const Vector3& p)
    {
        // floor sends negative values to the lower cell (-0.005 gives -1), and llround turns that
        // whole value into an integer.
        const long long cx = std::llround(std::floor(p.x / kWeld)), cy = std::llround(std::floor(p.y / kWeld)),
                        cz = std::llround(std::floor(p.z / kWeld));
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    // Keys are hashes and distinct cells can collide, so the distance test below
                    // is what decides a match.
                    auto range = cells.equal_range(Key(cx + dx, cy + dy, cz + dz));
                    for (auto it = range.first; it != range.second; ++it)
                        if (points[std::size_t(it->second)].DistanceSquared(p) < kWeld * kWeld)
                            return it->second;
                }
        // Ids are dense, in order of insertion, and index points.
        const int id = int(points.size());
        points.push_back(p);
        cells.emplace(Key(cx, cy, cz), id);
        return id;
    }

private:
    // Mixes the three cell coordinates into one 64-bit key; negative coordinates wrap through the
    // unsigned conversion. Collisions only add candidates that Add then rejects.
    static std::uint64_t Key(long long x, long long y, long long z)
    {
        return (std::uint64_t(x) * 73856093u) ^ (std::uint64_t(y) * 19349663u) ^ (std::uint64_t(z) * 83492791u);
    }
    std::vector<Vector3> points;
    // Hashed cell to the ids of the stored points in it.
    std::unordered_multimap<std::uint64_t, int> cells;
};

// The corners of a prim's triangles, three each: a list as it stands, a strip with every second
// triangle turned back to the winding of the first, a fan about its first corner. The degenerate
// triangles that join the pieces of a strip bound nothing and are left out.
std::vector<int> ShadowTriangleCorners(D3DPrim* prim, const MeshVertices& vertices, const MeshIndices& indices)
{
    // Lists keep their given corners; any type other than list, strip or fan gives no triangles.
    if (prim->primitiveType == PrimTriangleList)
        return TriangleCorners(prim, vertices, indices);
    std::vector<int> corners;
    const bool strip = prim->primitiveType == PrimTriangleStrip;
    if (!strip && prim->primitiveType != PrimTriangleFan)
        return corners;
    // Drawn vertices come from the indices when there are any, else from the vertices in order.
    const int count = indices.Count() > 0 ? indices.Count() : vertices.Count();
    const auto at = [&](int i) { return indices.Count() > 0 ? indices[i] : i; };
    for (int t = 0; t + 2 < count; ++t) {
        // Strip triangle t takes t, t+1, t+2; a fan takes 0, t+1, t+2. Odd strip triangles swap
        // the first two, so t = 1 gives (2, 1, 3).
        int corner[3] = {strip ? at(t) : at(0), at(t + 1), at(t + 2)};
        if (strip && t % 2 == 1)
            std::swap(corner[0], corner[1]);
        // Degeneracy is judged by index, and an index outside the vertex range also drops the
        // triangle.
        bool valid = corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2];
        for (const int c : corner)
            valid = valid && c >= 0 && c < vertices.Count();
        if (valid)
            corners.insert(corners.end(), corner, corner + 3);
    }
    return corners;
}

// Writes at vertexCount and advances it; the caller must have sized vertices beforehand.
void PutVertex(ShadowVolume& volume, const Vector3& p, std::uint32_t colour)
{
    ShadowVolumeVertex& v = volume.vertices[std::size_t(volume.vertexCount++)];
    v = ShadowVolumeVertex{{p.x, p.y, p.z}, {0, 0, 0}, colour, {0, 0, 0, 0}};
}

} // namespace

ShadowMesh ShadowMesh::FromMesh(qMesh* mesh)
{
    ShadowMesh out;
    if (!mesh)
        return out;
    for (D3DPrim* prim : mesh->prims) {
        // A slot is added even for a null prim, so out.prims stays indexed like mesh->prims; that
        // slot keeps no triangles.
        Prim& copy = out.prims.emplace_back();
        if (!prim)
            continue;
        // A prim without a material counts as opaque; otherwise only blend ONE, ZERO does.
        copy.opaque = !prim->material ||
                      (prim->material->srcBlend == BlendOne && prim->material->destBlend == BlendZero);
        // Only list prims give cap triangles in ShadowVolume::Build.
        copy.triangleList = prim->primitiveType == PrimTriangleList;
        const MeshVertices vertices(prim, false);
        const MeshIndices indices(prim, false);
        for (int i = 0; i < vertices.Count(); ++i) {
            copy.positions.push_back(vertices.Position(i));
            copy.normals.push_back(vertices.Normal(i));
        }
        copy.corners = ShadowTriangleCorners(prim, vertices, indices);
        out.vertexCount += int(copy.positions.size());
        // indexCount totals the corners of all prims and bounds the cap vertices.
        out.indexCount += int(copy.corners.size());
    }
    return out;
}

// The unnormalised cross product of two sides; its sign follows the winding, which is all
// ShadowVolume::Build uses of it.
Vector3 ShadowMesh::FaceNormal(int prim, const int corners[3]) const
{
    const std::vector<Vector3>& p = prims[std::size_t(prim)].positions;
    const Vector3& a = p[std::size_t(corners[0])];
    return Cross(p[std::size_t(corners[1])] - a, p[std::size_t(corners[2])] - a);
}

// Returns true when some edge has only one triangle, i.e. the opaque surface is not closed.
bool ShadowEdges::Build(const ShadowMesh& mesh, std::vector<ShadowEdge>& edges, std::vector<ShadowEdge>& open)
{
    edges.clear();
    open.clear();
    Welder welder;
    // Non-opaque prims get no ids and are skipped below, so they add no edges.
    std::vector<std::vector<int>> ids(mesh.prims.size());
    for (std::size_t p = 0; p < mesh.prims.size(); ++p)
        if (mesh.prims[p].opaque)
            for (const Vector3& position : mesh.prims[p].positions)
                ids[p].push_back(welder.Add(position));
    std::unordered_map<std::uint64_t, int> listed; // welded (low id, high id) -> edge
    int firstTriangle = 0;
    for (std::size_t p = 0; p < mesh.prims.size(); ++p) {
        const std::vector<int>& corners = mesh.prims[p].corners;
        // The running triangle number counts skipped prims too, matching the numbering of facing.
        const int primFirstTriangle = firstTriangle;
        firstTriangle += int(corners.size() / 3);
        if (ids[p].empty())
            continue;
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
            const ShadowFace face{int(p), {corners[t], corners[t + 1], corners[t + 2]}, primFirstTriangle + int(t / 3)};
            for (int e = 0; e < 3; ++e) {
                const int a = face.corners[e], b = face.corners[(e + 1) % 3];
                // a and b are the prim's own corner indices; ids turns them into welded ids.
                const int wa = ids[p][std::size_t(a)], wb = ids[p][std::size_t(b)];
                if (wa == wb)
                    continue; // a degenerate edge bounds nothing
                // The lower id goes in the high half, so a-to-b and b-to-a give the same key.
                const std::uint64_t key = std::uint64_t(std::uint32_t(std::min(wa, wb))) << 32 |
                                          std::uint32_t(std::max(wa, wb));
                const auto [it, added] = listed.emplace(key, int(edges.size()));
                if (added) {
                    ShadowEdge edge;
                    // The edge keeps the first face's local corners in that face's winding;
                    // ShadowVolume::Build reads them from edge.first.prim's positions.
                    edge.a = a, edge.b = b;
                    edge.first = face;
                    edges.push_back(edge);
                } else if (ShadowEdge& edge = edges[std::size_t(it->second)]; edge.second.prim < 0) {
                    edge.second = face;
                }
            }
        }
    }
    for (const ShadowEdge& edge : edges)
        if (edge.second.prim < 0)
            open.push_back(edge);
    return !open.empty();
}

// Linear search for an edge whose ends lie within the weld distance of a and b, in either order.
bool ShadowEdges::Contains(const ShadowMesh& mesh, const std::vector<ShadowEdge>& edges, const Vector3& a,
                           const Vector3& b)
{
    for (const ShadowEdge& edge : edges) {
        const std::vector<Vector3>& p = mesh.prims[std::size_t(edge.first.prim)].positions;
        const Vector3& ea = p[std::size_t(edge.a)];
        const Vector3& eb = p[std::size_t(edge.b)];
        const float w = kWeld * kWeld;
        if ((ea.DistanceSquared(a) < w && eb.DistanceSquared(b) < w) ||
            (ea.DistanceSquared(b) < w && eb.DistanceSquared(a) < w))
            return true;
    }
    return false;
}

// Only the counts reset; the buffers keep their size for the next Build.
void ShadowVolume::Clear()
{
    vertexCount = sideIndexCount = capIndexCount = sideVertexCount = 0;
}

void ShadowVolume::Build(const ShadowMesh& mesh, const std::vector<ShadowEdge>& edges, float lightX, float lightY,
                         float lightZ, ShadowVolume& volume)
{
    volume.Clear();
    // Caps copy three vertices a triangle, which is more than the mesh has when triangles share them.
    const std::size_t vertexCapacity = std::size_t(mesh.indexCount) + 4 * edges.size();
    if (volume.vertices.size() < vertexCapacity)
        volume.vertices.resize(vertexCapacity);
    // Six side indices per edge, two triangles.
    if (volume.sideIndices.size() < 6 * edges.size())
        volume.sideIndices.resize(6 * edges.size());
    if (volume.capIndices.size() < std::size_t(mesh.indexCount))
        volume.capIndices.resize(std::size_t(mesh.indexCount));
    const Vector3 light(lightX, lightY, lightZ);
    // Extruded points move kExtrusion times the light vector backwards; the light is not
    // normalised, so its length scales the push.
    const Vector3 push = light * -kExtrusion;
    // Each triangle is tested against the light once, though two edges and the cap ask for it.
    volume.facing.clear();
    for (std::size_t p = 0; p < mesh.prims.size(); ++p) {
        const ShadowMesh::Prim& prim = mesh.prims[p];
        for (std::size_t t = 0; t + 2 < prim.corners.size(); t += 3)
            volume.facing.push_back(mesh.FaceNormal(int(p), &prim.corners[t]).Dot(light));
    }
    constexpr std::uint32_t kSideColour = 0x5f000000u, kCapColour = 0xFFFF0000u;
    for (const ShadowEdge& edge : edges) {
        // Open edges get no side quad.
        if (edge.second.prim < 0)
            continue;
        const float dA = volume.facing[std::size_t(edge.first.triangle)];
        const float dB = volume.facing[std::size_t(edge.second.triangle)];
        // Only strictly opposite signs make a side; a zero on either triangle skips the edge.
        if (!((dA > 0.0f && dB < 0.0f) || (dA < 0.0f && dB > 0.0f)))
            continue;
        // The side vertices are indexed with 16 bits.
        if (volume.vertexCount + 4 > 65536)
            break;
        const std::vector<Vector3>& p = mesh.prims[std::size_t(edge.first.prim)].positions;
        // Wound like the cap, so that the quads face into the volume.
        const Vector3& v0 = p[std::size_t(dA > 0.0f ? edge.a : edge.b)];
        const Vector3& v1 = p[std::size_t(dA > 0.0f ? edge.b : edge.a)];
        const int base = volume.vertexCount;
        PutVertex(volume, v0, kSideColour);
        PutVertex(volume, v1, kSideColour);
        PutVertex(volume, v0 + push, kSideColour);
        PutVertex(volume, v1 + push, kSideColour);
        // Triangles (v0, v1, v0') and (v1, v1', v0'), the primes marking the extruded pair.
        for (const int offset : {0, 1, 2, 1, 3, 2})
            volume.sideIndices[std::size_t(volume.sideIndexCount++)] = std::uint16_t(base + offset);
    }
    // Cap vertices start here, and cap indices count from this point, not from zero.
    volume.sideVertexCount = volume.vertexCount;
    std::size_t triangle = 0;
    for (const ShadowMesh::Prim& prim : mesh.prims) {
        const std::size_t primFirstTriangle = triangle;
        triangle += prim.corners.size() / 3;
        // The triangle counter above still advances for non-list prims.
        if (!prim.triangleList)
            continue;
        for (std::size_t t = 0; t + 2 < prim.corners.size(); t += 3) {
            // Cap triangles are those whose normal has a negative dot product with the light.
            if (volume.facing[primFirstTriangle + t / 3] >= 0.0f)
                continue;
            // The cap has its own 16-bit index range; reaching it ends the whole build.
            if (volume.vertexCount - volume.sideVertexCount + 3 > 65536)
                return;
            for (std::size_t k = t; k < t + 3; ++k) {
                // Indices run 0, 1, 2, … relative to sideVertexCount: each cap triangle gets three
                // vertices of its own.
                volume.capIndices[std::size_t(volume.capIndexCount++)] =
                    std::uint16_t(volume.vertexCount - volume.sideVertexCount);
                PutVertex(volume, prim.positions[std::size_t(prim.corners[k])], kCapColour);
            }
        }
    }
}
