// The edges of a terrain tile drawn as a strip one cell wide, on the real device: the tile's
// texture is clamped across the strip, so its opposite edge never bleeds in through the filter.
// The strip's tile is red along one edge, blue inside and green along the other: with wrapping
// edges the filter mixes red with green (yellow) at both borders of every cell; clamped, red and
// green never meet.
#include "tests/world/WorldFixture.h"

#include <cstdint>
#include <vector>

namespace {

class TerrainSeamTest : public WorldTest {
protected:
    // 4 x 4 texels: red at the first column (row), green at the last, blue between.
    static TgaImage EdgedTile(bool alongRows)
    {
        TgaImage image(4, 4, 0xFF0000FFu);
        for (int i = 0; i < 4; ++i) {
            (alongRows ? image.At(i, 0) : image.At(0, i)) = 0xFFFF0000u;
            (alongRows ? image.At(i, 3) : image.At(3, i)) = 0xFF00FF00u;
        }
        return image;
    }

    // The flat map with tile 1 in column 5 of the first patch and tile 2 in row 21 of the last.
    void LoadStrips()
    {
        WriteFile("Maps/tWorld/1.tga", WriteTga(EdgedTile(false), 24));
        WriteFile("Maps/tWorld/2.tga", WriteTga(EdgedTile(true), 24));
        MapFile file = FlatTerrain();
        for (int i = 0; i < 16; ++i) {
            file.colorData[std::size_t(i * 32 + 5)] = 1;
            file.colorData[std::size_t(21 * 32 + 16 + i)] = 2;
        }
        Load(file);
        world->SetTimeOfDay(0);
        world->detailOn = false;
    }

    struct Colours {
        int yellow = 0, red = 0, green = 0;
    };

    Colours Count(const std::vector<std::uint32_t>& frame)
    {
        Colours counted;
        for (std::uint32_t p : frame) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            counted.yellow += r > 60 && g > 60 && b < 50;
            counted.red += r > 120 && g < 40;
            counted.green += g > 120 && r < 40 && b < 60;
        }
        return counted;
    }
};

TEST_F(TerrainSeamTest, AOneCellStripClampsItsTileAcrossTheStrip)
{
    ASSERT_NO_FATAL_FAILURE(LoadStrips());
    const struct {
        const char* what;
        Vector3 eye, target; // over the strip, looking down at it
        int tile;
        std::uint32_t clamp;
    } strips[] = {
        {"column strip", Vector3(-105, 28, 72), Vector3(-105, 0, 80), 1, BitmapClampU},
        {"row strip", Vector3(40, 28, -47), Vector3(40, 0, -55), 2, BitmapClampV},
    };
    for (const auto& strip : strips) {
        SCOPED_TRACE(strip.what);
        LookFrom(strip.eye, strip.target);
        world->noClamp = true;
        const Colours wrapped = Count(DrawWorldFrame());
        world->noClamp = false;
        const Colours clamped = Count(DrawWorldFrame());
        EXPECT_GT(wrapped.yellow, 100) << "the wrapping draw shows the bleed this test looks for";
        EXPECT_EQ(clamped.yellow, 0);
        // Both edges of the tile are there: the strip's coordinates start again at its own cell.
        EXPECT_GT(clamped.red, 100);
        EXPECT_GT(clamped.green, 100);
        EXPECT_EQ(world->tiles[std::size_t(strip.tile)].material->texture[0]->GetFlags() & (BitmapClampU | BitmapClampV),
                  strip.clamp);
    }
}

} // namespace
