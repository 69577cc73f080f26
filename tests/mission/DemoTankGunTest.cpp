// The demo map's tank driven by the squad's leader: a point designated on the screen becomes the
// target where the camera's ray meets the world, the turret turns onto it, and a shot leaves the
// gun as a shell with its sound.
#include "tests/mission/DemoLevelFixture.h"

#include "engine/camera/Camera.h"
#include "engine/core/HitResult.h"
#include "engine/mesh/MeshNode.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/TankVehicleItem.h"
#include "media/Sound3D.h"
#include "mission/services/MissionVehicles.h"
#include "renderer/Device.h"

#include <cmath>
#include <cstring>

namespace {

TankVehicleItem* DemoTank(MissionState* mission)
{
    for (CarriedItem* item : mission->level.looseItems)
        if (std::strcmp(item->name, "Demo Tank") == 0)
            return dynamic_cast<TankVehicleItem*>(item);
    return nullptr;
}

// The horizontal angle between the turret's forward axis in the world and the way to the point.
float TurretOffTarget(TankVehicleItem& tank, const Vector3& point)
{
    const Matrix4& world = tank.GetTurretPart()->world;
    Vector3 forward(world(2, 0), 0.0f, world(2, 2));
    Vector3 way = point - world.GetTranslation();
    way.y = 0.0f;
    forward.Normalize();
    way.Normalize();
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, forward.Dot(way))));
}

} // namespace

TEST_F(DemoLevelTest, TheDriversDesignatedTargetTurnsTheTurretAndTheShotIsHeard)
{
    MissionState* mission = Load(1);
    TankVehicleItem* tank = DemoTank(mission);
    ASSERT_NE(tank, nullptr);
    Character* leader = mission->roster.controlledCharacter;
    ASSERT_NE(leader, nullptr);
    ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
    ASSERT_EQ(tank->owner, leader);
    for (int frame = 0; frame < 10; ++frame)
        tank->Update(frame == 0 ? 0.0f : DemoLevelTest::frame);

    // A point right of the screen's centre: the target lies on the camera's ray through it.
    Camera* camera = mission->level.camera;
    ASSERT_NE(camera, nullptr);
    camera->UpdateTransform(0.0f);
    Device* device = Application::Instance()->GetDevice();
    const int x = device->GetTargetWidth() * 7 / 8, y = device->GetTargetHeight() / 2;
    HitResult ray;
    camera->ScreenToRay(float(x), float(y), &ray);
    tank->DesignateTarget(x, y);
    Vector3 along = tank->targetPoint - ray.origin;
    ray.direction.Normalize();
    EXPECT_NEAR(along.Dot(ray.direction), along.Length(), 0.01f * along.Length());
    EXPECT_NEAR(along.Length(), tank->targetDistance, 0.01f * tank->targetDistance);
    const float before = TurretOffTarget(*tank, tank->targetPoint);
    EXPECT_GT(before, 0.05f) << "the turret has to turn";

    // 0.45 rad/s: the turn takes before / 0.45 seconds.
    const int frames = int(before / TankGun::kTurretRate / DemoLevelTest::frame) + 30;
    for (int frame = 0; frame < frames && !(tank->gun.turretAligned && tank->gun.gunAligned); ++frame)
        tank->Update(DemoLevelTest::frame);
    EXPECT_TRUE(tank->gun.turretAligned);
    EXPECT_LT(TurretOffTarget(*tank, tank->targetPoint), 0.03f);

    const std::size_t shells = mission->level.projectiles.size();
    EXPECT_TRUE(tank->BeginUse(true));
    tank->Update(DemoLevelTest::frame);
    ASSERT_EQ(mission->level.projectiles.size(), shells + 1);
    auto* shell = dynamic_cast<Rocket*>(mission->level.projectiles.front());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->minDamage, 800);
    ASSERT_NE(tank->GetFireHandle(), -1);
    EXPECT_TRUE(tank->GetFireSound()->IsPlaying(tank->GetFireHandle()));
    EXPECT_EQ(tank->gun.shells, TankGun::kShells - 1);
}
