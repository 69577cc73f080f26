// Ground and models under one light: a white box standing on white ground, drawn headless and read
// back, by day and by night. The box's top is lit by the device, the ground by its vertex colours;
// both face up, so both must come out about as bright, and night must be darker than day without
// going black.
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
        MapFile file = FlatTerrain();
        file.entries = {{"slab.q3d", "slab", {}, 0, 0}};
        file.placements = {At(0, 0, 0)};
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

TEST_F(GroundAndModelLightTest, TheBoxAndTheGroundBesideItTakeTheSameLightByDayAndByNight)
{
    float top[2], ground[2];
    for (int set = 0; set < 2; ++set) {
        world->SetTimeOfDay(set);
        DrawWorldFrame();
        const std::vector<std::uint32_t> frame = DrawWorldFrame();
        ASSERT_EQ(frame.size(), 160u * 120u);
        top[set] = Brightness(frame, 70, 50, 90, 70);     // the box's top in the middle
        ground[set] = Brightness(frame, 0, 100, 30, 120); // the ground at the lower left
        SCOPED_TRACE(set == 0 ? "day" : "night");
        EXPECT_GT(top[set], 20.0f);
        EXPECT_GT(ground[set], 20.0f);
        EXPECT_NEAR(ground[set] / top[set], 1.0f, 0.15f) << "ground " << ground[set] << ", box " << top[set];
    }
    // Night is dark, but a soldier can still be made out on the ground.
    EXPECT_LT(ground[1], ground[0] * 0.6f);
    EXPECT_GT(ground[1], 40.0f);
}
