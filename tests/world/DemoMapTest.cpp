#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/framework/ArenaAlloc.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "engine/octree/OctreeMesh.h"
#include "tests/support/FramePixels.h"
#include "tests/world/WorldFixture.h"
#include "world/environment/Sky.h"
#include "world/terrain/TerrainPatch.h"

namespace {

// The demo map from the generated data set, loaded into the real world and drawn headless.
class DemoMapTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        LoadDemoMap();
    }

    std::vector<std::uint32_t> DrawFrame() { return DrawWorldFrame(); }
};

TEST_F(DemoMapTest, LoadsWithItsObjectsPropsAndLight)
{
    EXPECT_STREQ(map->title, "Demo Valley");
    EXPECT_EQ(world->patches.size(), 16u);
    EXPECT_EQ(world->tiles.size(), 4u);
    // The mission's sound and text props add five entries (note, lake, bird, bush, reeds) and eight objects.
    // The demo truck adds one entry and one object, and so do the enemy's truck on the road and the
    // bunker (an octree level, its octree built). The scrub (12 bushes) and the rim trees (8) that
    // the view distance thins add two entries, the see-through fence of six imposters one.
    EXPECT_EQ(world->GetLibraryObjectCount(), 37);
    int objects = 0, withProps = 0;
    for (MapObject* object = world->GetFirstObject(); object; object = object->next) {
        ++objects;
        withProps += object->props[0] != nullptr;
    }
    EXPECT_EQ(objects, 96);
    int octreeLevels = 0;
    for (int i = 0; i < world->GetLibraryObjectCount(); ++i)
        if (const auto* level = dynamic_cast<const OctreeMesh*>(world->GetLibraryObject(i)->mesh)) {
            ++octreeLevels;
            EXPECT_NE(level->GetRoot(), nullptr);
        }
    EXPECT_EQ(octreeLevels, 1);
    EXPECT_GT(withProps, 8);
    EXPECT_TRUE(world->HasLightMap());
    EXPECT_TRUE(world->detailOn);
    std::uint32_t light = 0;
    EXPECT_TRUE(world->GetTerrainLight(Vector3(0, 0, 0), &light));
    EXPECT_FALSE(world->GetTerrainLight(Vector3(900, 0, 0), &light));
    EXPECT_EQ(world->lights.size(), 1u);
    // The lake's block holds water above its floor.
    const Vector3 lake = world->GetCornerPosition(24, 40);
    EXPECT_GT(world->GetWaterHeight(lake), world->GetTerrainHeightSmooth(lake));
}

// The props' memory goes back with the world: loading the map again and again holds no more of
// it than one load does, and an unloaded world holds none.
TEST_F(DemoMapTest, ThePropsMemoryGoesBackWhenTheWorldUnloads)
{
    const std::size_t oneLoad = ArenaBytesHeld();
    ASSERT_GT(oneLoad, 0u); // the demo map's objects carry props
    for (int load = 0; load < 10; ++load)
        LoadDemoMap();
    EXPECT_EQ(ArenaBytesHeld(), oneLoad);
    world->Unload();
    EXPECT_EQ(ArenaBytesHeld(), 0u);
}

TEST_F(DemoMapTest, DrawsTheValleyFromAFixedCamera)
{
    LookFrom(Vector3(120, 70, 120), Vector3(-100, 0, -100));
    std::vector<std::uint32_t> frame;
    for (int i = 0; i < 3; ++i)
        frame = DrawFrame();
    ASSERT_EQ(frame.size(), 160u * 120u);
    EXPECT_GT(world->visiblePatches.size(), 3u);
    EXPECT_GT(world->drawnObjectCount, 2);
    // The lower half is terrain (greens and browns), not the clear colour.
    std::uint32_t clear = 0;
    device->GetClearColor(&clear);
    int terrain = 0;
    for (int y = 80; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            terrain += !Near(frame[std::size_t(y * 160 + x)], clear & 0xFFFFFF, 8);
    EXPECT_GT(terrain, 160 * 40 * 9 / 10);
    // Row 0 is the top: the upper rows show the blue of the hazy distance above the horizon,
    // the lowest rows the grass below the camera.
    auto bluish = [](std::uint32_t p) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return b > g && b > r + 40;
    };
    int upperBlue = 0, lowerBlue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x) {
            upperBlue += bluish(frame[std::size_t(y * 160 + x)]);
            lowerBlue += bluish(frame[std::size_t((119 - y) * 160 + x)]);
        }
    EXPECT_GT(upperBlue, 160 * 20 * 9 / 10);
    EXPECT_EQ(lowerBlue, 0);
    ExpectGoldenFrame(frame, "demo-valley.tga");
}

TEST_F(DemoMapTest, TimeOfDaySetsTheLightAndTheSky)
{
    world->SetTimeOfDay(3);
    std::uint32_t ambient = 0;
    device->GetAmbient(&ambient);
    EXPECT_EQ(ambient, 0xFF8C8C99u); // the rain by day: a grey light
    EXPECT_EQ(world->sky->currentSet, 3);
    EXPECT_FLOAT_EQ(world->sky->cloudOpacity, 0.7f);
    world->SetTimeOfDay(9); // not a set: nothing changes
    EXPECT_EQ(world->timeOfDay, 3);
}

TEST_F(DemoMapTest, TheCloudsTakeTheLightOfTheTimeOfDay)
{
    // The brightest channel of the clouds' vertex colours, which their texture is multiplied by.
    const auto cloudLight = [this] {
        int brightest = 0;
        for (D3DPrim* prim : world->sky->clouds->GetMesh()->prims) {
            MeshVertices vertices(prim, false);
            for (int i = 0; i < vertices.Count(); ++i)
                for (int shift = 0; shift < 24; shift += 8)
                    brightest = std::max(brightest, int((vertices.Diffuse(i) >> shift) & 0xFF));
        }
        return brightest;
    };
    // By day white; at dusk about as bright; by night (sky and fog 8 to 23 of 255) dark with the
    // sky instead of glowing in it.
    int light[5] = {};
    for (int set = 0; set < 5; ++set) {
        world->SetTimeOfDay(set);
        light[set] = cloudLight();
    }
    EXPECT_EQ(light[0], 255);
    EXPECT_GT(light[2], 200);
    for (int night : {1, 4}) {
        EXPECT_GT(light[night], 0);
        EXPECT_LT(light[night], 40);
    }
}

// A star of the night sky's picture stays a point: on every textured face of the night dome a
// texel spans about as much of the dome across as up, where a square picture wrapped once round
// the dome drew each texel six times as wide as high.
TEST_F(DemoMapTest, NightSkyTexelsAreAboutSquareOnTheDome)
{
    const qMesh* mesh = world->sky->domes[1]->GetMesh();
    ASSERT_NE(mesh, nullptr);
    int faces = 0;
    for (D3DPrim* prim : mesh->prims) {
        D3DBitmap* picture = prim->material ? prim->material->texture[0] : nullptr;
        ASSERT_NE(picture, nullptr);
        const float width = float(picture->GetWidth()), height = float(picture->GetHeight());
        MeshVertices vertices(prim, false);
        MeshIndices indices(prim, false);
        const std::vector<int> corners = TriangleCorners(prim, vertices, indices);
        for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
            Vector3 p[3];
            float uv[3][2];
            for (int c = 0; c < 3; ++c) {
                p[c] = vertices.Position(corners[t + std::size_t(c)]);
                vertices.TexCoord(0, corners[t + std::size_t(c)], uv[c]);
            }
            // The dome's positions along one texel across (u) and one up (v).
            const float du1 = (uv[1][0] - uv[0][0]) * width, dv1 = (uv[1][1] - uv[0][1]) * height;
            const float du2 = (uv[2][0] - uv[0][0]) * width, dv2 = (uv[2][1] - uv[0][1]) * height;
            const float determinant = du1 * dv2 - du2 * dv1;
            if (std::fabs(determinant) < 1e-3f)
                continue; // a cap: one row of the picture, no stars
            const Vector3 e1 = p[1] - p[0], e2 = p[2] - p[0];
            const Vector3 alongU = (e1 * dv2 - e2 * dv1) * (1.0f / determinant);
            const Vector3 alongV = (e2 * du1 - e1 * du2) * (1.0f / determinant);
            const float aspect = alongU.Length() / alongV.Length();
            EXPECT_GT(aspect, 0.5f) << "face " << t / 3;
            EXPECT_LT(aspect, 2.0f) << "face " << t / 3;
            ++faces;
        }
    }
    EXPECT_GT(faces, 0);
}

// Every map of the data set on the shared tile folder finds the library its "DetailObj.def"
// names: no load logs "Can't find library", and the valley's maps scatter the grass.
TEST_F(DemoMapTest, EveryMapFindsTheDetailLibraryOfItsTileFolder)
{
    std::set<std::string> checked;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             "Maps/", std::filesystem::directory_options::follow_directory_symlink)) {
        if (entry.path().extension() != ".mpb")
            continue;
        const std::string path = entry.path().generic_string();
        SCOPED_TRACE(path);
        const std::size_t logged = ReadLines("q3D.log").size();
        world.reset();
        map = std::make_unique<MapDescription>();
        // Other tests write hostile maps of their own beside the generated ones; those are not
        // the data set's.
        if (!map->Load(path.c_str()))
            continue;
        world = std::make_unique<World>();
        world->Load(map.get(), device, camera.get());
        checked.insert(path);
        const std::vector<std::string> lines = ReadLines("q3D.log");
        for (std::size_t i = logged; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].find("Can't find library"), std::string::npos) << lines[i];
        if (std::string(map->tileDirectory) == "Maps/tWorld/") {
            EXPECT_TRUE(world->detailOn);
            int scattered = 0;
            for (const DetailRecord& record : world->detailTable)
                scattered += record.density > 0.0f && record.count > 0;
            EXPECT_GT(scattered, 0) << "no grass on the valley's ground";
        }
    }
    // The maps of the multiplayer games, the tutorials and the campaign's fields among them.
    for (const char* path : {"Maps/Demo/area.mpb", "Maps/MPCoop/coop.mpb", "Maps/Multiplayer/arena.mpb",
                             "Maps/Tutorials/tut01.mpb", "Maps/Campaign1/Farm.mpb"})
        EXPECT_EQ(checked.count(path), 1u) << path;
    EXPECT_GT(checked.size(), 8u);
}

} // namespace
