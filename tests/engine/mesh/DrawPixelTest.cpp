/*
 * Renders into a 320 by 240 window and reads the finished frame back as one 32-bit word per pixel
 * to check what was drawn. The fixture opens the window only after the base renderer fixture's own
 * setup, so each test starts with a ready device. One test draws the demo crate lit by ambient
 * light alone, then looks for the plank and seam colours down the centre column and for black
 * corners. The other draws a line of text with a bitmap font and checks that bright pixels appear
 * only inside the text's box.
 */
#include <memory>

#include "engine/camera/Camera.h"
#include "engine/font/BitmapFont.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/qMesh.h"
#include "engine/material/Material.h"
#include "tests/renderer/RendererFixture.h"
#include "tests/support/FramePixels.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Every test gets a device whose back buffer matches kWidth by kHeight, which the frame-size
// asserts depend on.
class DrawPixelTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        OpenWindowed(kWidth, kHeight);
    }
};

} // namespace

TEST_F(DrawPixelTest, DemoCrateCoversTheCentreInItsTextureColours)
{
    Camera camera(device);
    camera.position = Vector3(0, 0.5f, -3);
    camera.UpdateTransform(0.0f);
    MeshNode crate;
    crate.Load(device, (std::string(BEXAL_DATA_DIR) + "/GameData/Models/Props/crate.q3d").c_str(), nullptr, 0);
    crate.UpdateTransform(0.0f);
    // Lit by the white ambient light alone, no lamp: texture x material colour (the crate's black
    // vertices give off no light).
    device->SetAmbient(0xFFFFFFFFu);

    device->SetClearColor(0xFF000000u);
    // BeginFrame and EndFrame report success as 0; ASSERT stops the test there, since reading back
    // a frame that failed to render would make every pixel check meaningless.
    ASSERT_EQ(device->BeginFrame(true, true), 0);
    EXPECT_TRUE(crate.Draw(device));
    ASSERT_EQ(device->EndFrame(true, true), 0);
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    ASSERT_EQ(frame.size(), std::size_t(kWidth * kHeight));

    // The crate's face fills the middle: down the centre column lie planks and their dark seams
    // (a quarter of the texture's height apart); the corners stay clear.
    int planks = 0, seams = 0;
    // Rows 80 to 159 of column 160, the middle third of the height. Near yields a bool, added as 0
    // or 1, so each counter is a number of rows.
    for (int y = kHeight / 2 - 40; y < kHeight / 2 + 40; ++y) {
        const std::uint32_t pixel = frame[std::size_t(y * kWidth + kWidth / 2)];
        planks += Near(pixel, 0x8A6A3Cu, 12);
        seams += Near(pixel, 0x5A4426u, 12);
    }
    // More than 20 of the 80 rows must match the plank colour and at least one must match the seam
    // colour, which shows the texture's pattern was drawn, not a flat fill.
    EXPECT_GT(planks, 20);
    EXPECT_GT(seams, 0);
    // Both corners must equal 0, so nothing may be drawn there.
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[std::size_t(kWidth * kHeight - 1)], 0u);
}

TEST_F(DrawPixelTest, ALineOfTextLightsPixelsOnlyWhereItIsWritten)
{
    BitmapFont font;
    font.Load(device, (std::string(BEXAL_DATA_DIR) + "/GameData/Fonts/arial.tga").c_str(),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#@$%&/()=+-'\",.;:<>_?^*{}|`~", 6, -5);
    device->SetClearColor(0xFF000000u);
    ASSERT_EQ(device->BeginFrame(true, true), 0);
    const char* text = "Hello World";
    // DrawText reports success with 1.
    EXPECT_EQ(font.DrawText(device, 20, 30, 1.0f, text), 1);
    ASSERT_EQ(device->EndFrame(true, true), 0);
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    ASSERT_EQ(frame.size(), std::size_t(kWidth * kHeight));

    // The box starts at the draw position (20, 30). Its right edge allows 8 pixels beyond the
    // measured text width and its bottom is one line height down.
    const int right = 20 + font.GetTextWidth(text) + 8, bottom = 30 + font.GetLineHeight();
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Only pixels within 100 of white count as lit; dimmer pixels are skipped, so they
            // count neither inside nor outside the box.
            if (!Near(frame[std::size_t(y * kWidth + x)], 0xFFFFFFu, 100))
                continue;
            if (x >= 20 && x < right && y >= 30 && y < bottom)
                ++inside;
            else
                ++outside;
        }
    // Over 60 lit pixels in the box shows the text was drawn; none outside shows nothing strays
    // past the measured width and line height.
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
}
