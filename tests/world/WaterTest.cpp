#include <cmath>

#include "tests/world/WorldFixture.h"
#include "world/terrain/TerrainPatch.h"
#include "world/terrain/WaveField.h"

namespace {

using WaterTest = WorldTest;

TEST_F(WaterTest, WaterDrawsOnlyWhereAPatchShowsIt)
{
    Load(Terrain()); // block (0, 0) holds water at 10, above its lowest ground
    LookFrom(Vector3(-60, 60, 60), Vector3(-120, 0, 120));
    world->CollectVisible();
    EXPECT_TRUE(world->waterVisibleThisFrame);
    device->BeginFrame(true, true);
    world->RenderTerrain();
    EXPECT_TRUE(world->patches[0]->waterVisible);
    EXPECT_TRUE(world->RenderWater());
    device->EndFrame(true, true);
    // Looking at the far corner only, no patch with water is gathered.
    LookFrom(Vector3(150, 40, -150), Vector3(170, 0, -170));
    world->CollectVisible();
    EXPECT_FALSE(world->waterVisibleThisFrame);
    EXPECT_FALSE(world->RenderWater());
}

TEST_F(WaterTest, WavesRepeatAndTileEverySixteenCells)
{
    Load(Terrain());
    const Vector3 a(-123.0f, 0.0f, 77.0f);
    const float first = world->GetWaveHeight(a);
    // The field repeats every 32 half cells.
    EXPECT_NEAR(world->GetWaveHeight(a + Vector3(160.0f, 0.0f, -160.0f)), first, 1e-4f);
    float lowest = first, highest = first;
    for (int i = 0; i < 40; ++i) {
        const float h = world->GetWaveHeight(Vector3(float(i) * 3.7f - 70.0f, 0.0f, float(i) * 1.3f));
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    EXPECT_GT(highest - lowest, 0.01f);
    // The same seed gives the same waves in another world.
    world.reset();
    Load(Terrain());
    EXPECT_FLOAT_EQ(world->GetWaveHeight(a), first);
    // Time moves them, whether the water is in view or not: a swimmer out of view still bobs.
    struct View {
        Vector3 eye, at;
        bool waterInView;
    };
    for (const View& view : {View{Vector3(-60, 60, 60), Vector3(-120, 0, 120), true},
                             View{Vector3(150, 40, -150), Vector3(170, 0, -170), false}}) {
        world.reset();
        Load(Terrain());
        LookFrom(view.eye, view.at);
        world->CollectVisible();
        ASSERT_EQ(world->waterVisibleThisFrame, view.waterInView);
        float previous = world->GetWaveHeight(a);
        for (int frame = 0; frame < 3; ++frame) {
            world->Update(4.0f);
            const float now = world->GetWaveHeight(a);
            EXPECT_NE(now, previous) << "frame " << frame << (view.waterInView ? " in view" : " out of view");
            previous = now;
        }
    }
}

// A point however far off the map, as a bad saved position puts a swimmer, still gives a wave of
// the field: no cell index out of range, nothing beyond the field's own heights.
TEST_F(WaterTest, AWaveHeightFarOffTheMapIsOneOfTheFieldsHeights)
{
    Load(Terrain());
    ASSERT_NE(world->waveField, nullptr);
    // A wave between field points lies between their heights.
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < WaveField::kSize * WaveField::kSize; ++i) {
        const float h = -world->waveField->Heights()[i].re * world->waveHeightScale;
        lowest = std::min(lowest, h);
        highest = std::max(highest, h);
    }
    for (const float far : {1e20f, -1e20f, 3.0e9f, -2.2e10f, 3.4e38f, -3.4e38f}) {
        for (const Vector3& point : {Vector3(far, 0.0f, 0.0f), Vector3(0.0f, 0.0f, far), Vector3(far, far, -far)}) {
            const float h = world->GetWaveHeight(point);
            EXPECT_TRUE(h >= lowest - 1e-3f && h <= highest + 1e-3f) << far << ": " << h;
        }
    }
}

} // namespace
