// What a driven car stands on and how its engine and gears answer the driver: the wheels and the
// shadow on the floor of a map object (a slab over the terrain), the engine that takes longer than
// a frame to start, the gear that braking and coasting leave alone, and the drawn body where the
// model shows it.
#include "tests/items/body/VehicleFixture.h"

#include <cmath>
#include <string>

#include "engine/particle/qParticle.h"
#include "world/shadows/ShadowQuad.h"

namespace {

// The terrain at 0 and, over the square |x|, |z| < 20, a slab whose top lies at kSlabTop: the
// terrain's ground ignores it, the floor finds it from above.
class SlabGround : public GroundServices {
public:
    static constexpr float kSlabTop = 3.0f;
    bool FloorBelow(const Vector3& point, float& h, Vector3& normal) override
    {
        const bool over = std::fabs(point.x) < 20.0f && std::fabs(point.z) < 20.0f && point.y >= kSlabTop;
        if (!over)
            return GroundBelow(point, h, normal);
        h = kSlabTop;
        normal = Vector3(0.0f, 1.0f, 0.0f);
        return true;
    }
};

class VehicleFloorTest : public VehicleTest {
protected:
    std::unique_ptr<PassengerVehicleItem> MakeCarOn(VehicleServices& services, const std::string& keys = kCarKeys)
    {
        WriteVehicleFile("Vehicles/floor.txt", keys);
        return std::make_unique<PassengerVehicleItem>(services, "Vehicles/floor.txt");
    }

    // The car let down at x, z from the height, settled for a second.
    static void Settle(VehicleItem& car, float x, float y, float z)
    {
        car.body->position = Vector3(x, y, z);
        car.body->rotation = Matrix3();
        car.Select();
        for (int i = 0; i < 60; ++i)
            car.VehicleItem::Update(1.0f / 60.0f);
    }

    static void Frames(VehicleItem& car, int frames, bool forward, bool backward = false)
    {
        for (int i = 0; i < frames; ++i) {
            car.controls.forward = forward;
            car.controls.backward = backward;
            car.VehicleItem::Update(1.0f / 60.0f);
        }
    }

    static float Speed(VehicleItem& car) { return car.GetVelocity().Length(); }
};

} // namespace

TEST_F(VehicleFloorTest, TheWheelsAndTheShadowStandOnTheSlabNotOnTheTerrainUnderIt)
{
    SlabGround slab;
    auto car = MakeCarOn(slab);
    Settle(*car, 0.0f, SlabGround::kSlabTop + 4.0f, 0.0f);
    // The fixture's car rests 2.2 above what its wheels stand on.
    EXPECT_NEAR(car->body->position.y, SlabGround::kSlabTop + 2.2f, 0.5f) << "it fell through the slab";
    for (int i = 0; i < VehicleItem::kWheels; ++i)
        EXPECT_NE(car->GetModel().GetWheelGroundContact(i), -1) << "wheel " << i << " finds no ground";
    car->VehicleItem::Draw(device);
    ASSERT_TRUE(car->shadow);
    EXPECT_NEAR(car->shadow->world.m[13], SlabGround::kSlabTop + VehicleItem::kShadowLift, 1e-3f)
        << "the shadow lies on the terrain under the slab";
}

// A vehicle whose engine takes half a second to start drives once it has: the start is counted
// from taking the vehicle and from the engine falling to idle, not from every idling frame.
TEST_F(VehicleFloorTest, AnEngineSlowerToStartThanAFrameStartsAndDrives)
{
    auto car = MakeCarOn(ground, std::string(kCarKeys) + "ENGINE_START_TIME 0.5\n");
    Settle(*car, 0.0f, 3.0f, 0.0f);
    car->Select();
    Frames(*car, 24, true); // 0.4 s: still starting
    EXPECT_LT(Speed(*car), 0.5f) << "it drove before its engine started";
    Frames(*car, 60, true);
    EXPECT_GT(Speed(*car), 5.0f) << "the engine never started";
}

// Braking (the backward key while rolling forward) and coasting leave the forward gear in: the
// engine slows with the wheels instead of racing in reverse.
TEST_F(VehicleFloorTest, BrakingAndCoastingChangeNoGear)
{
    auto car = MakeCarOn(ground);
    Settle(*car, 0.0f, 3.0f, 0.0f);
    Frames(*car, 120, true);
    ASSERT_GT(car->GetModel().GetGear(), 0);
    struct Case {
        const char* name;
        bool backward;
    };
    for (const Case& c : {Case{"coasting", false}, Case{"braking", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(Speed(*car), 5.0f);
        const double engine = car->GetModel().GetEngineSpeed();
        Frames(*car, 6, false, c.backward);
        EXPECT_GT(car->GetModel().GetGear(), 0);
        EXPECT_LE(car->GetModel().GetEngineSpeed(), engine) << "the engine raced";
        Frames(*car, 60, true);
    }
}

// A wheel that strikes a steep face pushes the drawn chassis out along it: the body is drawn where
// the model shows it, its position and that push together.
TEST_F(VehicleFloorTest, TheBodyIsDrawnWithTheChassisPushedOutOfASteepFace)
{
    ground.height = [](float, float z) { return z > 12.0f ? (z - 12.0f) * 2.0f : 0.0f; };
    auto car = MakeCarOn(ground);
    Settle(*car, 0.0f, 3.0f, 0.0f);
    bool pushed = false;
    for (int i = 0; i < 300 && !pushed; ++i) {
        Frames(*car, 1, true);
        pushed = Length(car->GetModel().GetChassisOffset()) > 0.01;
    }
    ASSERT_TRUE(pushed) << "no wheel met the face";
    Vector3d shown;
    car->GetModel().GetPosition(shown);
    EXPECT_NEAR(car->body->position.x, shown.x, 1e-3);
    EXPECT_NEAR(car->body->position.y, shown.y, 1e-3);
    EXPECT_NEAR(car->body->position.z, shown.z, 1e-3);
}
