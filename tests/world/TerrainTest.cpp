/*
 * Loads small maps through the world fixture and checks what the world builds from them: the patch
 * grid, each patch's per-tile batches with their cell offsets and bounds, height, ground, water
 * and pick queries against hand-worked or brute-force values, and the load's errors, warnings,
 * water definition, occlusion lists and progress reports. Most tests go through the fixture's
 * Load, while TerrainTest's LoadError turns a failing load into the text it stops with. The
 * expected heights follow 0.5 * (column + 2 * row) of the sampled corner, and cells are 10 units,
 * with x running from -160 and z falling from 160.
 */
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/core/q3DError.h"
#include "engine/material/Material.h"
#include "tests/world/WorldFixture.h"
#include "world/terrain/TerrainPatch.h"

namespace {

// Adds a helper that reports the first error of a map load as text, so tests can compare messages
// instead of only catching failures.
class TerrainTest : public WorldTest {
protected:
    // The text of the error the map's load stops with, or "no error".
    std::string LoadError(const MapFile& file)
    {
        WriteFile("area.mpb", WriteMapFile(file));
        // The old world was loaded from the old map, so it goes before the map is replaced.
        world.reset();
        map = std::make_unique<MapDescription>();
        // A map that fails its own load returns its last error before any world is made.
        if (!map->Load("area.mpb"))
            return map->GetLastError();
        world = std::make_unique<World>();
        try {
            // A world load that fails throws q3DError, whose text becomes the result.
            world->Load(map.get(), device, camera.get());
        } catch (const q3DError& error) {
            return error.GetText();
        }
        return "no error";
    }
};

TEST_F(TerrainTest, LoadBuildsPatchesTilesAndMaps)
{
    Load(Terrain());
    EXPECT_EQ(world->width, 32);
    EXPECT_EQ(world->patchColumns, 2);
    EXPECT_EQ(world->patchRows, 2);
    ASSERT_EQ(world->patches.size(), 4u);
    // Patches are 16 cells a side, so the last of the 2 x 2 grid starts at column 16, row 16.
    EXPECT_EQ(world->patches[3]->firstColumn, 16);
    EXPECT_EQ(world->patches[3]->firstRow, 16);
    EXPECT_EQ(world->patches[3]->patchIndex, 3);
    EXPECT_EQ(world->tiles.size(), 2u);
    EXPECT_EQ(world->tiles[1].fadeMaterial->srcBlend, BlendSrcAlpha);
    EXPECT_EQ(world->tiles[1].material->lightingMode, 0);
    // One batch per tile: the left patches use tile 1 only.
    ASSERT_EQ(world->patches[0]->batches.size(), 1u);
    EXPECT_EQ(world->patches[0]->batches[0].tile, 1);
    EXPECT_EQ(world->patches[0]->batches[0].cellCount, 256);
    EXPECT_EQ(World::Current(), world.get());
}

TEST_F(TerrainTest, APatchOfTwoTilesHasABatchEachWithItsCellsRowByRow)
{
    MapFile file = Terrain();
    // The first patch: tile 0 except a block of tile 1 in columns 3..5 of rows 2..3.
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            file.colorData[std::size_t(r * 32 + c)] = r >= 2 && r <= 3 && c >= 3 && c <= 5 ? 1 : 0;
    Load(file);
    const auto& batches = world->patches[0]->batches;
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].tile, 0);
    // 256 cells less the 3 x 2 block of tile 1 leaves 250.
    EXPECT_EQ(batches[0].cellCount, 250);
    EXPECT_EQ(batches[0].cellOffsets.size(), 250u);
    // Each cell takes six indices and a row of 16 cells takes 96: entry 3 is row 0, column 3, at 3
    // * 6 = 18.
    EXPECT_EQ(batches[0].cellOffsets[3], 3 * 6);
    EXPECT_EQ(batches[0].cellOffsets[32], 2 * 96); // row 2 starts, column 0
    const TileBatch& block = batches[1];
    EXPECT_EQ(block.tile, 1);
    ASSERT_EQ(block.cellCount, 6);
    // Row 2, columns 3 to 5: 192 + 18, 192 + 24, 192 + 30, then the same columns of row 3 from
    // 288.
    const std::int16_t offsets[] = {2 * 96 + 18, 2 * 96 + 24, 2 * 96 + 30, 3 * 96 + 18, 3 * 96 + 24, 3 * 96 + 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(block.cellOffsets[std::size_t(i)], offsets[i]) << i;
    EXPECT_EQ(block.lowestColumn, 3);
    EXPECT_EQ(block.highestColumn, 5);
    EXPECT_EQ(block.lowestRow, 2);
    EXPECT_EQ(block.highestRow, 3);
    EXPECT_EQ(batches[0].lowestColumn, 0);
    EXPECT_EQ(batches[0].highestRow, 15);
}

TEST_F(TerrainTest, BatchesOfMixedTilesEqualTheDefinition)
{
    // Tiles scattered cell by cell, some past the two loaded ones (drawn with tile 0). By
    // definition a patch has a batch per tile it draws, in tile order, listing its cells rows
    // first, with the lowest and highest column and row among them.
    MapFile file = Terrain();
    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, 4);
    // Tile 9 lies past the two loaded tiles, so its cells must show up in tile 0's batch.
    const std::uint16_t choices[] = {0, 1, 1, 0, 9};
    for (std::uint16_t& tile : file.colorData)
        tile = choices[pick(random)];
    Load(file);
    for (const auto& patch : world->patches) {
        SCOPED_TRACE(patch->patchIndex);
        std::vector<TileBatch> expected;
        for (int tile = 0; tile < 2; ++tile) {
            TileBatch batch;
            batch.tile = std::uint16_t(tile);
            for (int r = 0; r < 16; ++r)
                for (int c = 0; c < 16; ++c) {
                    const std::uint16_t stored = file.colorData[std::size_t((patch->firstRow + r) * 32 + patch->firstColumn + c)];
                    // Stored tiles of 2 or more count as tile 0, matching how the load draws
                    // unknown tiles.
                    if ((stored < 2 ? stored : 0) != tile)
                        continue;
                    batch.cellOffsets.push_back(std::int16_t(c * 6 + r * 96));
                    batch.lowestColumn = std::min<std::int16_t>(batch.lowestColumn, std::int16_t(c));
                    batch.highestColumn = std::max<std::int16_t>(batch.highestColumn, std::int16_t(c));
                    batch.lowestRow = std::min<std::int16_t>(batch.lowestRow, std::int16_t(r));
                    batch.highestRow = std::max<std::int16_t>(batch.highestRow, std::int16_t(r));
                }
            batch.cellCount = std::uint16_t(batch.cellOffsets.size());
            // A tile with no cells in this patch gets no batch at all.
            if (batch.cellCount > 0)
                expected.push_back(batch);
        }
        ASSERT_EQ(patch->batches.size(), expected.size());
        for (std::size_t b = 0; b < expected.size(); ++b) {
            const TileBatch& got = patch->batches[b];
            EXPECT_EQ(got.tile, expected[b].tile);
            EXPECT_EQ(got.cellCount, expected[b].cellCount);
            EXPECT_EQ(got.cellOffsets, expected[b].cellOffsets);
            EXPECT_EQ(got.lowestColumn, expected[b].lowestColumn);
            EXPECT_EQ(got.highestColumn, expected[b].highestColumn);
            EXPECT_EQ(got.lowestRow, expected[b].lowestRow);
            EXPECT_EQ(got.highestRow, expected[b].highestRow);
        }
    }
}

TEST_F(TerrainTest, HeightQueriesMatchHandWorkedValues)
{
    Load(Terrain());
    int column = 0, row = 0;
    world->WorldToCell(-160.0f, 160.0f - 0.001f, column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    // (5 + 160) / 10 = 16.5 and (160 + 5) / 10 = 16.5, both truncated to 16.
    world->WorldToCell(5.0f, -5.0f, column, row);
    EXPECT_EQ(column, 16);
    EXPECT_EQ(row, 16);
    world->WorldToCell(0.0f, 160.0f, column, row); // the top edge lies outside
    EXPECT_EQ(row, -1);
    // Corner (3, 2): 0.5 * (3 + 2 * 2) = 3.5.
    EXPECT_FLOAT_EQ(world->GetCornerHeight(3, 2), 0.5f * (3 + 4));
    // x = -160 + 3 * 10 = -130, z = 160 - 2 * 10 = 140.
    EXPECT_EQ(world->GetCornerPosition(3, 2), Vector3(-130.0f, 3.5f, 140.0f));
    // Column 40 lies past the map, and the corner's height comes back as 0.
    EXPECT_FLOAT_EQ(world->GetCornerPosition(40, 2).y, 0.0f);
    // Bilinear inside cell (3, 2): a quarter across and half down.
    PickResult result;
    // x = -130 + 2.5 is a quarter of a cell across, z = 140 - 5 half a cell down; the query starts
    // at y = 10, so the reported distance is 10 minus the height.
    const float h = world->GetTerrainHeightSmooth(Vector3(-127.5f, 10.0f, 135.0f), &result);
    EXPECT_NEAR(h, 0.5f * (3.25f + 2 * 2.5f), 1e-4f);
    EXPECT_NEAR(result.distance, 10.0f - h, 1e-4f);
    EXPECT_EQ(result.column, 3);
    EXPECT_EQ(result.row, 2);
    EXPECT_EQ(result.tile, world->tiles[1].material);
    // Beyond the last column the border cell's samples are used, the cell reported unclamped.
    const float beyond = world->GetTerrainHeightSmooth(Vector3(175.0f, 0.0f, 135.0f), &result);
    // x = 175 gives (175 + 160) / 10 = 33.5, column 33, past the last column 31.
    EXPECT_EQ(result.column, 33);
    // The height runs on from column 30 as if it continued: 30 + 3.5 = 33.5 plus twice row 2.5,
    // halved.
    EXPECT_NEAR(beyond, 0.5f * (30 + (175.0f - 140.0f) / 10.0f + 2 * 2.5f), 1e-3f);
    // Ground below uses the cell's two triangles: exact on the corners.
    EXPECT_NEAR(world->GetGroundBelow(Vector3(-130.0f, 50.0f, 140.0f), &result, nullptr), 3.5f, 1e-4f);
    EXPECT_NEAR(result.normal.Length(), 1.0f, 1e-4f);
    // Far outside the map the ground below comes back as 0.5 * 128 without a pick result.
    EXPECT_FLOAT_EQ(world->GetGroundBelow(Vector3(500.0f, 0.0f, 0.0f), nullptr, nullptr), 0.5f * 128.0f);
    // Water: block (0, 0) holds 20.
    EXPECT_FLOAT_EQ(world->GetWaterHeight(Vector3(-150.0f, 0.0f, 150.0f)), 10.0f);
    EXPECT_FLOAT_EQ(world->GetWaterHeight(Vector3(150.0f, 0.0f, -150.0f)), 0.0f);
    // Outside the map the water height is -0.5.
    EXPECT_FLOAT_EQ(world->GetWaterHeight(Vector3(500.0f, 0.0f, 0.0f)), -0.5f);
    EXPECT_EQ(world->GetCellTileIndex(-1, 0), -1);
}

TEST_F(TerrainTest, LastPatchSamplesStayInsideTheMap)
{
    Load(Terrain());
    Vector3 t1[3], t2[3];
    // Cell (15, 15) of the last patch is map cell (31, 31); its far corner (32, 32) lies one past
    // the last sample.
    world->patches[3]->GetCellTriangles(15, 15, t1, t2);
    // Corner (32, 32) is clamped to sample (31, 31).
    EXPECT_FLOAT_EQ(t2[1].y, 0.5f * (31 + 62));
    EXPECT_FLOAT_EQ(t2[1].x, 160.0f);
    EXPECT_FLOAT_EQ(t2[1].z, -160.0f);
}

// The terrain pick finds the nearest of all the cell triangles that a brute-force test finds, for
// rays from above and rays grazing the slope from just above or below it, level or nearly so.
TEST_F(TerrainTest, TerrainPicksAgreeWithBruteForce)
{
    Load(Terrain());
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-150.0f, 150.0f), up(40.0f, 80.0f), spread(-1.0f, 1.0f),
        graze(-0.3f, 0.3f);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) {
        HitResult ray;
        ray.Clear();
        // Even rays start 40 to 80 above the ground and point down; odd ones start within 0.3 of
        // the surface and run nearly level, to graze the slope.
        if (i % 2 == 0) {
            ray.origin = Vector3(across(random), up(random), across(random));
            ray.direction = Vector3(spread(random), -1.0f, spread(random));
        } else {
            ray.origin = Vector3(across(random), 0.0f, across(random));
            ray.origin.y = world->GetTerrainHeightSmooth(ray.origin) + graze(random);
            ray.direction = Vector3(spread(random), graze(random) * 0.1f, spread(random));
        }
        ray.direction.Normalize();
        PickResult result;
        const bool hit = world->PickTerrain(ray, &result, 1000.0f, nullptr);
        float best = kNoHit;
        // Brute force: every one of the 32 x 32 cells, both triangles each.
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column) {
                Vector3 t1[3], t2[3];
                world->GetCellTriangles(column, row, t1, t2);
                for (const Vector3* t : {t1, t2}) {
                    HitResult brute = ray;
                    // A hit at zero distance, on the ray's own origin, is not counted.
                    if (TriangleIntersectRay(brute, t[0], t[1], t[2], nullptr) && brute.hitPoint.Distance(ray.origin) > 0)
                        best = std::min(best, brute.hitPoint.Distance(ray.origin));
                }
            }
        // The pick must hit exactly when brute force found some triangle, and then at the nearest
        // one.
        ASSERT_EQ(hit, best != kNoHit) << i;
        if (hit) {
            ++hits;
            EXPECT_NEAR(result.distance, best, 1e-3f) << i;
        }
    }
    // At least half the rays must hit, or the comparison would prove little.
    EXPECT_GT(hits, 500);
}

TEST_F(TerrainTest, MapsOfDifferentSizesAreRefused)
{
    WriteFile("area.mpb", WriteMapFile(Terrain()));
    map = std::make_unique<MapDescription>();
    ASSERT_TRUE(map->Load("area.mpb"));
    // 100 colour samples do not match the 32 x 32 map, so the world load must throw.
    map->colorData.resize(100);
    world = std::make_unique<World>();
    EXPECT_THROW(world->Load(map.get(), device, camera.get()), q3DError);
}

TEST_F(TerrainTest, LoadErrorsCarryTheirMessages)
{
    std::filesystem::remove_all("Maps/tWorld");
    // An empty tile folder leaves no textures, the first error the load meets.
    std::filesystem::create_directories("Maps/tWorld");
    EXPECT_EQ(LoadError(Terrain()), "No terrain textures loaded, check tile directory in .map file");
    MapFile unknown = Terrain();
    unknown.entries[0].modelPath = "box.obj";
    // With tile 0 present the load gets past the textures and stops at the model entry instead.
    WriteFile("Maps/tWorld/0.tga", WriteTga(TgaImage(16, 16, 0xFF40A040u), 24));
    EXPECT_EQ(LoadError(unknown), "Unrecognized file type: box.obj");
}

TEST_F(TerrainTest, TilesStopAtTheFirstGapAndUnknownTilesDrawTileZero)
{
    // Tile 1 is missing while tile 2 exists: loading stops at the gap, so tile 2 is never loaded.
    std::filesystem::remove("Maps/tWorld/1.tga");
    WriteFile("Maps/tWorld/2.tga", WriteTga(TgaImage(16, 16, 0xFFFFFFFFu), 24));
    Load(Terrain()); // the left half names tile 1, which is not loaded
    EXPECT_EQ(world->tiles.size(), 1u);
    ASSERT_EQ(world->patches[0]->batches.size(), 1u);
    EXPECT_EQ(world->patches[0]->batches[0].tile, 0);
    // Many cells name tile 1, yet the warning must be logged once.
    int mentions = 0;
    for (const std::string& line : ReadLines("q3D.log"))
        mentions += line.find("only 1 tiles are loaded") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST_F(TerrainTest, FlatMapForHeightNameNoneKeepsItsOwnTilesAndWater)
{
    // The flat ground is 512 x 512 cells: a map of that size lays its own tiles and water on it.
    MapFile file = Terrain();
    file.width = file.height = 512;
    file.SizeBlocks();
    // With the height map named NONE the ground is flat and 512 cells a side, so this map's own
    // size must match it.
    file.heightMapName = "NONE";
    file.colorData[std::size_t(5 * 512 + 3)] = 1;
    file.waterData[2] = 40;
    Load(file);
    EXPECT_EQ(world->width, 512);
    EXPECT_TRUE(world->noHeightImage);
    // Flat ground stands at 0.5 * 128 = 64.
    EXPECT_FLOAT_EQ(world->GetTerrainHeightSmooth(Vector3(10, 0, 10)), 128.0f * 0.5f);
    EXPECT_EQ(world->GetCellTileIndex(3, 5), 1);
    EXPECT_EQ(world->GetCellTileIndex(4, 5), 0);
    EXPECT_EQ(world->GetWaterSample(2, 0), 40);
    EXPECT_EQ(world->GetWaterSample(1, 0), 0);

    // Blocks of another size would be read past their ends: the load says so.
    MapFile small = Terrain();
    // The lower-case name also selects the flat ground, but this map is 32 cells wide: its water
    // blocks number (32 / 16)^2 = 4 where 512 cells need (512 / 16)^2 = 1024.
    small.heightMapName = "none";
    EXPECT_EQ(LoadError(small), "Water map holds 4 samples, the map needs 1024");
}

TEST_F(TerrainTest, LoadingNeverChangesTheWorkingFolder)
{
    const auto before = std::filesystem::current_path();
    // Loading reads from subfolders such as Maps, yet must leave the current path as it found it.
    Load(Terrain());
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(TerrainTest, WaterDefinitionAndOcclusionList)
{
    // The first line is a comment and is skipped; the values after the last one used are ignored.
    WriteText("Maps/Water/water.def", "// comment\n12\n128\n0.5\n0.001\n255\n0\n51\n0\n0\n0\n3\n9\nignored\n");
    std::vector<std::uint8_t> occlusion = {1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    WriteFile("area.ocl", occlusion);
    Load(Terrain());
    EXPECT_FLOAT_EQ(world->waveHeightScale, 12.0f);
    EXPECT_FLOAT_EQ(world->waterColour1[0], 1.0f);
    // Colour components are read as 0 to 255 and scaled: 255 gives 1.0, 51 gives 0.2.
    EXPECT_FLOAT_EQ(world->waterColour1[2], 0.2f);
    EXPECT_FLOAT_EQ(world->waterShaderB, 9.0f);
    // The occlusion file holds four bytes a patch in patch order: patch 0 takes bytes 0 to 3,
    // patch 2 bytes 8 to 11.
    EXPECT_EQ(world->patches[0]->visibility, (std::vector<std::uint8_t>{1, 0, 0, 1}));
    EXPECT_EQ(world->patches[2]->visibility, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(TerrainTest, ProgressReportsClimbToTheSky)
{
    // The callback is a lambda without captures, so the list it fills must be static to be
    // reachable from it.
    static std::vector<std::pair<int, std::string>> reports;
    reports.clear();
    WriteFile("area.mpb", WriteMapFile(Terrain()));
    map = std::make_unique<MapDescription>();
    ASSERT_TRUE(map->Load("area.mpb"));
    world = std::make_unique<World>();
    world->SetProgressCallback([](int percent, const char* text) { reports.emplace_back(percent, text); });
    world->Load(map.get(), device, camera.get());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(10, std::string("Loading Height Map")));
    EXPECT_EQ(reports.back(), std::make_pair(90, std::string("Initializing Sky")));
    // Percentages may repeat but never go back.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].first, reports[i].first);
}

} // namespace
