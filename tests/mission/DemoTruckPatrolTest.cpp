// The enemy at the demo truck's wheel on a patrol route: he drives the truck along the route, and
// he waits with the brake on while another vehicle stands in his way. A tank crew's patrol begins
// with the gun turned ahead.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/ai/Soldier.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/map/MapObject.h"

#include <cmath>
#include <algorithm>
#include <iterator>
#include <vector>

namespace {

PassengerVehicleItem* PatrolTruck(MissionState* mission)
{
    for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
        if (vehicle->GetLinkedObject() && vehicle->GetLinkedObject()->HasPropText("enemyvehicle"))
            return vehicle;
    return nullptr;
}

Vector3 FlatForward(const PassengerVehicleItem& vehicle)
{
    Vector3 ahead = vehicle.GetForward();
    ahead.y = 0.0f;
    ahead.Normalize();
    return ahead;
}

// A route from where the truck stands: the given points, as offsets ahead and to the right.
void GiveRoute(Enemy& driver, const PassengerVehicleItem& truck, std::initializer_list<std::pair<float, float>> points)
{
    const Vector3 start = truck.body->position;
    const Vector3 ahead = FlatForward(truck);
    const Vector3 right(ahead.z, 0.0f, -ahead.x);
    driver.ClearPatrolPath();
    for (const auto& [along, side] : points) {
        Waypoint waypoint;
        waypoint.position = start + ahead * along + right * side;
        driver.AddPatrolWaypoint(waypoint);
    }
    driver.pathFollower.Start(driver.patrolPath);
    driver.waitTimer = 0.0f;
}

} // namespace

class DemoTruckPatrolTest : public DemoLevelTest {
protected:
    void SetUp() override
    {
        DemoLevelTest::SetUp();
        if (HasFatalFailure())
            return;
        mission = Load(1);
        truck = PatrolTruck(mission);
        ASSERT_NE(truck, nullptr) << Log();
        driver = dynamic_cast<Enemy*>(truck->owner);
        ASSERT_NE(driver, nullptr) << Log();
    }

    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step(mission);
            truck->Update(frame);
        }
    }

    // Puts a vehicle, standing still, where its body and its physics both are at the point.
    void Park(PassengerVehicleItem& vehicle, const Vector3& at)
    {
        float rotation[9];
        std::copy(std::begin(truck->body->rotation.m), std::end(truck->body->rotation.m), rotation);
        vehicle.SetNetworkState(at, rotation, 0.0, Vector3d(at.x, at.y, at.z), Vector3d(0.0, 0.0, 0.0),
                                Vector3d(0.0, 0.0, 0.0), 0);
    }

    MissionState* mission = nullptr;
    PassengerVehicleItem* truck = nullptr;
    Enemy* driver = nullptr;
};

TEST_F(DemoTruckPatrolTest, TheDriverTakesTheTruckAlongItsRouteAndTurnsWithIt)
{
    // Straight on for 40 units, then off to the right.
    GiveRoute(*driver, *truck, {{0.0f, 0.0f}, {40.0f, 0.0f}, {60.0f, 80.0f}});
    std::vector<Vector3> waypoints;
    for (const void* item : *driver->patrolPath)
        waypoints.push_back(static_cast<const Waypoint*>(item)->position);

    // It comes by each waypoint in turn, round the loop and back to the start.
    std::size_t reached = 1;
    for (int i = 0; i < 300 && reached <= waypoints.size(); ++i) {
        Run(1);
        const Vector3& next = waypoints[reached % waypoints.size()];
        if (Distance2D(truck->body->position, next.x, next.z) < 20.0f)
            ++reached;
    }
    EXPECT_GT(reached, waypoints.size()) << "waypoints reached " << reached - 1;
    EXPECT_EQ(driver->state, StateVehiclePatrol);
    EXPECT_EQ(truck->owner, driver);
    EXPECT_LT(Distance2D(driver, truck->body->position.x, truck->body->position.z), 10.0f) << "he rides with it";
}

TEST_F(DemoTruckPatrolTest, AVehicleInTheWayHoldsTheTruckUntilItIsGone)
{
    auto* car = NamedVehicle<PassengerVehicleItem>(mission, "Demo Car");
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_TRUE(car && leader);
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *leader));
    const Vector3 start = truck->body->position;
    const Vector3 ahead = FlatForward(*truck);
    GiveRoute(*driver, *truck, {{0.0f, 0.0f}, {80.0f, 0.0f}, {160.0f, 0.0f}});

    // The car stands 20 units ahead on the route.
    const Vector3 blocking = start + ahead * 20.0f;
    Park(*car, Vector3(blocking.x, start.y, blocking.z));
    Run(90);
    EXPECT_EQ(driver->state, StateVehiclePatrol);
    EXPECT_LT(Distance2D(truck->body->position, start.x, start.z), 3.0f) << "held behind the car";
    EXPECT_TRUE(truck->Controls().handbrake) << "braking";
    EXPECT_FALSE(truck->Controls().forward);

    // The car is taken far aside: the way is free again.
    const Vector3 aside = start + Vector3(ahead.z, 0.0f, -ahead.x) * 300.0f;
    Park(*car, Vector3(aside.x, start.y, aside.z));
    Run(150);
    EXPECT_FALSE(truck->Controls().handbrake);
    EXPECT_GT((truck->body->position - start).Dot(ahead), 10.0f) << "on its way";
}

// A tank crew starting a patrol turns the gun back to straight ahead; with no route to drive the
// tank keeps its brake on.
TEST_F(DemoLevelTest, ATankPatrolStartsWithTheGunAheadAndBrakesWithoutARoute)
{
    MissionState* mission = Load(1);
    auto* tank = NamedVehicle<TankVehicleItem>(mission, "Demo Tank");
    ASSERT_NE(tank, nullptr);
    Enemy* crew = nullptr;
    for (Enemy* enemy : Enemies(mission))
        if (!enemy->IsRiding() && !crew)
            crew = enemy;
    ASSERT_NE(crew, nullptr);
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *crew));
    crew->ClearPatrolPath();
    tank->gun.targetDirection = Vector3(1.0f, 0.0f, 0.0f);
    tank->Controls().forward = 1;

    crew->SetState(StateVehiclePatrol, Soldier::kNoLimit);
    crew->UpdateAI(frame);
    EXPECT_EQ(tank->gun.targetDirection.x, 0.0f);
    EXPECT_EQ(tank->gun.targetDirection.z, 1.0f);
    EXPECT_TRUE(tank->Controls().handbrake);
    EXPECT_FALSE(tank->Controls().forward);
}
