// The squad at the demo car in the real program, headless, with the keys pushed as a player pushes
// them: the leader walks to the parked car with his squad behind him, stands beside it, gets in,
// drives off, steers and gets out while the car still rolls. Nobody dies of it and no body leaves
// the map.
#include "tests/mission/DemoProgramFixture.h"

#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DemoCarSquadPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        // The first death of the run, with where the car was and how fast, for the failure text.
        play.afterFrame = [this] {
            if (!firstDeath.empty())
                return;
            for (int i = 0; i < play.mission->squads.GetSquadSize(); ++i) {
                const Player* member = play.mission->squads.GetSquadMember(i);
                if (member == nullptr || member->health > 0)
                    continue;
                const PassengerVehicleItem* car = Car();
                char text[200];
                std::snprintf(text, sizeof text, "member %d dead at frame %d at %.1f %.1f %.1f, car at %.1f %.1f %.1f speed %.1f",
                              i, play.frame, member->position.x, member->position.y, member->position.z,
                              car ? car->body->position.x : 0.0, car ? car->body->position.y : 0.0,
                              car ? car->body->position.z : 0.0, car ? double(const_cast<PassengerVehicleItem*>(car)->GetSpeed()) : 0.0);
                firstDeath = text;
            }
        };
    }

    PassengerVehicleItem* Car() const
    {
        for (PassengerVehicleItem* vehicle : play.mission->level.vehicles->All())
            if (std::strcmp(vehicle->name, "Demo Car") == 0)
                return vehicle;
        return nullptr;
    }

    void Hold(SDL_Scancode key, int frames)
    {
        play.PushKey(key, true);
        play.Turn(frames);
        play.PushKey(key, false);
    }

    std::string firstDeath;
};

TEST_F(DemoCarSquadPlayTest, TheSquadLivesThroughStandingBesideEnteringDrivingAndLeavingTheCar)
{
    PassengerVehicleItem* car = Car();
    ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
    ASSERT_GE(play.mission->squads.GetSquadSize(), 2);
    const Vector3 at = car->body->position;
    ASSERT_TRUE(play.WalkTo(at.x + 8.0f, at.z, false, 600, 2.0f));
    // The squad catches up and stands about the parked car.
    play.LookAt(at, 90);
    EXPECT_EQ(firstDeath, "") << "beside the parked car";

    play.Tap(SDL_SCANCODE_E);
    ASSERT_EQ(car->owner, play.Leader()) << programrun::ReadFile("q3D.log");
    play.Turn(60);
    Hold(SDL_SCANCODE_W, 180);
    EXPECT_EQ(firstDeath, "") << "driving off";
    Hold(SDL_SCANCODE_D, 45);
    // He gets out as soon as the car lets him: still rolling, slower than the exit speed.
    for (int i = 0; i < 300 && !(car->GetSpeed() < PassengerVehicleItem::kExitSpeed); ++i)
        play.Turn();
    const float speed = car->GetSpeed();
    play.Tap(SDL_SCANCODE_E);
    ASSERT_EQ(car->owner, nullptr) << "out of the car";
    play.Turn(90);
    EXPECT_EQ(firstDeath, "") << "out at speed " << speed;
    EXPECT_GT(play.Leader()->health, 0);
    EXPECT_EQ(play.mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("out of bounds"), std::string::npos);
}

} // namespace
