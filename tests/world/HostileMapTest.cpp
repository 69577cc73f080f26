/*
 * Feeds the world maps and prop lines holding numbers and names no editor writes, and checks that
 * each answer stays bounded: cells outside the grid, clamped colours and phases, refused lights,
 * or a `q3DError`. Most tests load through the shared `WorldTest` fixture. Some build `map` and
 * `world` by hand when they need their own file, their own prop registration or their own catch
 * around `World::Load`. Several tests change fields on the live world, such as `cellSize` or
 * `map->lighting`, after loading. They set those fields back or remove what they added before the
 * test ends.
 */
#include <cmath>
#include <limits>

#include "engine/core/q3DError.h"
#include "mission/props/CharacterProps.h"
#include "mission/props/MissionProps.h"
#include "tests/world/WorldFixture.h"
#include "world/map/NodePool.h"

// Maps that load but hold numbers and names no editor would write: the world answers with cells
// outside the map, clamped colours and clear errors, never with undefined behaviour.
namespace {

using HostileMapTest = WorldTest;

// NaN compares false with everything, so it tests every range check that is written as a
// comparison.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(HostileMapTest, FarAndNonNumericPointsLieOutsideTheMap)
{
    Load(FlatTerrain());
    struct Case {
        float x, z;
        bool east, north; // beyond the +x edge, beyond the +z edge (row < 0)
    };
    const Case cases[] = {
        {1e30f, 0.0f, true, false}, {kInf, 0.0f, true, false}, {0.0f, 1e30f, false, true},
        {0.0f, kInf, false, true},  {-1e30f, -kInf, false, false}, {kNaN, kNaN, false, false},
    };
    // Only the 10-unit cell has defined expectations. A zero, NaN or 1e-20 cell turns any
    // coordinate into a quotient far outside int range, and these calls only have to return.
    for (float cell : {10.0f, 0.0f, kNaN, 1e-20f}) {
        world->cellSize = cell;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "cell " << cell << " at " << c.x << ", " << c.z);
            int column = 0, row = 0;
            world->WorldToCell(c.x, c.z, column, row);
            const bool inside = column >= 0 && column < world->width && row >= 0 && row < world->height;
            // With a 10-unit cell every case lies outside the grid, the all-NaN point included.
            if (cell == 10.0f) {
                EXPECT_FALSE(inside);
                if (c.east) {
                    EXPECT_GE(column, world->width);
                }
                if (c.north) {
                    EXPECT_LT(row, 0);
                }
            }
            // The results are discarded; these calls pass null out-pointers and only have to
            // return.
            world->GetTerrainHeightSmooth(Vector3(c.x, 0.0f, c.z), nullptr);
            world->GetGroundBelow(Vector3(c.x, 0.0f, c.z), nullptr, nullptr);
        }
    }
    // Restores a sane cell size before an object is added, so that it lands on the grid.
    world->cellSize = 10.0f;
    MapObject* object = world->AddObject(0, Vector3(5, 0, 5), Matrix3(), 1.0f);
    ASSERT_NE(object, nullptr);
    // Whatever the cell size, the reach stays between 0 and two patches beyond the larger side of
    // the patch grid.
    const int grid = std::max(world->patchColumns, world->patchRows);
    for (float cell : {0.0f, kNaN, 1e-20f, -1e-20f}) {
        SCOPED_TRACE(cell);
        world->cellSize = cell;
        const int reach = world->GetObjectPatchReach(object, nullptr);
        EXPECT_GE(reach, 0);
        EXPECT_LE(reach, grid + 2);
    }
    // Leaves the world with its real cell size for the fixture's teardown.
    world->cellSize = 10.0f;
}

TEST_F(HostileMapTest, LightingValuesBeyondAColourClampToIt)
{
    Load(FlatTerrain());
    struct Case {
        float value;
        std::uint32_t channel;
    };
    // Each channel is the value times 255, truncated and clamped: 0.5 gives 127.5, truncated to
    // 0x7F. NaN gives 0.
    const Case cases[] = {{1e30f, 0xFF}, {kInf, 0xFF}, {-1e30f, 0x00}, {kNaN, 0x00}, {0.5f, 0x7F}, {2.0f, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (int table : {LightAmbientRed, LightAmbientGreen, LightAmbientBlue})
            map->lighting[table][2] = c.value;
        // The table is changed after loading, so this call must read set 2 again for the new
        // values to show.
        world->SetTimeOfDay(2);
        std::uint32_t ambient = 0;
        device->GetAmbient(&ambient);
        // The ambient colour is packed as ARGB with alpha always 0xFF.
        EXPECT_EQ(ambient, 0xFF000000u | c.channel << 16 | c.channel << 8 | c.channel);
    }
}

// A library entry whose first line registers a character and whose second line throws or rejects
// the object: nothing of the object stays registered for the next level to read. A collision model
// the library does not hold rejects the object; it is not read as a file of its own.
TEST_F(HostileMapTest, AnObjectWhosePropThrowsOrRejectsLeavesNoTrace)
{
    struct Case {
        const char* line;
        bool throws;
    };
    // A missing shadow texture throws a `q3DError`. A collision model that the library does not
    // hold only rejects the object.
    for (const Case& c : {Case{"shadowtex Maps/tWorld/missing.tga", true}, Case{"colmesh Maps/tWorld/missing.q3d", false}}) {
        SCOPED_TRACE(c.line);
        MapFile file = FlatTerrain();
        // The first prop line registers a character, and there are two placements, so a leak would
        // show as at least one entry.
        file.entries[0].propTexts = {"enemy M4", c.line, "", "", ""};
        file.placements = {At(5, 0, 5), At(25, 0, 25)};
        WriteFile("area.mpb", WriteMapFile(file));
        map = std::make_unique<MapDescription>();
        ASSERT_TRUE(map->Load("area.mpb")) << map->GetLastError();
        world = std::make_unique<World>();
        RegisterMissionPropTypes(*world);
        if (c.throws)
            EXPECT_THROW(world->Load(map.get(), device, camera.get()), q3DError);
        else
            EXPECT_NO_THROW(world->Load(map.get(), device, camera.get()));
        // The character list is checked once after the failed load and once more after the world
        // is destroyed.
        EXPECT_EQ(CharacterPropList().GetCount(), 0);
        EXPECT_EQ(world->objectPool.GetLiveCount(), 0);
        world.reset();
        EXPECT_EQ(CharacterPropList().GetCount(), 0);
    }
}

// Objects still handed out when the pool goes are destroyed, so that what they registered leaves.
TEST(NodePoolTest, FreeAllDestroysTheNodesStillHandedOut)
{
    // The counter is static because a local class can reach statics but not the test's locals.
    static int destroyed = 0;
    struct Counted {
        ~Counted() { ++destroyed; }
    };
    destroyed = 0;
    {
        NodePool<Counted> pool;
        Counted* first = pool.Allocate();
        pool.Allocate();
        pool.Allocate();
        // `Free` destroys at once. `FreeAll` then destroys the two nodes still out, and the node
        // taken afterwards is destroyed with the pool: 1, 3, then 4.
        pool.Free(first);
        EXPECT_EQ(destroyed, 1);
        pool.FreeAll();
        EXPECT_EQ(destroyed, 3);
        pool.Allocate();
    }
    EXPECT_EQ(destroyed, 4);
}

// A map of the oldest version names its models from the map's folder; the object folder is only
// where their textures are looked for.
TEST_F(HostileMapTest, AnOldMapLoadsItsLibraryModelsFromItsFolder)
{
    MapFile file = FlatTerrain();
    // At this oldest version the model path is joined to the map's own folder, `Maps/Old/`, not to
    // the object folder.
    file.version = 116.0f;
    file.objectDirectory = "./";
    file.tileDirectory = "../tWorld/";
    file.cloudTexture = "../Sky/clouds.tga";
    file.skyModels.fill("../Sky/skydome.q3d");
    file.entries[0].modelPath = "crate.q3d";
    file.placements = {At(5, 0, 5)};
    std::filesystem::create_directories("Maps/Old");
    // The model exists only in the map's folder, so the load succeeds only if it is looked for
    // there.
    std::filesystem::copy_file("Maps/tWorld/box.q3d", "Maps/Old/crate.q3d");
    WriteFile("Maps/Old/area.mpb", WriteMapFile(file));
    map = std::make_unique<MapDescription>();
    ASSERT_TRUE(map->Load("Maps/Old/area.mpb")) << map->GetLastError();
    EXPECT_STREQ(map->GetLibraryEntry(0)->modelPath, "Maps/Old/crate.q3d");
    world = std::make_unique<World>();
    // Turns a thrown `q3DError` into a failure that shows its text.
    try {
        world->Load(map.get(), device, camera.get());
    } catch (const q3DError& error) {
        FAIL() << error.GetText();
    }
    ASSERT_NE(world->GetFirstObject(), nullptr);
    EXPECT_NE(world->GetLibraryObject(0)->mesh, nullptr);
}

// Names with a leading separator are joined to the base folder, never opened from the root.
TEST_F(HostileMapTest, ImageNamesWithALeadingSeparatorStayInTheDataFolder)
{
    MapFile file = FlatTerrain();
    // With no blocks of its own, the map takes its 32 x 32 size from the height image, which the
    // last line checks.
    file.width = file.height = 0; // the images stand in for the map's own blocks
    file.heightData.clear();
    file.colorData.clear();
    file.waterData.clear();
    file.heightMapName = "/Hostile/height.tga";
    file.colorMapName = "\\Hostile\\color.tga";
    file.waterPath = "/Hostile/water.tga";
    file.skyModels.fill("/Maps/Sky/skydome.q3d");
    file.cloudTexture = "\\Maps\\Sky\\clouds.tga";
    WriteFile("Hostile/height.tga", WriteTga(TgaImage(32, 32, 0xFF000000u), 24));
    std::vector<std::uint8_t> tiles;
    for (int i = 0; i < 32 * 32; ++i)
        Put16(tiles, 0);
    WriteFile("Hostile/color.tga", TgaFile(32, 32, 16, tiles));
    std::vector<std::uint8_t> water;
    for (int i = 0; i < 8 * 8; ++i)
        Put16(water, 0);
    WriteFile("Hostile/water.tga", TgaFile(8, 8, 16, water));
    try {
        Load(file);
    } catch (const q3DError& error) {
        FAIL() << error.GetText();
    }
    EXPECT_EQ(world->width, 32);
}

struct LightCase {
    const char* line;
    bool lit;
    std::uint32_t colour;
    int minPhase, maxPhase;
};

TEST_F(HostileMapTest, LightLinesWithHostileNumbersAreClampedOrRefused)
{
    Load(FlatTerrain());
    // A NaN colour channel becomes 0 and an infinite one 0xFF. A NaN or infinite radius refuses
    // the light. Flicker phases are clamped into 0 to 3600000, or 3600001 for the maximum when
    // only a huge minimum is given. Ordinary phases pass unchanged.
    const LightCase cases[] = {
        {"light 10 nan 1 1", true, 0xFF00FFFFu, 0, 0},
        {"light 10 1 -nan inf", true, 0xFFFF00FFu, 0, 0},
        {"light nan 1 1 1", false, 0, 0, 0},
        {"light inf 1 1 1", false, 0, 0, 0},
        {"light 10 1 1 1 FLICKER 2147483647", true, 0xFFFFFFFFu, 3600000, 3600001},
        {"light 10 1 1 1 FLICKER -2147483648 2147483647 99999999999 -99999999999", true, 0xFFFFFFFFu, 0, 3600000},
        {"light 10 1 1 1 FLICKER 200 400 70 100", true, 0xFFFFFFFFu, 200, 400},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets a fresh object, removed at the end of the loop, so that the closing check
        // finds no light left.
        MapObject* object = world->AddObject(0, Vector3(-50, 10, 50), Matrix3(), 1.0f);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->AddProp(c.line));
        auto* light = static_cast<LightProp*>(object->FindProp(LightPropFactory));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->light != nullptr, c.lit);
        if (light->light) {
            EXPECT_EQ(light->light->color, c.colour);
            EXPECT_EQ(light->minPhase, c.minPhase);
            if (light->flicker) {
                EXPECT_EQ(light->maxPhase, c.maxPhase);
                // The flicker's bounds must stay on their side of the radius of 10, however
                // hostile the numbers.
                EXPECT_GE(light->phaseLength, light->minPhase);
                EXPECT_LE(light->low, 10.0f);
                EXPECT_GE(light->high, -10.0f);
            }
            // One update runs the flicker with the clamped numbers.
            object->CallUpdateNearCamera(0.1f);
        }
        world->RemoveObject(object);
    }
    EXPECT_TRUE(world->lights.empty());
}

} // namespace
