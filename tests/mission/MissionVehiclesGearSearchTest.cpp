// The level's vehicles search their gears once for each engine curve and gear count, and a level
// loaded again searches again.
#include "tests/mission/DemoLevelFixture.h"

#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "physics/GearSearchMemo.h"

#include <vector>

TEST_F(DemoLevelTest, LevelVehiclesSearchTheirGearsOncePerCurveAndGearCount)
{
    for (int load = 1; load <= 2; ++load) {
        MissionState* mission = Load(1);
        ASSERT_TRUE(mission->level.vehicles) << "load " << load;
        MissionVehicles& vehicles = *mission->level.vehicles;
        // The demo's car, two trucks and tank: one engine curve, four forward gears, one reverse.
        const std::vector<PassengerVehicleItem*> made = vehicles.All();
        ASSERT_EQ(made.size(), 4u) << "load " << load;
        for (PassengerVehicleItem* vehicle : made) {
            EXPECT_EQ(vehicle->GetModel().GetForwardGearCount(), 4) << "load " << load;
            EXPECT_GT(vehicle->GetModel().GetGearValue(-1), 0.0) << "load " << load;
        }
        ASSERT_NE(vehicles.GearSearches(), nullptr);
        EXPECT_EQ(vehicles.GearSearches()->Searches(), 2) << "load " << load;
        mission->UnloadLevel();
    }
}
