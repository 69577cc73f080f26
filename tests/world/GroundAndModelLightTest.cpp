// Ground and models under one light: a white box standing on white ground, drawn headless and read
// back, by day, by night and by night under a lamp high above. The box's top is lit by the device,
// the ground by its vertex colours; both face up, so both must come out about as bright, and night
// must be darker than day without going black.
#include <cstdint>
#include <vector>

#include "tests/support/FramePixels.h"
#include "tests/world/WorldFixture.h"

namespace {

class GroundAndModelLightTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WriteFile("Maps/tWorld/0.tga", WriteTga(TgaImage(16, 16, 0xFFFFFFFFu), 24));
        Q3dObject slab;
        slab.materials.push_back(Q3dMaterial{});
        AddQ3dBox(slab, 50, 5, 50, 0);
        WriteFile("Maps/tWorld/slab.q3d", WriteQ3dModel({slab}));
    }

    // The map with the box at the centre, and a lamp 40 units above it when asked.
    void LoadSlab(bool lamp)
    {
        MapFile file = FlatTerrain();
        file.entries = {{"slab.q3d", "slab", {}, 0, 0}, {"box2.q3d", "lamp", {"light 100 0.3 0.3 0.2"}, 0, 0}};
        file.placements = {At(0, 0, 0)};
        if (lamp)
            file.placements.push_back(At(0, 40, 0, 1));
        // Set 0 is a day whose light stays below white, so that the sun's share shows; set 1 a
        // dark night of dim blue ambient light and a faint moon.
        const float day[6] = {0.45f, 0.45f, 0.45f, 0.6f, 0.6f, 0.6f};
        const float night[6] = {0.22f, 0.22f, 0.32f, 0.15f, 0.15f, 0.25f};
        for (int i = 0; i < 6; ++i) {
            file.lighting[4 + i][0] = day[i];
            file.lighting[4 + i][1] = night[i];
        }
        for (int set = 0; set < 2; ++set) {
            file.lighting[0][set] = 1.0f; // no fog
            file.lighting[10][set] = 0.0f;
        }
        Load(file);
        // Near: the fixture's sky box reaches 50 units around the camera.
        LookFrom(Vector3(0, 12, -12), Vector3(0, 0, 0));
    }

    // Mean of red, green and blue over a rectangle of the 160 x 120 frame.
    static float Brightness(const std::vector<std::uint32_t>& frame, int left, int top, int right, int bottom)
    {
        float sum = 0.0f;
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x, ++count) {
                const std::uint32_t p = frame[std::size_t(y * 160 + x)];
                sum += float((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3.0f;
            }
        return sum / float(count);
    }
};

} // namespace

struct LightCase {
    const char* name;
    int timeOfDay;
    bool lamp;
};

constexpr LightCase kLightCases[] = {{"day", 0, false}, {"night", 1, false}, {"night under a lamp", 1, true}};

TEST_F(GroundAndModelLightTest, TheBoxAndTheGroundBesideItTakeTheSameLightByDayAndByNight)
{
    float ground[3] = {};
    for (int n = 0; n < 3; ++n) {
        const LightCase& c = kLightCases[n];
        SCOPED_TRACE(c.name);
        LoadSlab(c.lamp);
        ASSERT_EQ(world->lights.size(), c.lamp ? 1u : 0u);
        world->SetTimeOfDay(c.timeOfDay);
        DrawWorldFrame();
        const std::vector<std::uint32_t> frame = DrawWorldFrame();
        ASSERT_EQ(frame.size(), 160u * 120u);
        const float top = Brightness(frame, 70, 50, 90, 70); // the box's top in the middle
        ground[n] = Brightness(frame, 0, 100, 30, 120);      // the ground at the lower left
        EXPECT_GT(top, 20.0f);
        EXPECT_NEAR(ground[n] / top, 1.0f, 0.15f) << "ground " << ground[n] << ", box " << top;
    }
    // Night is dark, but a soldier can still be made out on the ground; a lamp lights it up.
    EXPECT_LT(ground[1], ground[0] * 0.6f);
    EXPECT_GT(ground[1], 40.0f);
    EXPECT_GT(ground[2], ground[1] + 40.0f);
}
