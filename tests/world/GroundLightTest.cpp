// The ground's light: the tiles are drawn unlit, coloured by the light file's terrain colour times
// the ambient light, and by night (the night and the rainy night) 64 steps darker per channel,
// at least 0. Without a light file the ambient light alone stands for the terrain colour. A white
// tile on flat ground is drawn headless from above and read back.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/FramePixels.h"
#include "tests/world/WorldFixture.h"

namespace {

class GroundLightTest : public WorldTest {
protected:
    // Each set's ambient light (red, green, blue); no fog, no clouds.
    void LoadGround(bool lightFile)
    {
        WriteFile("Maps/tWorld/0.tga", WriteTga(TgaImage(16, 16, 0xFFFFFFFFu), 24));
        MapFile file = FlatTerrain();
        file.entries.clear();
        const float ambient[5][3] = {
            {0.8f, 0.6f, 0.5f}, {0.6f, 0.5f, 0.9f}, {0.7f, 0.5f, 0.4f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.4f, 0.5f}};
        for (int set = 0; set < 5; ++set) {
            file.lighting[0][set] = 1.0f;
            for (int i = 0; i < 3; ++i)
                file.lighting[4 + i][set] = ambient[set][i];
            file.lighting[10][set] = 0.0f;
        }
        std::filesystem::remove("area.lmp");
        if (lightFile) {
            LightFile light;
            light.width = light.height = 32;
            light.patchColumns = light.patchRows = 2;
            light.textureSize = 8;
            for (int i = 0; i < 32 * 32; ++i)
                light.terrainLight.insert(light.terrainLight.end(), {200, 160, 120});
            light.patchImages.assign(4, {});
            light.patchValues.assign(4, 0);
            WriteFile("area.lmp", WriteLightFile(light));
        }
        Load(file);
        LookFrom(Vector3(0, 30, -1), Vector3(0, 0, 0));
    }
};

struct GroundCase {
    const char* name;
    bool lightFile;
    int timeOfDay;
    std::uint32_t expected; // the ground's colour, white tile x vertex colour
};

// Terrain colour (200, 160, 120) x ambient, less 64 by night and by rainy night.
constexpr GroundCase kGroundCases[] = {
    {"day", true, 0, 0xA0603Cu},          // 160, 96, 60
    {"night", true, 1, 0x38102Cu},        // 120-64, 80-64, 108-64
    {"dusk", true, 2, 0x8C5030u},         // 140, 80, 48
    {"rain", true, 3, 0x64503Cu},         // 100, 80, 60
    {"rainy night", true, 4, 0x000000u},  // 60, 64 and 60 less 64
    {"day, no light file", false, 0, 0xCC997Fu},
    {"night, no light file", false, 1, 0x593FA5u}, // 153-64, 127-64, 229-64
};

} // namespace

TEST_F(GroundLightTest, TheGroundIsTheTerrainColourTimesTheAmbientLightLess64AtNight)
{
    for (const GroundCase& c : kGroundCases) {
        SCOPED_TRACE(c.name);
        LoadGround(c.lightFile);
        ASSERT_EQ(world->HasLightMap(), c.lightFile);
        world->SetTimeOfDay(c.timeOfDay);
        const std::vector<std::uint32_t> frame = DrawWorldFrame();
        ASSERT_EQ(frame.size(), 160u * 120u);
        for (const auto& [x, y] : {std::pair{80, 60}, std::pair{20, 100}, std::pair{140, 20}})
            EXPECT_TRUE(Near(frame[std::size_t(y * 160 + x)], c.expected, 3))
                << std::hex << frame[std::size_t(y * 160 + x)] << " at " << std::dec << x << "," << y;
    }
}
