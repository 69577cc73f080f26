// The demo car's rules met through the real program: once the mission has its result the car
// stands still under its driver's held throttle.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"

namespace {

class DemoCarRulesProgramTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        car = NamedVehicle("Demo Car");
        ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
        vehicles = play.mission->level.vehicles.get();
    }

    PassengerVehicleItem* car = nullptr;
    MissionVehicles* vehicles = nullptr;
};

} // namespace

TEST_F(DemoCarRulesProgramTest, TheCarStandsStillUnderHeldThrottleOnceTheMissionHasItsResult)
{
    Player* leader = play.Leader();
    ASSERT_TRUE(vehicles->Enter(*car, *leader));
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(45);
    ASSERT_GT(car->GetSpeed(), PassengerVehicleItem::kExitSpeed) << "the car did not drive off";
    play.mission->SetMissionResult(1);
    play.Turn();
    const Vector3 stopped = car->body->position;
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, false);
    EXPECT_LT(car->body->position.DistanceSquared(stopped), 1e-6f) << "the car drove on after the end";
}
