// The demo map's tank driven by the controlled soldier: the wheel moves the designated target up
// or down the screen without taking the tank out of his hands, the crosshair names the friendly
// soldier it rests on, and once the mission has its result the turret holds and the gun is silent.
#include "tests/mission/WeaponPlayFixture.h"
#include "tests/mission/LooseItems.h"

#include "items/vehicles/TankVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "renderer/Device.h"
#include "world/World.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class DemoTankDriverTest : public WeaponPlayFixture {
protected:
    void SetUp() override
    {
        WeaponPlayFixture::SetUp();
        tank = looseitems::Named<TankVehicleItem>(mission->level.looseItems, "Demo Tank");
        ASSERT_NE(tank, nullptr);
        ASSERT_TRUE(mission->level.vehicles->Enter(*tank, *leader));
        ASSERT_EQ(leader->GetHeldItem(), tank);
        camera = mission->level.camera;
        ASSERT_NE(camera, nullptr);
        Frames(5); // the camera settles behind the turret
    }

    // How far the point lies off the camera's ray through the pixel.
    float OffRay(int x, int y, const Vector3& point)
    {
        HitResult ray;
        camera->ScreenToRay(float(x), float(y), &ray);
        Vector3 direction = ray.direction;
        direction.Normalize();
        const Vector3 way = point - ray.origin;
        return (way - direction * way.Dot(direction)).Length();
    }

    // The width one pixel covers at the point's distance from the camera.
    float PixelWidthAt(const Vector3& point)
    {
        HitResult ray;
        camera->ScreenToRay(0.0f, 0.0f, &ray);
        const float width = float(Application::Instance()->GetDevice()->GetTargetWidth());
        return (point - ray.origin).Length() * 2.0f * std::tan(camera->GetFov() / 2.0f) / width;
    }

    static float Angle(const Vector3& a, const Vector3& b)
    {
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.Dot(b))));
    }

    TankVehicleItem* tank = nullptr;
    Camera* camera = nullptr;
};

TEST_F(DemoTankDriverTest, TheWheelMovesTheDesignationUpOrDownTheScreenAndTheDriverKeepsTheTank)
{
    struct Case {
        const char* name;
        bool wheelDown; // a step towards the previous item: the point moves up the screen
        bool tracking;  // from the tracked target, else from the gun's aim point
        float fieldOfView; // 0 keeps the camera's
        bool fiveDesignations; // a pixel turns the aim so little that the fifth designation ends it
    };
    const Case cases[] = {
        {"wheel down, from the gun's aim", true, false, 0.0f, false},
        {"wheel up, from the gun's aim", false, false, 0.0f, false},
        {"wheel down, from the tracked target", true, true, 0.0f, false},
        {"wheel up, zoomed far in", false, false, 0.01f, true},
    };
    const float normalView = camera->GetFov();
    Device* device = Application::Instance()->GetDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tank->AimAlongGun();
        tank->tracking = c.tracking;
        if (c.tracking)
            tank->DesignateTarget(device->GetTargetWidth() * 5 / 8, device->GetTargetHeight() / 2);
        camera->SetFov(c.fieldOfView > 0.0f ? c.fieldOfView : normalView);
        camera->UpdateTransform(0.0f);

        const Vector3 from = c.tracking ? tank->targetPoint : tank->gunAimPoint;
        int x = 0, y = 0;
        ASSERT_TRUE(tank->ScreenPosition(from, x, y));
        EXPECT_LT(OffRay(x, y, from), PixelWidthAt(from)) << "the step starts at the point's own pixel";
        const Vector3 before = tank->gun.targetDirection;
        application->MouseWheel(c.wheelDown, 400, 300);

        // The new target lies on the ray of one of the five pixels 10, 20 ... 50 up or down.
        int designations = 0;
        float nearest = 3.4e38f;
        for (int k = 1; k <= 5; ++k) {
            const float off = OffRay(x, y + (c.wheelDown ? -10 : 10) * k, tank->targetPoint);
            if (off < nearest)
                nearest = off, designations = k;
        }
        ASSERT_LT(nearest, PixelWidthAt(tank->targetPoint)) << "designated off the column of steps";
        const float turned = Angle(before, tank->gun.targetDirection);
        if (c.fiveDesignations) {
            EXPECT_EQ(designations, 5);
            EXPECT_LT(turned, TankVehicleItem::kLeastStepAngle);
        } else {
            EXPECT_GE(turned, TankVehicleItem::kLeastStepAngle);
        }
        EXPECT_EQ(mission->controls.pendingItem, nullptr);
    }
    camera->SetFov(normalView);

    // Past the mission's delay for taking a stepped-to item, the driver still holds the tank.
    Frames(120);
    EXPECT_EQ(leader->GetHeldItem(), tank);
    EXPECT_EQ(tank->owner, leader);
}

TEST_F(DemoTankDriverTest, TheCrosshairNamesAFriendlySoldierWithinReach)
{
    ASSERT_GT(mission->roster.localSquad->GetMemberCount(), 1);
    Character* member = mission->roster.localSquad->GetMember(1);
    HitResult eye;
    camera->ScreenToRay(0.0f, 0.0f, &eye);
    Vector3 ahead = tank->GetForward();
    ahead.y = 0.0f;
    ahead.Normalize();

    struct Case {
        const char* name;
        Character* who;
        float distance; // from the camera
        bool dead;
        const char* label;
    };
    Character* stranger = NewTarget(Vector3()); // of another side
    // The fallen one last: a body stays where it fell.
    const Case cases[] = {
        {"a squad member near", member, 70.0f, false, "Friendly Soldier"},
        {"a squad member beyond reach", member, 130.0f, false, ""},
        {"a hostile soldier", stranger, 70.0f, false, ""},
        {"a fallen squad member", member, 70.0f, true, "Friendly Soldier (KIA)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Character* other : {member, stranger})
            other->SetPosition(0.0f, -1000.0f, 0.0f); // out of the way
        const Vector3 at = eye.origin + ahead * c.distance;
        c.who->SetPosition(at.x, mission->level.world->GetFloorHeight(at + Vector3(0.0f, 50.0f, 0.0f), nullptr), at.z);
        c.who->health = c.dead ? 0 : 100;
        for (Character* other : {member, stranger})
            other->Update(0.0f);
        Vector3 chest;
        c.who->GetAimPoint(1, &chest);
        int x = 0, y = 0;
        ASSERT_TRUE(tank->ScreenPosition(chest, x, y));
        tank->gun.crosshairX = x;
        tank->gun.crosshairY = y;
        tank->UpdateCrosshairLabel();
        EXPECT_EQ(tank->GetCrosshairLabel().text, c.label);
    }
}

TEST_F(DemoTankDriverTest, OnceTheMissionHasItsResultTheTurretHoldsAndTheGunIsSilent)
{
    Device* device = Application::Instance()->GetDevice();
    const float before = tank->gun.turretYaw;
    // A target far to the left: the turret turns for seconds.
    tank->DesignateTarget(device->GetTargetWidth() / 10, device->GetTargetHeight() / 2);
    Frames(3);
    ASSERT_FALSE(tank->gun.turretAligned);
    ASSERT_NE(tank->gun.turretYaw, before) << "the turret did not start turning";

    mission->SetMissionResult(1);
    Frames(1);
    const float yaw = tank->gun.turretYaw;
    const float elevation = tank->gun.gunElevation;
    const int shots = tank->GetShotsFired();
    const int shells = tank->gun.shells;
    // The driver asks for a shot and holds the trigger.
    tank->BeginUse(true);
    Frames(60);
    EXPECT_EQ(tank->gun.turretYaw, yaw) << "the turret turned on after the end";
    EXPECT_EQ(tank->gun.gunElevation, elevation);
    EXPECT_EQ(tank->GetShotsFired(), shots) << "the gun fired after the end";
    EXPECT_EQ(tank->gun.shells, shells);
    EXPECT_EQ(leader->GetHeldItem(), tank);
}

} // namespace
