/*
 * Map prims lying between the camera and the soldier it follows are drawn see-through. A pick
 * along the camera's segment fills a temporary list through a context-free callback. The
 * file-scope pointer `crossing` is set only while `PickObjects` runs and is cleared right after.
 * Each listed prim is then filtered by its material and by its size in the world. Those that pass
 * have their texture carry the fade effect, their vertices get the fade colour, and their position
 * is added to the shared faded list, which is emptied first on every call.
 */
#include "characters/player/CameraFade.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/framework/CamAlphaFadeEffect.h"
#include "engine/core/HitResult.h"
#include "engine/core/Matrix.h"
#include "engine/material/Material.h"
#include "engine/material/VertexLayout.h"
#include "renderer/Device.h"
#include "world/PickResult.h"
#include "world/World.h"

namespace {

// One crossed prim with the world transform the device held when the pick reached it.
struct CrossedPrim {
    D3DPrim* prim = nullptr;
    Matrix4 world;
};

// The pick's callback has no context of its own: while the camera's pick runs, it lists here
// what it crosses, with the object's transform that the pick has set on the device.
struct CrossedPrims {
    Device* device = nullptr;
    std::vector<CrossedPrim> prims;
};
// Non-null only during `FadeMapBetweenCameraAndSoldier`'s pick; otherwise the callback lists
// nothing.
CrossedPrims* crossing = nullptr;

bool ListCrossedPrim(D3DPrim* prim, HitResult&, int*, int*, int*)
{
    if (!crossing || !prim || !crossing->device)
        return false;
    Matrix4 world;
    crossing->device->GetWorldTransform(&world);
    // Duplicates are matched on both the prim and the translation, so one prim drawn at two places
    // is listed twice but the same placement only once.
    const bool listed = std::any_of(crossing->prims.begin(), crossing->prims.end(), [&](const CrossedPrim& seen) {
        return seen.prim == prim && seen.world.GetTranslation() == world.GetTranslation();
    });
    if (!listed)
        crossing->prims.push_back({prim, world});
    // Refused, so that the pick goes on through everything on the segment.
    return false;
}

// The length of the prim's box diagonal once carried into the world; -1 without positions.
float WorldDiagonal(D3DPrim* prim, const Matrix4& world)
{
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    const auto* vertices = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
    const int count = prim->GetVertexCount(true);
    float diagonal = -1.0f;
    // Each vertex's first 12 bytes are read as its position, so a layout smaller than three floats
    // gives no diagonal. For example, a box from (0,0,0) to (3,4,0) under an identity transform
    // gives 5.
    if (vertices && layout.vertexSize >= 12 && count > 0) {
        Vector3 low(3.4e38f, 3.4e38f, 3.4e38f), high(-3.4e38f, -3.4e38f, -3.4e38f);
        for (int i = 0; i < count; ++i) {
            float xyz[3];
            std::memcpy(xyz, vertices + std::size_t(i) * std::size_t(layout.vertexSize), sizeof xyz);
            low = Vector3(std::min(low.x, xyz[0]), std::min(low.y, xyz[1]), std::min(low.z, xyz[2]));
            high = Vector3(std::max(high.x, xyz[0]), std::max(high.y, xyz[1]), std::max(high.z, xyz[2]));
        }
        diagonal = world.TransformPoint(low).Distance(world.TransformPoint(high));
    }
    prim->Nop4();
    return diagonal;
}

constexpr const char* kFadeEffect = "camalphafade";

} // namespace

void ClearCameraFade()
{
    FadedPositions().count = 0;
}

int FadeMapBetweenCameraAndSoldier(World& world, const Vector3& origin, const Vector3& direction, float length)
{
    FadedPositionList& faded = FadedPositions();
    // Emptied before the checks, so an early return leaves nothing faded.
    faded.count = 0;
    Device* device = world.device;
    if (!device || !(length > 0.0f) || direction.LengthSquared() <= 0.0f)
        return 0;
    CrossedPrims crossed;
    crossed.device = device;
    crossing = &crossed;
    HitResult ray;
    ray.Clear();
    ray.origin = origin;
    ray.direction = direction;
    // Normalized so that `length` measures the pick's reach in world units.
    ray.direction.Normalize();
    PickResult result;
    world.PickObjects(ray, &result, length, &ListCrossedPrim);
    crossing = nullptr;

    const std::uint32_t colour = CamAlphaFadeColour(device, 0xFF);
    for (const CrossedPrim& crossedPrim : crossed.prims) {
        Material* material = crossedPrim.prim->material;
        D3DBitmap* texture = material ? material->texture[0] : nullptr;
        if (!texture)
            continue;
        if (material->srcBlend == BlendOne && (material->cullFlags & Material::kAlphaTested))
            continue;
        const float diagonal = WorldDiagonal(crossedPrim.prim, crossedPrim.world);
        // A diagonal of -1 (no positions) fails here too. With a length of 10, a prim whose
        // diagonal is 12 stays solid.
        if (!(diagonal >= 0.0f && diagonal < length))
            continue;
        if (!texture->FindEffect(kFadeEffect)) {
            texture->AddEffect(kFadeEffect);
            // Checked again after adding, because a texture that still lacks the effect could not
            // show the fade.
            if (!texture->FindEffect(kFadeEffect))
                continue;
        }
        const Vector3 at = crossedPrim.world.GetTranslation();
        // Once the faded list refuses a position, the remaining prims are left untouched.
        if (!faded.Add(at.x, at.y, at.z))
            break;
        WriteCamAlphaFadeColours(crossedPrim.prim, colour);
        if (material->srcBlend == BlendOne && material->destBlend == BlendZero)
            material->SetBlendMode(13);
    }
    return faded.count;
}
