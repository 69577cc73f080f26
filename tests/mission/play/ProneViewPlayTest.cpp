// Lying down in the first-person view of the demo mission through the real program, headless,
// with a player's keys: the eye stays above the valley's ground, lying still and crawling, and the
// picture shows the ground in its lower part, not the sky from below the ground.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "renderer/Device.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class ProneViewPlayTest : public DemoProgramFixture {
protected:
    // How far the camera stands above the ground under it.
    float EyeAboveGround() const
    {
        const Vector3 camera = play.mission->level.camera->world.GetTranslation();
        return camera.y - play.mission->GetGroundHeight(Vector3(camera.x, camera.y + 1000.0f, camera.z));
    }

    // The share of the picture's bottom quarter that has the colour of the sky at its top.
    static float SkyShareOfBottom(const std::vector<std::uint32_t>& pixels, int width, int height)
    {
        const std::uint32_t sky = pixels[std::size_t(width / 2)];
        int skyLike = 0, counted = 0;
        for (int y = height * 3 / 4; y < height; ++y)
            for (int x = 0; x < width; ++x, ++counted)
                skyLike += Near(pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)], sky, 12) ? 1 : 0;
        return counted ? float(skyLike) / float(counted) : 1.0f;
    }
};

TEST_F(ProneViewPlayTest, LyingDownInTheFirstPersonViewKeepsTheEyeAboveTheGround)
{
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    play.Turn(30);
    ASSERT_EQ(leader->viewMode, 1) << "the mission starts in the third-person view";
    play.Tap(SDL_SCANCODE_V, 5);
    ASSERT_EQ(leader->viewMode, 0);
    const float standing = EyeAboveGround();
    EXPECT_GT(standing, 2.0f);

    play.Tap(SDL_SCANCODE_Z, 60);
    ASSERT_EQ(leader->posture, 2) << "Z lies down";
    const float lying = EyeAboveGround();
    EXPECT_GT(lying, 0.3f) << "the eye of a soldier lying still";
    EXPECT_LT(lying, standing);

    // Crawling forward: the eye bobs, but never into the ground.
    play.PushKey(SDL_SCANCODE_W, true);
    float lowest = 1e9f;
    std::string where;
    for (int frame = 0; frame < 90; ++frame) {
        play.Turn();
        if (EyeAboveGround() < lowest) {
            lowest = EyeAboveGround();
            const Vector3 at = leader->position;
            char text[120];
            std::snprintf(text, sizeof text, "at frame %d, the soldier at (%.1f, %.1f, %.1f)", frame, at.x, at.y, at.z);
            where = text;
        }
    }
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn(10);
    EXPECT_EQ(leader->posture, 2);
    EXPECT_GT(lowest, 0.05f) << where;

    Device* device = application->GetDevice();
    const std::vector<std::uint32_t> pixels = ReadFrame(device);
    const int width = device->GetBackBuffer()->GetWidth(), height = device->GetBackBuffer()->GetHeight();
    ASSERT_EQ(pixels.size(), std::size_t(width) * std::size_t(height));
    EXPECT_LT(SkyShareOfBottom(pixels, width, height), 0.2f) << "the ground fills the bottom of the view";
}

} // namespace
