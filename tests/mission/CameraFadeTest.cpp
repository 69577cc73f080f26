// What the view of the soldier asks of the map on the demo level: the small map geometry between
// the camera and the soldier listed for the "camalphafade" effect, the grass kept faint before
// the eyes of a soldier lying in it, and the swaying bushes watching the player's own steps.
#include "tests/mission/DemoLevelFixture.h"

#include "app/framework/CamAlphaFadeEffect.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/CameraFade.h"
#include "engine/material/Material.h"
#include "engine/mesh/qMesh.h"
#include "renderer/Device.h"
#include "world/map/MapObject.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class ViewOfTheMapTest : public DemoLevelTest {};

struct SmallPrim {
    MapObject* object = nullptr;
    D3DPrim* prim = nullptr;
    Vector3 centre;
    float diagonal = 0.0f;
};

// The world-space box of a prim of a placed object.
void PrimBox(const MapObject& object, D3DPrim* prim, Vector3& low, Vector3& high)
{
    Matrix4 world;
    object.GetTransform(world);
    VertexLayout layout;
    prim->GetVertexFormat(&layout);
    const auto* vertices = static_cast<const std::uint8_t*>(prim->GetVertices(false, true));
    low = Vector3(3.4e38f, 3.4e38f, 3.4e38f);
    high = -low;
    for (int i = 0; vertices && i < prim->GetVertexCount(true); ++i) {
        float xyz[3];
        std::memcpy(xyz, vertices + std::size_t(i) * std::size_t(layout.vertexSize), sizeof xyz);
        const Vector3 p = world.TransformPoint(Vector3(xyz[0], xyz[1], xyz[2]));
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    prim->Nop4();
}

// The first textured, blendable prim of the map whose world box is smaller than the camera's
// distance (7 units).
SmallPrim FindSmallPrim(World& world)
{
    for (MapObject* object = world.GetFirstObject(); object; object = object->next) {
        const LibraryObject* library = object->GetLibraryEntry();
        if (object->hidden || !library || !library->mesh)
            continue;
        for (D3DPrim* prim : library->mesh->prims) {
            const Material* material = prim ? prim->material : nullptr;
            if (!material || !material->texture[0] ||
                (material->srcBlend == BlendOne && (material->cullFlags & Material::kAlphaTested)))
                continue;
            Vector3 low, high;
            PrimBox(*object, prim, low, high);
            const float diagonal = low.Distance(high);
            if (diagonal > 0.5f && diagonal < 6.0f)
                return {object, prim, (low + high) * 0.5f, diagonal};
        }
    }
    return {};
}

} // namespace

TEST_F(ViewOfTheMapTest, SmallMapGeometryOnTheCamerasLineIsListedForTheFadeAndNothingOnceTheViewLeavesIt)
{
    MissionState* mission = Load(5);
    World& world = *mission->level.world;
    const SmallPrim small = FindSmallPrim(world);
    ASSERT_NE(small.prim, nullptr) << "the demo map has small textured props";
    Matrix4 transform;
    small.object->GetTransform(transform);
    const Vector3 at = transform.GetTranslation();

    // The camera 7 units off, looking at the soldier through the prop: the prop is listed, its
    // texture carries the effect and its material now blends, so that the effect's alpha shows.
    const Vector3 across(1.0f, 0.0f, 0.0f);
    const Vector3 soldier = small.centre - across * 3.5f;
    ASSERT_GE(FadeMapBetweenCameraAndSoldier(world, soldier, across, 7.0f), 1);
    EXPECT_TRUE(FadedPositions().Contains(at.x, at.y, at.z));
    EXPECT_NE(small.prim->material->texture[0]->FindEffect("camalphafade"), nullptr);
    EXPECT_EQ(small.prim->material->srcBlend, BlendSrcAlpha);

    // The prop larger than the camera's distance stays solid; the list holds only this frame's.
    EXPECT_EQ(FadeMapBetweenCameraAndSoldier(world, soldier, across, small.diagonal * 0.9f), 0);
    EXPECT_FALSE(FadedPositions().Contains(at.x, at.y, at.z));

    // Drawn where it is listed, the prim's vertices take the fade's alpha for the draw and are
    // opaque again after it; drawn elsewhere, it is left alone.
    Effect* effect = small.prim->material->texture[0]->FindEffect("camalphafade");
    Device* device = world.device;
    VertexLayout layout;
    small.prim->GetVertexFormat(&layout);
    ASSERT_TRUE(layout.Has(VertexLayout::Diffuse));
    const auto alpha = [&] {
        const auto* vertices = static_cast<const std::uint8_t*>(small.prim->GetVertices(false, true));
        std::uint32_t colour = 0;
        std::memcpy(&colour, vertices + layout.offsets[VertexLayout::Diffuse], sizeof colour);
        small.prim->Nop4();
        return colour >> 24;
    };
    ASSERT_GE(FadeMapBetweenCameraAndSoldier(world, soldier, across, 7.0f), 1);
    EXPECT_EQ(alpha(), 0xFFu);
    device->SetWorldTransform(&transform);
    effect->Apply(device, small.prim);
    EXPECT_EQ(alpha(), 0x50u);
    effect->Restore(device, small.prim);
    EXPECT_EQ(alpha(), 0xFFu);
    Matrix4 elsewhere = transform;
    elsewhere.m[12] += 1.0f;
    device->SetWorldTransform(&elsewhere);
    effect->Apply(device, small.prim);
    EXPECT_EQ(alpha(), 0xFFu);
    effect->Restore(device, small.prim);

    // In the first-person view nothing stays faded.
    Character* player = RunningLevel::Scene().CurrentPlayer();
    ASSERT_NE(player, nullptr);
    player->viewMode = 0;
    mission->Update();
    EXPECT_EQ(FadedPositions().count, 0);
}

TEST_F(ViewOfTheMapTest, TheGrassIsFaintBeforeTheEyesOfASoldierLyingInItAndTheBushesWatchHisSteps)
{
    MissionState* mission = Load(5);
    World& world = *mission->level.world;
    Character* player = mission->roster.controlledCharacter;
    ASSERT_NE(player, nullptr);
    mission->Update();
    EXPECT_EQ(world.swayWatch.point, &player->position) << "the swayprox bushes watch the local player";

    struct Case {
        int viewMode, posture;
        float limit;
    };
    for (const Case& c : {Case{0, Character::Standing, 1.0f}, Case{0, Character::Prone, 0.3f},
                          Case{1, Character::Prone, 1.0f}}) {
        player->viewMode = c.viewMode;
        player->posture = c.posture;
        player->currentAction = 0;
        mission->Draw();
        EXPECT_FLOAT_EQ(world.nearObjectLimit, c.limit) << "view " << c.viewMode << " posture " << c.posture;
        for (int i = 0; i < world.detailVertexCount; ++i) {
            std::uint32_t colour = 0;
            std::memcpy(&colour, world.detailVertices.get() + std::size_t(i) * 32 + 12, sizeof colour);
            ASSERT_LE(colour >> 24, std::uint32_t(c.limit * 255.0f + 0.5f)) << "detail vertex " << i;
        }
    }
}
