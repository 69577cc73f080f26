// The demo car's rider through the real program: the leader boards the car a mate drives and looks
// about his seat with the mouse, from the car's chase distance.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <cmath>

namespace {

class DemoCarRiderProgramTest : public DemoProgramFixture {
protected:
    // The angle (radians, right positive) from the car's heading to the camera's.
    float CameraTurnFromCar() const
    {
        const Vector3 look = play.LookAhead();
        Vector3 heading = car->GetForward();
        heading.y = 0.0f;
        heading.Normalize();
        const Vector3 right(heading.z, 0.0f, -heading.x);
        return std::atan2(look.Dot(right), look.Dot(heading));
    }

    PassengerVehicleItem* car = nullptr;
};

} // namespace

TEST_F(DemoCarRiderProgramTest, TheRiderLooksAroundWithTheMouseFromTheCarsChaseDistance)
{
    car = NamedVehicle("Demo Car");
    ASSERT_NE(car, nullptr);
    MissionVehicles* vehicles = play.mission->level.vehicles.get();
    Player* leader = play.Leader();
    Player* mate = play.mission->squads.GetSquadMember(1);
    ASSERT_TRUE(leader && mate);
    ASSERT_TRUE(vehicles->Enter(*car, *mate)) << "the mate did not take the wheel";
    play.Turn(10);
    ASSERT_TRUE(vehicles->Enter(*car, *leader)) << "the leader did not board";
    ASSERT_TRUE(car->IsPassenger(leader));
    play.Turn(10);
    EXPECT_FLOAT_EQ(leader->attachOffset, float(car->thirdPersonCamDist));
    EXPECT_NE(leader->viewMode, 0) << "a rider sees the car from behind";

    const float before = CameraTurnFromCar();
    for (int i = 0; i < 30; ++i) {
        play.MoveMouse(150, 0);
        play.Turn();
    }
    const float after = CameraTurnFromCar();
    EXPECT_GT(after - before, 0.2f) << "the view did not turn with the mouse";
    EXPECT_FLOAT_EQ(leader->attachOffset, float(car->thirdPersonCamDist));
}
