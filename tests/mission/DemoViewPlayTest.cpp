// The views of the demo mission through the real program, headless, with a player's keys: the
// camera that circles a lost mission's last scene stays above the ground at the foot of the rock
// rim.
#include "tests/mission/DemoProgramFixture.h"

#include "engine/camera/Camera.h"

#include <cstdio>
#include <string>

namespace {

class DemoViewPlayTest : public DemoProgramFixture {
protected:
};

} // namespace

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
    mission->SetMissionResult(MissionState::Lost);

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
    EXPECT_EQ(mission->GetMissionResult(), MissionState::Lost);
    EXPECT_GT(lowest, 0.5f) << where;
}
