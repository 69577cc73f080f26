// The demo map's enemy truck on the road: the level makes it with an enemy at its wheel, armed with
// a knife and a rifle, and he stays at the wheel as the level runs, the truck carrying him.
#include "tests/mission/DemoLevelFixture.h"

#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TEST_F(DemoLevelTest, TheEnemyTruckOnTheRoadIsDrivenByAnArmedEnemy)
{
    MissionState* mission = Load(1);
    PassengerVehicleItem* truck = nullptr;
    for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
        if (vehicle->GetLinkedObject() && vehicle->GetLinkedObject()->HasPropText("enemyvehicle"))
            truck = vehicle;
    ASSERT_NE(truck, nullptr) << Log();
    EXPECT_STREQ(truck->name, "Demo Truck");
    const Vector3 start = mission->roster.controlledCharacter->position;
    EXPECT_GT(Distance2D(truck->body->position, start.x, start.z), 100.0f) << "away from the start";

    auto* driver = dynamic_cast<Enemy*>(truck->owner);
    ASSERT_NE(driver, nullptr) << "an enemy at the wheel\n" << Log();
    EXPECT_GT(driver->health, 0);
    EXPECT_EQ(driver->GetHeldItem(), truck);
    EXPECT_EQ(mission->level.vehicles->RidingVehicle(driver), truck);
    EXPECT_EQ(std::count(mission->level.characters.begin(), mission->level.characters.end(), driver), 1);
    const char* carried[] = {"Knife", "M4"};
    for (const char* name : carried)
        EXPECT_NE(driver->FindItemByName(name), nullptr) << name;
    // Until the truck's first frame he stands on what lies under it, where the start save finds him.
    const Vector3 body = truck->body->position;
    EXPECT_FLOAT_EQ(driver->position.x, body.x);
    EXPECT_FLOAT_EQ(driver->position.z, body.z);
    const float top = body.y + truck->boxSizes.y;
    EXPECT_GE(driver->position.y, mission->GetGroundHeight(Vector3(body.x, top + 10.0f, body.z)));
    EXPECT_LT(driver->position.y, top + 10.0f);
    EXPECT_NE(driver->position.y, body.y);

    // The level runs: he keeps the wheel and rides where the truck is, seated from its first frame.
    truck->Update(frame);
    EXPECT_FLOAT_EQ(driver->position.y, truck->body->position.y);
    for (int step = 0; step < 60; ++step) {
        truck->Update(frame);
        Step(mission);
    }
    EXPECT_EQ(truck->owner, driver);
    EXPECT_EQ(driver->GetHeldItem(), truck);
    EXPECT_LT(Distance2D(driver, truck->body->position.x, truck->body->position.z), 10.0f);
}

TEST_F(DemoLevelTest, TheTruckGoesWithItsDriverWhenThePopulationIsRemovedAndNoSpawnKeepsIt)
{
    MissionState* mission = Load(1);
    mission->RemoveMapPopulation();
    // The driver's inventory held the truck: it is deleted with him, and the spawn forgets it
    // rather than reading it when the respawns are next checked.
    mission->level.vehicles->RespawnDue(UINT32_MAX);
    const std::vector<PassengerVehicleItem*> alive = mission->level.vehicles->All();
    for (const MissionVehicles::Spawn& spawn : mission->level.vehicles->Spawns())
        EXPECT_TRUE(spawn.current == nullptr || std::find(alive.begin(), alive.end(), spawn.current) != alive.end())
            << spawn.file;
    EXPECT_EQ(mission->level.vehicles->All().size(), 3u) << "the car, the truck with the launcher and the tank stay";
}
