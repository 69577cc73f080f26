/*
 * Draws and picks an OctreeMesh. Each frame, Draw clears the per-face drawn marks and the index
 * counts and fetches a writable index pointer for every material prim. It then either walks the
 * octree against the camera frustum or appends every face. Opaque faces are appended as fans to
 * their material's index list, while translucent ones are drawn at once from the shared vertex
 * prim. Afterwards each material prim gets Nop6, and each non-empty list is drawn with its index
 * range set, then reset. Picking also walks the tree and keeps the nearest accepted hit in the
 * best members, marking faces already tested.
 */
#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "engine/mesh/DebugLines.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/octree/OctreeMesh.h"
#include "renderer/Device.h"

namespace {

bool IsOpaque(const Material* material)
{
    // Only the one/zero blend pair counts as opaque, and a null material counts as opaque too.
    return !material || (material->srcBlend == BlendOne && material->destBlend == BlendZero);
}

// Line drawing leaves its white material current; the octree's faces expect none.
void DrawLines(Device* device, const DebugLines& lines)
{
    if (lines.Empty())
        return;
    lines.Draw(device);
    device->SetMaterial(nullptr);
}

} // namespace

void OctreeMesh::DrawFaceNormals(Device* drawDevice, int face)
{
    DebugLines lines;
    {
        MeshVertices vertices(vertexPrim, false);
        lines.AddNormals(vertices, faceFirstVertex[std::size_t(face)], faceVertexCount[std::size_t(face)],
                         showVertexNormals, showFaceNormals);
    }
    DrawLines(drawDevice, lines);
}

void OctreeMesh::DrawBoxLines(Device* device, const BoundingBox& box)
{
    DebugLines lines;
    lines.AddBox(box);
    DrawLines(device, lines);
}

void OctreeMesh::AppendFace(int face)
{
    // A convex face of n vertices becomes n - 2 triangles fanned from its first vertex. For
    // example, first 10 and n 5 give (10,11,12), (10,12,13), (10,13,14): nine indices, absolute in
    // the shared buffer and stored as 16 bits. A null pointer or a full list skips the face.
    const std::size_t m = std::size_t(faceMaterial[std::size_t(face)]);
    std::uint16_t* indices = materialIndices[m];
    const int first = faceFirstVertex[std::size_t(face)], n = faceVertexCount[std::size_t(face)];
    // Each face is appended at most once a frame, so the list never outgrows its prim.
    if (!indices || materialIndexCount[m] + 3 * (n - 2) > materialCapacity[m])
        return;
    int& count = materialIndexCount[m];
    for (int j = 0; j < n - 2; ++j) {
        indices[count++] = std::uint16_t(first);
        indices[count++] = std::uint16_t(first + j + 1);
        indices[count++] = std::uint16_t(first + j + 2);
    }
}

// A face prim's indices are absolute in the shared vertex array, as picking reads them, while the
// renderer counts a memory-only prim's indices from the first vertex of its range: drawn as its
// own prim the face would name vertices past its range and be dropped. So a translucent face is
// drawn from its own vertices with its fan counted from its first one, still one face a draw for
// the renderer to sort.
void OctreeMesh::DrawTranslucentFace(Device* drawDevice, int face)
{
    const int first = faceFirstVertex[std::size_t(face)], n = faceVertexCount[std::size_t(face)];
    // Fewer than three vertices makes no face.
    if (n < 3 || !vertexPrim)
        return;
    VertexLayout layout;
    vertexPrim->GetVertexFormat(&layout);
    const auto* vertices = static_cast<const std::uint8_t*>(vertexPrim->GetVertices(false, true));
    if (vertices && layout.vertexSize > 0) {
        faceIndices.clear();
        // The fan here is relative: n 5 gives 0,1,2, 0,2,3, 0,3,4, while the vertex pointer is
        // advanced by first * vertexSize bytes.
        for (int j = 0; j < n - 2; ++j)
            faceIndices.insert(faceIndices.end(), {0, std::uint16_t(j + 1), std::uint16_t(j + 2)});
        drawDevice->DrawUserPrimitives(PrimTriangleList, vertices + std::size_t(first) * std::size_t(layout.vertexSize),
                                       n, &layout, faceIndices.data(), int(faceIndices.size()),
                                       prims[std::size_t(face)]->material);
    }
    vertexPrim->Nop4();
}

void OctreeMesh::Walk(Device* drawDevice, Node& node)
{
    Camera* camera = drawDevice->GetCamera();
    // A result of 0 rejects the node, 2 draws all its faces without descending, and any other
    // value descends into the children. Without a camera every node counts as 2.
    const int inside = camera ? camera->BoxInFrustum(node.box) : 2;
    if (inside == 0)
        return;
    if (node.leaf || inside == 2) {
        for (std::int32_t face : node.faces) {
            // The drawn mark makes a face listed in more than one node get drawn only once per
            // frame.
            std::uint8_t& drawn = faceDrawn[std::size_t(face)];
            if (drawn)
                continue;
            D3DPrim* prim = prims[std::size_t(face)];
            if (IsOpaque(prim->material))
                AppendFace(face);
            else
                DrawTranslucentFace(drawDevice, face);
            drawn = 1;
            if (showFaceNormals || showVertexNormals)
                DrawFaceNormals(drawDevice, face);
        }
        if (showNodes)
            DrawBoxLines(drawDevice, node.box);
        return;
    }
    for (std::unique_ptr<Node>& child : node.children)
        if (child)
            Walk(drawDevice, *child);
}

void OctreeMesh::Draw(Device* drawDevice)
{
    if (!drawDevice)
        return;
    // The marks and counts are reset every frame; otherwise faces from the last frame would be
    // skipped or appended twice.
    std::fill(faceDrawn.begin(), faceDrawn.end(), 0);
    std::fill(materialIndexCount.begin(), materialIndexCount.end(), 0);
    // A null pointer for an unused pair makes AppendFace skip its faces.
    for (std::size_t m = 0; m < materialPrims.size(); ++m)
        materialIndices[m] = materialPrims[m] ? materialPrims[m]->GetIndices(true, true) : nullptr;

    // The octree is used only when it is enabled, built and the device clips. The fallback appends
    // every face, translucent ones included, to its material batch.
    if (!noOctree && root && drawDevice->GetClipping()) {
        Walk(drawDevice, *root);
    } else {
        for (int face = 0; face < GetFaceCount(); ++face)
            AppendFace(face);
    }

    for (std::size_t m = 0; m < materialPrims.size(); ++m) {
        D3DPrim* prim = materialPrims[m];
        if (!prim)
            continue;
        prim->Nop6();
        materialIndices[m] = nullptr;
        // The range limits the draw to this frame's indices and is set back to 0, 0 afterwards.
        if (materialIndexCount[m] >= 1) {
            prim->SetIndexRange(0, materialIndexCount[m]);
            drawDevice->DrawPrim(prim);
            prim->SetIndexRange(0, 0);
        }
    }
    if (showBox)
        DrawBoxLines(drawDevice, bounds);
}

void OctreeMesh::PickWalk(const Node& node, HitResult& ray, PickFilterCallback filter)
{
    HitResult boxTest = ray;
    if (!node.box.IntersectRay(boxTest))
        return;
    // The distance is reset at each node that passes its box test, so IntersectPrim takes any hit
    // and the comparison with bestDistance decides.
    ray.distance = kNoHit;
    if (!node.leaf) {
        for (const std::unique_ptr<Node>& child : node.children)
            if (child)
                PickWalk(*child, ray, filter);
        return;
    }
    for (std::int32_t face : node.faces) {
        std::uint8_t& picked = facePicked[std::size_t(face)];
        if (picked)
            continue;
        // The mark is set before the test, so a face that was rejected is not tried again in
        // another leaf.
        picked = 1;
        D3DPrim* prim = prims[std::size_t(face)];
        int i0 = 0, i1 = 0, i2 = 0;
        // A face must pass both the filter given to IntersectPrim and the filter called again with
        // the hit's vertex indices.
        if (!ray.IntersectPrim(prim, filter, &i0, &i1, &i2) || ray.distance >= bestDistance)
            continue;
        if (filter && !filter(prim, ray, &i0, &i1, &i2))
            continue;
        bestDistance = ray.distance;
        bestPoint = ray.hitPoint;
        bestMaterial = prim->material;
        bestNormal = ray.normal;
        bestU = ray.u;
        bestV = ray.v;
        ++bestCount;
    }
}

bool OctreeMesh::IntersectRay(HitResult& hit, PickFilterCallback filter)
{
    HitResult sphereTest = hit;
    if (!BoundingSphere(Vector3(), radius).IntersectRay(sphereTest))
        return false;
    // The caller's distance is not used as a limit. bestCount starts from the caller's hitCount
    // and rises with each improvement.
    hit.distance = kNoHit;

    if (root) {
        std::fill(facePicked.begin(), facePicked.end(), 0);
        bestDistance = kNoHit;
        bestMaterial = nullptr;
        bestCount = hit.hitCount;
        HitResult ray = hit;
        PickWalk(*root, ray, filter);
        if (bestDistance == kNoHit)
            return false;
        hit.distance = bestDistance;
        hit.hitCount = bestCount;
        hit.hitObject = bestMaterial;
        hit.normal = bestNormal;
        hit.hitPoint = bestPoint;
        hit.u = bestU;
        hit.v = bestV;
        return true;
    }

    // Without an octree, every face prim is tested in turn after a box test, and the first hit is
    // accepted because the distance was reset.
    HitResult boxTest = hit;
    if (!bounds.IntersectRay(boxTest))
        return false;
    bool found = false;
    for (D3DPrim* prim : prims) {
        HitResult work = hit;
        int i0 = 0, i1 = 0, i2 = 0;
        if (!work.IntersectPrim(prim, filter, &i0, &i1, &i2) || work.distance >= hit.distance)
            continue;
        if (filter && !filter(prim, work, &i0, &i1, &i2))
            continue;
        hit.distance = work.distance;
        hit.hitPoint = work.hitPoint;
        hit.hitObject = prim->material;
        hit.normal = work.normal;
        hit.u = work.u;
        hit.v = work.v;
        ++hit.hitCount;
        found = true;
    }
    return found;
}
