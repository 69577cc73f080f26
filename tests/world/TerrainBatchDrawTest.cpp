// What a terrain patch hands the device for its tile batches: a batch of part of the patch draws
// from a compact list of only its own vertices (unless the world's no-clamp switch is on), and a
// tile that blends goes triangle by triangle, three vertices a draw, for the sort queue.
#include "tests/world/WorldFixture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "tests/engine/mesh/RecordingDevice.h"
#include "world/terrain/TerrainPatch.h"

namespace {

using BatchCorner = std::tuple<float, float>; // x and z of a vertex in the patch's frame

class TerrainBatchDrawTest : public WorldTest {
protected:
    // The flat map on the recording device, tile 1 on the cells [c0, c1) x [r0, r1) of the first
    // patch, tile 0 elsewhere.
    void LoadWithBlock(int c0, int c1, int r0, int r1)
    {
        MapFile file = FlatTerrain();
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c)
                file.colorData[std::size_t(r * 32 + c)] = 1;
        WriteFile("area.mpb", WriteMapFile(file));
        world.reset();
        map = std::make_unique<MapDescription>();
        ASSERT_TRUE(map->Load("area.mpb")) << map->GetLastError();
        world = std::make_unique<World>();
        if (!recorder)
            recorder = std::make_unique<RecordingDevice>(device);
        world->Load(map.get(), recorder.get(), camera.get());
        world->detailOn = false;
    }

    // The first patch drawn once; the draws of tile t's material.
    std::vector<RecordingDevice::UserDraw> DrawTile(int tile)
    {
        recorder->userDraws.clear();
        recorder->BeginFrame(true, true);
        world->patches[0]->Render();
        recorder->EndFrame(true, true);
        std::vector<RecordingDevice::UserDraw> draws;
        for (RecordingDevice::UserDraw& draw : recorder->userDraws)
            if (draw.material == world->tiles[std::size_t(tile)].material)
                draws.push_back(std::move(draw));
        return draws;
    }

    // The corners of the cells [c0, c1) x [r0, r1) in the patch's frame (10-unit cells).
    static std::set<BatchCorner> Corners(int c0, int c1, int r0, int r1)
    {
        std::set<BatchCorner> corners;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                corners.emplace(float(c) * 10.0f - 80.0f, float(16 - r) * 10.0f - 80.0f);
        return corners;
    }

    static BatchCorner CornerOf(const RecordingDevice::UserDraw& draw, int i)
    {
        return {draw.Float(i, 0), draw.Float(i, 8)};
    }

    std::unique_ptr<RecordingDevice> recorder; // made with the fixture's device, outlives the world
};

TEST_F(TerrainBatchDrawTest, APartialOpaqueBatchDrawsFromItsOwnVertices)
{
    const struct {
        const char* what;
        int c0, c1, r0, r1;
        std::uint32_t clamp;
    } blocks[] = {
        {"block", 3, 6, 4, 6, 0u},
        {"column", 5, 6, 2, 6, BitmapClampU},
        {"row", 2, 7, 9, 10, BitmapClampV},
        {"cell", 7, 8, 7, 8, BitmapClampU | BitmapClampV},
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.what);
        ASSERT_NO_FATAL_FAILURE(LoadWithBlock(block.c0, block.c1, block.r0, block.r1));
        const std::vector<RecordingDevice::UserDraw> draws = DrawTile(1);
        ASSERT_EQ(draws.size(), 1u);
        const RecordingDevice::UserDraw& draw = draws[0];
        const std::set<BatchCorner> corners = Corners(block.c0, block.c1, block.r0, block.r1);
        const int cells = (block.c1 - block.c0) * (block.r1 - block.r0);
        EXPECT_EQ(draw.vertexCount, int(corners.size()));
        EXPECT_EQ(draw.indices.size(), std::size_t(cells * 6));
        // Each of the batch's corners once, and every one used.
        std::set<BatchCorner> copied;
        for (int i = 0; i < draw.vertexCount; ++i)
            copied.insert(CornerOf(draw, i));
        EXPECT_EQ(copied, corners);
        std::set<int> used(draw.indices.begin(), draw.indices.end());
        EXPECT_EQ(int(used.size()), draw.vertexCount);
        EXPECT_EQ(world->tiles[1].material->texture[0]->GetFlags() & (BitmapClampU | BitmapClampV), block.clamp);

        // The rest of the patch is a partial batch too; with the no-clamp switch both draw from the template.
        EXPECT_EQ(DrawTile(0).at(0).indices.size(), std::size_t((256 - cells) * 6));
        world->noClamp = true;
        const std::vector<RecordingDevice::UserDraw> wrapped = DrawTile(1);
        ASSERT_EQ(wrapped.size(), 1u);
        EXPECT_EQ(wrapped[0].vertexCount, qTerrainPatch::kVertices);
        EXPECT_EQ(wrapped[0].indices.size(), std::size_t(cells * 6));
        EXPECT_EQ(world->tiles[1].material->texture[0]->GetFlags() & (BitmapClampU | BitmapClampV), 0u);
    }
}

TEST_F(TerrainBatchDrawTest, ABlendedTileDrawsOneTriangleADraw)
{
    const struct {
        const char* what;
        int c0, c1, r0, r1;
        bool noClamp;
    } blocks[] = {
        {"partial batch", 3, 6, 4, 6, false},
        {"partial batch without clamping", 3, 6, 4, 6, true},
        {"one-column strip", 5, 6, 2, 6, false},
        {"whole patch", 0, 16, 0, 16, false},
    };
    for (const auto& block : blocks) {
        SCOPED_TRACE(block.what);
        ASSERT_NO_FATAL_FAILURE(LoadWithBlock(block.c0, block.c1, block.r0, block.r1));
        world->tiles[1].material->SetBlendMode(13);
        world->patches[0]->BuildTileBatches();
        EXPECT_TRUE(world->patches[0]->hasBlendedTile);
        world->noClamp = block.noClamp;
        const std::vector<RecordingDevice::UserDraw> draws = DrawTile(1);
        const int cells = (block.c1 - block.c0) * (block.r1 - block.r0);
        ASSERT_EQ(draws.size(), std::size_t(cells * 2));
        // Together the triangles cover each cell with its two halves.
        std::set<std::array<BatchCorner, 3>> triangles;
        for (const RecordingDevice::UserDraw& draw : draws) {
            EXPECT_EQ(draw.primitiveType, PrimTriangleList);
            ASSERT_EQ(draw.vertexCount, 3);
            EXPECT_TRUE(draw.indices.empty());
            triangles.insert({CornerOf(draw, 0), CornerOf(draw, 1), CornerOf(draw, 2)});
        }
        std::set<std::array<BatchCorner, 3>> expected;
        for (int r = block.r0; r < block.r1; ++r)
            for (int c = block.c0; c < block.c1; ++c) {
                const auto at = [](int column, int row) {
                    return BatchCorner(float(column) * 10.0f - 80.0f, float(16 - row) * 10.0f - 80.0f);
                };
                expected.insert({at(c, r), at(c + 1, r), at(c, r + 1)});
                expected.insert({at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)});
            }
        EXPECT_EQ(triangles, expected);
        // The opaque tile still goes in one draw.
        if (cells < 256) {
            EXPECT_EQ(DrawTile(0).size(), 1u);
        }
    }
}

} // namespace
