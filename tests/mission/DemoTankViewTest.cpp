// The demo map's tank as its driver sees it: the camera behind the turret, turning with it, and
// the treads rolling while he drives forward on the W key.
#include "tests/mission/WeaponPlayFixture.h"
#include "tests/mission/LooseItems.h"

#include "items/vehicles/TankVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "renderer/Device.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kMoveForward = 0;

class DemoTankViewTest : public WeaponPlayFixture {
protected:
    void SetUp() override
    {
        WeaponPlayFixture::SetUp();
        tank = looseitems::Named<TankVehicleItem>(mission->level.looseItems, "Demo Tank");
        ASSERT_NE(tank, nullptr);
    }

    void DrawnFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            application->Update();
            application->Draw();
        }
    }

    TankVehicleItem* tank = nullptr;
};

TEST_F(DemoTankViewTest, TheCameraRidesTheTurretAndTheTreadsRollWhileItDrives)
{
    ASSERT_NE(tank->GetTreadAnimation(), nullptr);
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    ASSERT_EQ(leader->GetHeldItem(), tank);
    // The turret turned to the hull's right: the camera follows it there.
    tank->AimAt(tank->body->position + tank->body->rotation.Transform(Vector3(100.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(FramesUntil(300, [&] { return tank->gun.turretAligned; }));
    DrawnFrames(2);
    const Matrix4& turret = tank->GetTurretPart()->world;
    const Vector3 turretForward(turret(2, 0), turret(2, 1), turret(2, 2));
    EXPECT_LT(std::fabs(turretForward.Dot(tank->GetForward())), 0.2f);
    Camera* camera = mission->level.camera;
    const Vector3 behind = camera->world.GetTranslation() - turret.GetTranslation();
    EXPECT_NEAR(behind.Dot(turretForward), -35.0f, 1.0f); // the demo file's distance
    const Vector3 looking(camera->world(2, 0), 0.0f, camera->world(2, 2));
    EXPECT_GT(looking.Dot(turretForward) / looking.Length(), 0.95f);

    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 0);
    PressAction(kMoveForward);
    DrawnFrames(60);
    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 1) << tank->GetVelocity().Length();
    ReleaseAction(kMoveForward);
}

} // namespace
