/*
 * Holds a static mesh as a vector of renderer prims, each pointing at a material that several
 * prims may share. Prims are filled by Init (null slots the caller fills), CopyFrom or
 * CreateSphere. Release finds each distinct material once through GetMaterials and frees it, then
 * releases the prims. Scale, SetVertexColor and ComputeNormals edit vertices through a
 * MeshVertices view opened for writing, while ComputeBounds and the debug lines open it read-only.
 * IntersectRay and Draw's box use bounds and radius, which ComputeBounds sets, so after Scale or
 * other vertex edits ComputeBounds has to run again before picking.
 */
#include "engine/mesh/qMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/q3DError.h"
#include "engine/mesh/DebugLines.h"
#include "engine/mesh/MeshBounds.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/PositionKey.h"
#include "renderer/Device.h"

// Each texture is destroyed and its slot nulled before the record is deleted. A null material is
// ignored, so a prim's unset material can be passed straight in.
void DestroyMeshMaterial(Material* material)
{
    if (!material)
        return;
    for (D3DBitmap*& texture : material->texture)
        if (texture) {
            texture->Destroy();
            texture = nullptr;
        }
    delete material;
}

qMesh::qMesh(Device* device, int primCount)
{
    Init(device, primCount);
}

qMesh::~qMesh()
{
    // During destruction a virtual call would reach only qMesh's version anyway; the qualified
    // call just makes the base Release explicit.
    qMesh::Release();
}

void qMesh::RequireDevice(const char* operation) const
{
    if (!device)
        throw q3DError("Can't create prim: no device in %s", operation);
}

void qMesh::Init(Device* newDevice, int primCount)
{
    // A zero or negative count gives an empty array. Existing prims are dropped from the array
    // without being released, so a mesh that holds prims needs Release first.
    prims.assign(primCount > 0 ? std::size_t(primCount) : 0, nullptr);
    radius = 0.0f;
    showBox = showFaceNormals = showVertexNormals = 0;
    device = newDevice;
}

void qMesh::Release()
{
    // Materials are gathered and deduplicated before any prim is released, so a material shared by
    // several prims is deleted exactly once.
    for (Material* material : GetMaterials())
        DestroyMeshMaterial(material);
    for (D3DPrim* prim : prims)
        if (prim)
            prim->Release();
    prims.clear();
}

std::vector<Material*> qMesh::GetMaterials() const
{
    std::vector<Material*> materials;
    // The linear search keeps first-seen order: prims holding m1, m2, m1 give {m1, m2}.
    for (D3DPrim* prim : prims)
        if (prim && prim->material && std::find(materials.begin(), materials.end(), prim->material) == materials.end())
            materials.push_back(prim->material);
    return materials;
}

void qMesh::Scale(float factor)
{
    for (D3DPrim* prim : prims) {
        MeshVertices vertices(prim, true);
        // The positions are scaled in place at their offset, the layout checked once per prim.
        const int offset = vertices.Layout().offsets[VertexLayout::Position];
        // The fast path needs a position offset whose three floats (12 bytes) fit inside one
        // vertex. For example, offset 0 with stride 32 passes; a prim that fails this is left
        // unscaled. memcpy keeps each read and write valid whatever the alignment of the vertex
        // bytes.
        if (vertices.Count() > 0 && offset >= 0 && offset + 12 <= vertices.Stride()) {
            std::uint8_t* at = vertices.Data() + offset;
            const std::size_t stride = std::size_t(vertices.Stride());
            for (int i = 0; i < vertices.Count(); ++i, at += stride) {
                float xyz[3];
                std::memcpy(xyz, at, sizeof xyz);
                const Vector3 scaled = Vector3(xyz[0], xyz[1], xyz[2]) * factor;
                const float out[3] = {scaled.x, scaled.y, scaled.z};
                std::memcpy(at, out, sizeof out);
            }
        }
    }
}

void qMesh::SetVertexColor(std::uint32_t color)
{
    for (D3DPrim* prim : prims) {
        // Every vertex of every prim gets the same packed color.
        MeshVertices vertices(prim, true);
        for (int i = 0; i < vertices.Count(); ++i)
            vertices.SetDiffuse(i, color);
    }
}

void qMesh::SortPrims()
{
    // stable_sort keeps the original order among prims of one material. std::less gives a total
    // order on pointers, so prims are grouped by material address and not by any material
    // property.
    std::stable_sort(prims.begin(), prims.end(), [](const D3DPrim* a, const D3DPrim* b) {
        const Material* ma = a ? a->material : nullptr;
        const Material* mb = b ? b->material : nullptr;
        return std::less<const Material*>()(ma, mb);
    });
}

void qMesh::ComputeBounds()
{
    // The box is gathered into a fresh MeshBounds and assigned only at the end.
    MeshBounds gathered;
    for (D3DPrim* prim : prims) {
        MeshVertices vertices(prim, false);
        // Large models hold millions of vertices: the positions are read straight from the
        // array at their offset, in the same order as Position(i).
        const int offset = vertices.Layout().offsets[VertexLayout::Position];
        if (vertices.Count() > 0 && offset >= 0 && offset + 12 <= vertices.Stride()) {
            const std::uint8_t* at = vertices.Data() + offset;
            const std::size_t stride = std::size_t(vertices.Stride());
            for (int i = 0; i < vertices.Count(); ++i, at += stride) {
                float xyz[3];
                std::memcpy(xyz, at, sizeof xyz);
                gathered.Add(Vector3(xyz[0], xyz[1], xyz[2]));
            }
        } else {
            // When the layout gives no usable position offset, each vertex goes through
            // Position(i) instead.
            for (int i = 0; i < vertices.Count(); ++i)
                gathered.Add(vertices.Position(i));
        }
    }
    bounds = gathered.box;
    radius = gathered.Radius();
}

void qMesh::ComputeNormals()
{
    // Every vertex gets the sum of the face normals of all prims that have a corner at exactly its
    // position; summing per position first gives that in one pass instead of a search per vertex.
    // An indexed prim counts its first face; a prim of loose triangles (a model file's material
    // run) counts each of them, as one prim per triangle did.
    std::size_t corners = 0;
    // Total vertex count over all prims sizes the position table; a negative count adds nothing.
    for (D3DPrim* prim : prims)
        corners += std::size_t(std::max(prim->GetVertexCount(true), 0));
    PositionSums sums(corners);
    for (D3DPrim* prim : prims) {
        MeshVertices vertices(prim, false);
        if (vertices.Count() < 3)
            continue;
        const bool loose = prim->primitiveType == PrimTriangleList && prim->GetIndexCount(true) == 0;
        // Integer division drops leftover vertices: a loose prim of 10 vertices gives 3 faces,
        // reading vertices 0-2, 3-5 and 6-8.
        const int faces = loose ? vertices.Count() / 3 : 1;
        for (int face = 0; face < faces; ++face) {
            const int first = 3 * face;
            const Vector3 a = vertices.Position(first), b = vertices.Position(first + 1),
                          c = vertices.Position(first + 2);
            const Vector3 n = TriangleNormal(a, b, c);
            // The same face normal is added at each corner's exact position, so coincident corners
            // of different faces accumulate into one sum.
            sums.Add(a, n);
            sums.Add(b, n);
            sums.Add(c, n);
        }
    }
    for (D3DPrim* prim : prims) {
        MeshVertices vertices(prim, true);
        for (int i = 0; i < vertices.Count(); ++i) {
            const Vector3* found = sums.Find(vertices.Position(i));
            // A vertex whose position matched no counted corner gets a zero vector before
            // Normalize.
            Vector3 normal = found ? *found : Vector3();
            vertices.SetNormal(i, normal.Normalize());
        }
    }
}

bool qMesh::IntersectRay(HitResult& hit, PickFilterCallback filter)
{
    HitResult work = hit;
    // The cheap tests come first: a sphere of the mesh radius centred on the origin, then the box.
    // Each test runs on a copy, so hit stays untouched until a triangle wins.
    if (!BoundingSphere(Vector3(), radius).IntersectRay(work))
        return false;
    work = hit;
    if (!bounds.IntersectRay(work))
        return false;
    bool found = false;
    for (D3DPrim* prim : prims) {
        work = hit;
        // Each prim starts from the current best in hit. hitCount rises only when a prim improves
        // on that distance, not on every hit.
        if (!work.IntersectPrim(prim, filter, nullptr, nullptr, nullptr))
            continue;
        if (work.distance < hit.distance) {
            hit.hitPoint = work.hitPoint;
            hit.distance = work.distance;
            hit.hitObject = work.hitObject;
            hit.normal = work.normal;
            hit.u = work.u;
            hit.v = work.v;
            ++hit.hitCount;
            found = true;
        }
    }
    return found;
}

void qMesh::Draw(Device* drawDevice)
{
    if (!drawDevice)
        return;
    // The debug lines are drawn after all prims, and the device material is reset to null
    // afterwards.
    for (D3DPrim* prim : prims)
        if (prim)
            drawDevice->DrawPrim(prim);
    if (!showBox && !showFaceNormals && !showVertexNormals)
        return;
    for (D3DPrim* prim : prims)
        if (prim)
            DrawDebugLines(drawDevice, prim);
    drawDevice->SetMaterial(nullptr);
}

void qMesh::DrawDebugLines(Device* drawDevice, D3DPrim* prim)
{
    DebugLines lines;
    {
        // The scope closes the read-only vertex view before the lines are drawn.
        MeshVertices vertices(prim, false);
        lines.AddNormals(vertices, 0, vertices.Count(), showVertexNormals, showFaceNormals);
    }
    // The box is the whole mesh's bounds, so it is added again for every non-null prim.
    if (showBox)
        lines.AddBox(bounds);
    lines.Draw(drawDevice);
}

void qMesh::CopyFrom(const qMesh& source)
{
    // Copying onto itself returns early; otherwise Release would free the source's prims before
    // they are read.
    if (&source == this)
        return;
    Release();
    radius = source.radius;
    bounds = source.bounds;
    device = source.device;
    // The slots stay aligned with the source, so prims[i] is the copy of source.prims[i] until
    // empty slots are removed at the end.
    prims.assign(source.prims.size(), nullptr);

    // Each distinct source material is copied once, and originals[k] maps to copies[k]. Prims that
    // shared a material therefore share its copy.
    std::vector<Material*> originals = source.GetMaterials();
    std::vector<Material*> copies;
    for (Material* original : originals) {
        auto* copy = new Material();
        copy->Copy(*original);
        copies.push_back(copy);
    }
    // Until every prim holds its material the copies belong to this function.
    auto dropUnattached = [&]() {
        // A copy is freed only if no prim holds it. After a throw, the prims already built keep
        // their materials, and Release frees them later.
        for (Material* copy : copies)
            if (std::none_of(prims.begin(), prims.end(), [&](D3DPrim* p) { return p && p->material == copy; }))
                DestroyMeshMaterial(copy);
    };

    for (std::size_t i = 0; i < source.prims.size(); ++i) {
        D3DPrim* from = source.prims[i];
        if (!from)
            continue;
        MeshVertices vertices(from, false);
        MeshIndices indices(from, false);
        // The device check sits inside the loop, so a source whose slots are all null copies
        // without a device.
        if (!device) {
            dropUnattached();
            throw q3DError("Can't create prim: %s", "no device to copy the mesh onto");
        }
        D3DPrim* prim = nullptr;
        device->CreatePrim(&prim);
        // Both arrays are copied whole below.
        const std::uint32_t flags = (from->GetFlags() & (PrimIndex32 | PrimNeverSorted)) | PrimUncleared;
        // On failure the half-made prim is released and the unattached copies are freed before the
        // throw. The message comes from the prim when it has one.
        if (!prim || prim->Create(from->primitiveType, vertices.Count(), indices.Count(), &vertices.Layout(), flags) != 0) {
            const std::string reason = prim && prim->GetLastError() ? prim->GetLastError() : "out of memory";
            if (prim)
                prim->Release();
            dropUnattached();
            throw q3DError("Can't create prim: %s", reason.c_str());
        }
        if (vertices.Count() > 0) {
            void* target = prim->GetVertices(true, true);
            std::memcpy(target, vertices.Data(), std::size_t(vertices.Count()) * std::size_t(vertices.Stride()));
            prim->Nop4();
        }
        if (indices.Count() > 0) {
            std::uint16_t* target = prim->GetIndices(true, true);
            // Each index takes 4 bytes when wide and 2 otherwise: 300 wide indices copy 1200
            // bytes.
            std::memcpy(target, indices.Data(), std::size_t(indices.Count()) * (indices.Wide() ? 4 : 2));
            prim->Nop6();
        }
        const auto it = std::find(originals.begin(), originals.end(), from->material);
        // A source prim with no material gets null.
        prim->material = it != originals.end() ? copies[std::size_t(it - originals.begin())] : nullptr;
        prims[i] = prim;
    }
    // A source prim slot that was empty stays out of the copy.
    prims.erase(std::remove(prims.begin(), prims.end(), nullptr), prims.end());
    // The final pass frees any copy that no prim ended up holding.
    dropUnattached();
}

void qMesh::CreateSphere(Device* newDevice, int subdivisions)
{
    Release();
    // Release runs before the check, so an invalid count still leaves the mesh empty.
    if (subdivisions < 1 || subdivisions > 6)
        throw q3DError("Invalid number of subdivisions in qMesh::CreateSphere");
    // The device is stored before the check, so a null device throws with the mesh already
    // released.
    device = newDevice;
    RequireDevice("qMesh::CreateSphere");

    struct Triangle {
        Vector3 v[3];
    };
    const Vector3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    // The start is an octahedron: eight faces over the six unit axis points.
    std::vector<Triangle> triangles = {
        {{pz, px, py}}, {{pz, py, nx}}, {{pz, nx, ny}}, {{pz, ny, px}},
        {{nz, py, px}}, {{nz, nx, py}}, {{nz, ny, nx}}, {{nz, px, ny}},
    };
    // The midpoint is normalized back onto the unit sphere, so every level keeps all vertices at
    // radius 1.
    auto midpoint = [](const Vector3& a, const Vector3& b) {
        Vector3 m = (a + b) * 0.5f;
        return m.Normalize();
    };
    // Each level splits every triangle into four. With subdivisions 3 that gives 8 * 4 * 4 = 128
    // triangles and 384 vertices.
    for (int level = 1; level < subdivisions; ++level) {
        std::vector<Triangle> finer;
        finer.reserve(triangles.size() * 4);
        for (const Triangle& t : triangles) {
            const Vector3 m01 = midpoint(t.v[0], t.v[1]);
            const Vector3 m12 = midpoint(t.v[1], t.v[2]);
            const Vector3 m20 = midpoint(t.v[2], t.v[0]);
            finer.push_back({{t.v[0], m01, m20}});
            finer.push_back({{m01, t.v[1], m12}});
            finer.push_back({{m20, m01, m12}});
            finer.push_back({{m20, m12, t.v[2]}});
        }
        triangles.swap(finer);
    }

    Init(newDevice, 1);
    D3DPrim* prim = nullptr;
    device->CreatePrim(&prim);
    VertexLayout layout;
    layout.InitLitTextured();
    // There are no indices: each triangle has its own three vertices, so corners on the seam can
    // take different texture coordinates.
    const int vertexCount = int(triangles.size()) * 3;
    if (!prim || prim->Create(PrimTriangleList, vertexCount, 0, &layout, 0) != 0) {
        const std::string reason = prim && prim->GetLastError() ? prim->GetLastError() : "out of memory";
        if (prim)
            prim->Release();
        // Clearing the array leaves the mesh with no prims at all.
        prims.clear();
        throw q3DError("Can't create prim: %s", reason.c_str());
    }
    prims[0] = prim;
    // This blank material is freed by Release through DestroyMeshMaterial.
    prim->material = new Material();

    auto mapping = [](const Vector3& p, float& u, float& v) {
        u = std::atan2(p.y, p.x) * 0.63661975f + 0.5f;
        v = std::asin(std::clamp(p.z, -1.0f, 1.0f)) * 0.31830987f + 0.5f;
    };
    std::vector<float> us(static_cast<std::size_t>(vertexCount)), vs(static_cast<std::size_t>(vertexCount));
    float largestU = 0.0f;
    MeshVertices vertices(prim, true);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Triangle& triangle = triangles[t];
        Vector3 centre = triangle.v[0] + triangle.v[1] + triangle.v[2];
        centre *= 0.33333334f;
        centre.Normalize();
        float refU, refV;
        mapping(centre, refU, refV);
        for (int c = 0; c < 3; ++c) {
            const int i = int(t) * 3 + c;
            const Vector3& p = triangle.v[c];
            vertices.SetPosition(i, p);
            vertices.SetNormal(i, p);
            vertices.SetDiffuse(i, 0xFFFFFFFFu);
            float u, v;
            // For example, with a centre u of 0.95 and a corner u of 0.02, the difference 0.93 is
            // at least 0.5, so the corner becomes 1.02. The triangle then stays on one side
            // instead of spanning the texture.
            mapping(p, u, v);
            // Corners across the seam move to the side of their triangle's centre.
            if (u - refU >= 0.5f)
                u -= 1.0f;
            else if (refU - u >= 0.5f)
                u += 1.0f;
            // The same wrap is applied to v against the centre's v.
            if (v - refV >= 0.5f)
                v -= 1.0f;
            else if (refV - v >= 0.5f)
                v += 1.0f;
            // After wrapping, u can exceed 1; the largest value sets the scale below.
            largestU = std::max(largestU, u);
            us[std::size_t(i)] = u;
            vs[std::size_t(i)] = v;
        }
    }
    // u is scaled so that its largest value maps to 0.95. For example, largestU 1.2 gives a scale
    // of 0.75, so 1.2 becomes 0.9 + 0.05. When no u is positive, the plain 0.9 scale is used.
    const float uScale = largestU > 0.0f ? 0.9f / largestU : 0.9f;
    for (int i = 0; i < vertexCount; ++i) {
        const float u = us[std::size_t(i)] * uScale + 0.05f;
        const float v = vs[std::size_t(i)] * 0.9f + 0.05f;
        // Both texture coordinate sets get the same values.
        vertices.SetTexCoord(0, i, u, v);
        vertices.SetTexCoord(1, i, u, v);
    }
}
