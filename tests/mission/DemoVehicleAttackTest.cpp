// The demo map's tank manned by an enemy: in its vehicle attack the soldier turns the tank's gun on
// the car the squad's leader drives and its shells wear the car's armour down.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/ai/Soldier.h"
#include "engine/mesh/MeshNode.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/services/MissionVehicles.h"

#include <cmath>

TEST_F(DemoLevelTest, AnEnemyTankCrewTurnsItsGunOnTheLeadersCarAndDamagesIt)
{
    MissionState* mission = Load(1);
    auto* tank = NamedVehicle<TankVehicleItem>(mission, "Demo Tank");
    auto* car = NamedVehicle<PassengerVehicleItem>(mission, "Demo Car");
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_TRUE(tank && car && leader);
    // The nearest enemy on foot (the truck's driver keeps his own wheel).
    Enemy* crew = nullptr;
    for (Enemy* enemy : Enemies(mission))
        if (!enemy->IsRiding() && (!crew || Distance2D(enemy, tank->body->position.x, tank->body->position.z) <
                                                Distance2D(crew, tank->body->position.x, tank->body->position.z)))
            crew = enemy;
    ASSERT_NE(crew, nullptr);
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *crew));
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *leader));

    // The car stands 70 units off the tank's left side: the turret must turn a quarter.
    const Vector3 left = tank->body->rotation.Transform(Vector3(-1.0f, 0.0f, 0.0f));
    Vector3 at = tank->body->position + left * 70.0f;
    float ground = 0.0f;
    Vector3 normal;
    ASSERT_TRUE(mission->level.vehicles->GroundBelow(at + Vector3(0.0f, 500.0f, 0.0f), ground, normal));
    car->body->position = Vector3(at.x, ground + 4.0f, at.z);
    for (int frame = 0; frame < 30; ++frame)
        car->Update(DemoLevelTest::frame);
    const float armour = car->GetArmor();
    const float turretBefore = tank->gun.turretYaw;

    float time = 0.0f;
    while (car->GetArmor() >= armour && time < 20.0f) {
        // What its senses would hand it: the leader, seen and hostile, and the crew alerted.
        crew->alerted = true;
        crew->SetTarget(leader, 20000.0f, true);
        crew->UpdateAI(DemoLevelTest::frame);
        tank->Update(DemoLevelTest::frame);
        car->Update(DemoLevelTest::frame);
        Step(mission);
        time += DemoLevelTest::frame;
    }
    EXPECT_GT(std::fabs(tank->gun.turretYaw - turretBefore), 1.0f) << "the turret turned onto the car";
    EXPECT_LT(tank->gun.shells, TankGun::kShells);
    EXPECT_LT(car->GetArmor(), armour) << "after " << time << " s";
}
