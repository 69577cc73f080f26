// The demo map's car as its driver meets it: the bullet marks on its parked stand-in go when he
// takes it (the stand-in is put where the car stops next), and its damage smoke is among the
// level's running effects, drawn and run with them.
#include "tests/mission/WeaponPlayFixture.h"
#include "tests/mission/LooseItems.h"

#include "engine/particle/qParticle.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/environment/DecalManager.h"
#include "world/map/MapObject.h"

#include <cstring>

namespace {

class DemoVehicleMarksTest : public WeaponPlayFixture {
protected:
    void SetUp() override
    {
        WeaponPlayFixture::SetUp();
        car = looseitems::Named<PassengerVehicleItem>(mission->level.looseItems, "Demo Car");
        ASSERT_NE(car, nullptr);
        ASSERT_NE(car->GetLinkedObject(), nullptr);
    }

    int MarksOn(const MapObject* object)
    {
        int count = 0;
        for (int slot = 0; slot < DecalManager::kDecals; ++slot)
            count += DecalManager::GetDecal(slot).owner == object && DecalManager::GetDecal(slot).texture ? 1 : 0;
        return count;
    }

    PassengerVehicleItem* car = nullptr;
};

TEST_F(DemoVehicleMarksTest, TakingTheCarClearsTheMarksOnItsStandInAndItsSmokeRunsWithTheLevel)
{
    MapObject* standIn = car->GetLinkedObject();
    Device* device = Application::Instance()->GetDevice();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(DecalManager::AddDecal(device, "GameData/fx/bullethole.tga", standIn->GetPosition() + Vector3(float(i), 1.5f, 0.0f),
                                           Vector3(0.0f, 0.0f, -1.0f), standIn));
    ASSERT_EQ(MarksOn(standIn), 3);
    ASSERT_NE(car->damageSmoke, nullptr);
    EXPECT_TRUE(mission->level.particleEffects.Contains(car->damageSmoke));

    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *leader));
    ASSERT_EQ(leader->GetHeldItem(), car);
    EXPECT_EQ(MarksOn(standIn), 0);

    // Below a quarter of its armour the car smokes, drawn by the level's effects.
    car->ApplyDamage(int(car->GetMaxArmor() * 0.8f), car->body->position, Vector3(0.0f, 0.0f, 1.0f));
    for (int frame = 0; frame < 30; ++frame) {
        application->Update();
        application->Draw();
    }
    EXPECT_FALSE(car->damageSmoke->emissionPaused);
    EXPECT_GT(car->damageSmoke->GetLiveCount(), 0);
    EXPECT_TRUE(mission->level.particleEffects.Contains(car->damageSmoke));
}

} // namespace
