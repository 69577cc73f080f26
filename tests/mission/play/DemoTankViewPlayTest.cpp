// The demo tank's driver through the real program: taken with the use key beside its hull, the
// camera sits behind its turret and the treads roll while W drives it forward.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/mission/LooseItems.h"

#include "engine/camera/Camera.h"
#include "items/vehicles/TankVehicleItem.h"
#include "world/World.h"

#include <cmath>
#include <cstring>

namespace {

// Finds the demo tank among the mission's loose items once the program has started, so every test
// here begins with it in hand.
class DemoTankViewPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        // If the base setup already failed fatally, the mission may not be there to search.
        if (HasFatalFailure())
            return;
        tank = looseitems::Named<TankVehicleItem>(play.mission->level.looseItems, "Demo Tank");
        ASSERT_NE(tank, nullptr) << programrun::ReadFile("q3D.log");
    }

    TankVehicleItem* tank = nullptr;
};

} // namespace

TEST_F(DemoTankViewPlayTest, TheDriverWatchesFromBehindTheTurretAndTheTreadsRollAsHeDrives)
{
    ASSERT_NE(tank->GetTreadAnimation(), nullptr);
    const Matrix3& turn = tank->body->rotation;
    // The body's first rotation row with its height dropped gives a flat sideways direction, so
    // the point 9 units along it lies beside the hull.
    const Vector3 side(turn(0, 0), 0.0f, turn(0, 2));
    const Vector3 beside = tank->body->position + side * 9.0f;
    World* world = play.mission->level.world;
    // The floor is sampled from 30 units above that point, so the leader is put on the ground
    // there.
    play.Leader()->SetPosition(beside.x, world->GetFloorHeight(beside + Vector3(0.0f, 30.0f, 0.0f), nullptr), beside.z);
    play.Turn(2);
    play.LookAt(tank->body->position, 45);
    play.PushKey(SDL_SCANCODE_E, true);
    play.Turn();
    play.PushKey(SDL_SCANCODE_E, false);
    play.Turn(10);
    ASSERT_EQ(tank->owner, play.Leader());

    const Matrix4& turret = tank->GetTurretPart()->world;
    const Vector3 turretForward(turret(2, 0), turret(2, 1), turret(2, 2));
    Camera* camera = play.mission->level.camera;
    const Vector3 behind = camera->world.GetTranslation() - turret.GetTranslation();
    // The camera's offset from the turret, projected on the turret's forward row, comes out near
    // -35: it sits 35 units behind.
    EXPECT_NEAR(behind.Dot(turretForward), -35.0f, 1.0f); // the demo file's distance
    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 0);

    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(45);
    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 1) << tank->GetVelocity().Length();
    play.PushKey(SDL_SCANCODE_W, false);
    // Sixty frames after W is let go give the tank time to stop and its treads to halt.
    play.Turn(60);
    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 0) << tank->GetVelocity().Length();
}
