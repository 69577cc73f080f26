// The views of the demo mission through the real program, headless, with a player's keys: the
// sights zoomed in the third-person view look past the leader's shoulder, and the camera that
// circles a lost mission's last scene stays above the ground at the foot of the rock rim.
#include "tests/mission/DemoProgramFixture.h"

#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

class DemoViewPlayTest : public DemoProgramFixture {
protected:
    // The camera's ray through the screen's centre.
    HitResult CentreRay() const
    {
        Device* device = Application::Instance()->GetDevice();
        HitResult ray;
        play.mission->level.camera->ScreenToRay(float(device->GetTargetWidth()) / 2.0f,
                                                float(device->GetTargetHeight()) / 2.0f, &ray);
        return ray;
    }
};

} // namespace

TEST_F(DemoViewPlayTest, ZoomedSightsInTheThirdPersonViewLookPastTheLeadersShoulder)
{
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    play.Turn(30);
    ASSERT_EQ(leader->viewMode, 1) << "the mission starts in the third-person view";
    const Vector3 before = play.mission->level.camera->world.GetTranslation();

    play.Tap(SDL_SCANCODE_B);
    play.Turn(60);
    ASSERT_TRUE(leader->zoomed);
    const Vector3 eye = leader->GetAimNode().world.GetTranslation();
    const Vector3 after = play.mission->level.camera->world.GetTranslation();
    EXPECT_LT((after - eye).Length(), (before - eye).Length()) << "zoomed, the view comes nearer";
    // The sights' line from the screen's centre passes the leader by.
    HitResult ray = CentreRay();
    EXPECT_FALSE(leader->IntersectRay(ray, 0)) << "the centre of the screen lies on the leader, "
                                               << ray.distance << " from the camera";

    // Zoomed off, the view goes back behind him.
    play.Tap(SDL_SCANCODE_B);
    play.Turn(60);
    EXPECT_FALSE(leader->zoomed);
    EXPECT_NEAR((play.mission->level.camera->world.GetTranslation() - leader->GetAimNode().world.GetTranslation()).Length(),
                (before - eye).Length(), 0.5f);
}

TEST_F(DemoViewPlayTest, TheOutcomeCameraOfALostMissionCirclesAboveTheGroundAtTheFootOfTheRim)
{
    // Three cells in from the map's western edge, where the rock rim rises 35 units within two
    // cells: the camera, 30 out and 21 up from the leader's head, circles over the rim's face.
    MissionState* mission = play.mission;
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    const float x = -290.0f, z = 0.0f;
    const float ground = mission->GetGroundHeight(Vector3(x, 1000.0f, z));
    leader->SetPosition(x, ground + 1.0f, z);
    leader->PlaceAt(x, ground + 1.0f, z);
    play.Turn(10);
    mission->SetMissionResult(MissionResult::Lost);

    // Once round, 16 seconds at an eighth of a turn a second, and a little more.
    float lowest = 1e9f;
    std::string where;
    for (int frame = 0; frame < 540; ++frame) {
        play.Turn();
        const Vector3 camera = mission->level.camera->world.GetTranslation();
        const float under = mission->GetGroundHeight(Vector3(camera.x, 1000.0f, camera.z));
        if (camera.y - under < lowest) {
            lowest = camera.y - under;
            char text[160];
            std::snprintf(text, sizeof text, "at frame %d the camera stands at (%.1f, %.1f, %.1f) over ground at %.1f",
                          frame, camera.x, camera.y, camera.z, under);
            where = text;
        }
    }
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Lost);
    EXPECT_GT(lowest, 0.5f) << where;
}
