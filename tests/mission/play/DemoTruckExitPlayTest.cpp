// Leaving the demo truck as a player does, through the real program: walked up to from the start
// and entered with the use key where it stands on the hillside, it stays there while its driver
// touches nothing (at the frame rate of a fast machine and of a slow one), and the use key, tapped
// or held, puts him out beside it; driven a little and let go, it comes to a stop and lets him out
// the same way.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Application.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DemoTruckExitPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        truck = NamedVehicle("Demo Truck");
        ASSERT_NE(truck, nullptr) << programrun::ReadFile("q3D.log");
    }

    // Walks from the start to the truck's cab door and takes the wheel with the use key.
    void Enter()
    {
        const Matrix3& turn = truck->body->rotation;
        Vector3 ahead(turn(2, 0), 0.0f, turn(2, 2));
        ahead.Normalize();
        const Vector3 side(ahead.z, 0.0f, -ahead.x);
        const Vector3 cab = truck->body->position + ahead * 8.0f;
        const Vector3 door = cab + side * 8.0f;
        ASSERT_TRUE(play.WalkTo(door.x, door.z, false, 900, 1.5f)) << Where();
        play.LookAt(cab + Vector3(0.0f, 2.0f, 0.0f), 45);
        play.Tap(SDL_SCANCODE_E, 2);
        ASSERT_EQ(truck->owner, play.Leader()) << Where();
    }

    // The use key tapped, or held for a second, then let go.
    void PressUse(bool hold)
    {
        play.PushKey(SDL_SCANCODE_E, true);
        play.Turn(hold ? int(1.0f / play.frameSeconds) : 1);
        play.PushKey(SDL_SCANCODE_E, false);
        play.Turn(10);
    }

    // The driver is out, on his feet beside the truck's body.
    void ExpectOut(const char* what) const
    {
        EXPECT_EQ(truck->owner, nullptr) << what << ": " << Where();
        EXPECT_FALSE(play.Leader()->IsRiding()) << what << ": " << Where();
        const Vector3 apart = play.Leader()->position - truck->body->position;
        EXPECT_GT(std::hypot(apart.x, apart.z), 4.0f) << what << ": " << Where();
    }

    std::string Notices() const
    {
        std::string text;
        for (const Application::Notice& notice : application->GetNotices())
            text += notice.text + "\n";
        return text;
    }

    std::string Where() const
    {
        const Vector3 at = play.Leader()->position, body = truck->body->position;
        char text[200];
        std::snprintf(text, sizeof text, "the leader at (%.1f, %.1f, %.1f), the truck at (%.1f, %.1f, %.1f) at speed %.2f",
                      at.x, at.y, at.z, body.x, body.y, body.z, truck->GetSpeed());
        return text + std::string("\nnotices:\n") + Notices();
    }

    PassengerVehicleItem* truck = nullptr;
};

} // namespace

// The frame's game time: a fast machine's, and a slow one's (the real program in a software-drawn
// window runs at about ten frames a second).
constexpr float kFastFrame = 1.0f / 30.0f, kSlowFrame = 0.1f;

struct TruckExitCase {
    const char* name;
    float frame;
    bool hold;
};

class ParkedTruckExitPlayTest : public DemoTruckExitPlayTest, public testing::WithParamInterface<TruckExitCase> {};

TEST_P(ParkedTruckExitPlayTest, EnteredWhereItStandsItStaysAndTheUseKeyLetsTheDriverOut)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    const Vector3 parked = truck->body->position;
    // Five seconds at the wheel without a key: the truck stands on its slope.
    play.frameSeconds = GetParam().frame;
    play.Turn(int(5.0f / GetParam().frame));
    const Vector3 moved = truck->body->position - parked;
    EXPECT_LT(std::hypot(moved.x, moved.z), 1.0f) << Where();
    EXPECT_LT(truck->GetSpeed(), PassengerVehicleItem::kExitSpeed) << Where();
    application->ClearMessages();
    PressUse(GetParam().hold);
    ExpectOut(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Frames, ParkedTruckExitPlayTest,
                         testing::Values(TruckExitCase{"FastFramesTapped", kFastFrame, false},
                                         TruckExitCase{"SlowFramesTapped", kSlowFrame, false},
                                         TruckExitCase{"SlowFramesHeld", kSlowFrame, true}),
                         [](const testing::TestParamInfo<TruckExitCase>& info) { return std::string(info.param.name); });

TEST_F(DemoTruckExitPlayTest, DrivenALittleAndLetGoItStopsAndTheUseKeyLetsTheDriverOut)
{
    ASSERT_NO_FATAL_FAILURE(Enter());
    play.frameSeconds = kSlowFrame;
    play.Turn(5);
    const Vector3 parked = truck->body->position;
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(5);
    play.PushKey(SDL_SCANCODE_W, false);
    // Let go, it stops within a few seconds where it is, and stays there.
    for (int i = 0; i < 150 && !(truck->GetSpeed() < 0.5f); ++i)
        play.Turn();
    const Vector3 stopped = truck->body->position;
    const Vector3 moved = stopped - parked;
    EXPECT_GT(std::hypot(moved.x, moved.z), 3.0f) << Where();
    play.Turn(30);
    const Vector3 crept = truck->body->position - stopped;
    EXPECT_LT(std::hypot(crept.x, crept.z), 1.0f) << Where();
    application->ClearMessages();
    PressUse(false);
    ExpectOut("after the drive");
}
