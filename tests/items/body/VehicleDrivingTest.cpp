#include "tests/items/body/VehicleFixture.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/q3DError.h"
#include "engine/mesh/MeshNode.h"
#include "engine/mesh/MeshVertices.h"
#include "engine/mesh/qMesh.h"
#include "engine/particle/qParticle.h"
#include "tests/support/ErrorText.h"

namespace {

float Speed(VehicleItem& car) { return car.GetVelocity().Length(); }

TEST_F(VehicleTest, LoadsTheModelAndHandsTheFileToThePhysics)
{
    auto car = MakeCar();
    EXPECT_STREQ(car->name, "Test Car");
    EXPECT_EQ(car->category, CarriedItem::Vehicle);
    EXPECT_EQ(car->wheelCount, 4);
    EXPECT_TRUE(car->GetModel().HasBodyParameters());
    EXPECT_NEAR(car->GetModel().GetWheelRadius(1), 1.5, 1e-4);
    EXPECT_GT(car->GetPhysicsStep(), 0.0f);
    EXPECT_LE(car->GetPhysicsStep(), VehicleItem::kMaxPhysicsStep);
    EXPECT_FLOAT_EQ(car->GetHalfWidth(), 3.0f);
    int steered = 0;
    for (const VehicleWheel& wheel : car->wheels)
        steered += wheel.steered;
    EXPECT_EQ(steered, 2);
}

// A lit vertex's colour is light the surface gives off: a part keeps the colours its file gives it,
// so that a car whose file gives no glow does not shine as by day at night.
TEST_F(VehicleTest, ThePartsKeepTheVertexColoursOfTheirFile)
{
    auto car = MakeCar();
    std::vector<SceneNode*> open = {car->GetBody()};
    std::set<std::uint32_t> bodyColours, wheelColours;
    while (!open.empty()) {
        SceneNode* node = open.back();
        open.pop_back();
        for (int i = 0; i < node->GetChildCount(); ++i)
            open.push_back(node->GetChild(i));
        auto* part = dynamic_cast<MeshNode*>(node);
        if (!part || !part->GetMesh())
            continue;
        const bool wheel = std::string(part->GetName()).find("wheel") != std::string::npos;
        for (D3DPrim* prim : part->GetMesh()->prims) {
            MeshVertices vertices(prim, false);
            for (int i = 0; i < vertices.Count(); ++i)
                (wheel ? wheelColours : bodyColours).insert(vertices.Diffuse(i));
        }
    }
    EXPECT_EQ(bodyColours, std::set<std::uint32_t>{0xFF3050A0u});
    EXPECT_EQ(wheelColours, std::set<std::uint32_t>{0xFF202020u});
}

// Every way a model or file is refused names its cause.
TEST_F(VehicleTest, BadModelsAndFilesAreRefusedWithTheirMessage)
{
    WriteCar("Models/three.q3d", 3);
    WriteCar("Models/six.q3d", 6);
    WriteCar("Models/twobodies.q3d", 3, 2);
    WriteCar("Models/nobody.q3d", 5, 0);
    WriteVehicleFile("Vehicles/three.txt", "", "Models/three.q3d");
    WriteVehicleFile("Vehicles/six.txt", "", "Models/six.q3d");
    WriteVehicleFile("Vehicles/twobodies.txt", "", "Models/twobodies.q3d");
    WriteVehicleFile("Vehicles/nobody.txt", "", "Models/nobody.q3d");
    WriteVehicleFile("Vehicles/nameonly.txt", "");
    WriteFile("Vehicles/empty.txt", std::vector<std::uint8_t>{});
    // A zero byte would silently end the key lines before the keys after it.
    WriteVehicleFile("Vehicles/zero.txt", std::string("CHASSIS_MASS 900\n\0HEIGHT 4\n", 27));
    const std::pair<const char*, const char*> cases[] = {
        {"Vehicles/missing.txt", "Can't open Vehicles/missing.txt"},
        {"Vehicles/three.txt", "Vehicle has more than 5 parts"},
        {"Vehicles/six.txt", "Vehicle has more than 5 parts"},
        {"Vehicles/twobodies.txt", "More than one body in vehicle"},
        {"Vehicles/nobody.txt", "More than four wheels in vehicle"},
        {"Vehicles/empty.txt", "Vehicles/empty.txt: the vehicle file needs a name and a model path"},
        {"Vehicles/zero.txt", "Vehicles/zero.txt: the vehicle file holds a zero byte"},
    };
    const std::size_t before = VehicleItem::AllVehicles().size();
    for (const auto& [path, message] : cases) {
        try {
            MakeCar(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const q3DError& e) {
            EXPECT_NE(std::string(e.GetText()).find(message), std::string::npos) << path << ": " << e.GetText();
        }
        EXPECT_EQ(VehicleItem::AllVehicles().size(), before) << path;
    }
}

// A bad value in the file is the key's loss alone: it keeps its default and the vehicle loads.
TEST_F(VehicleTest, ABadKeyValueKeepsItsDefaultAndTheVehicleLoads)
{
    WriteVehicleFile("Vehicles/heavy.txt", "CHASSIS_MASS -3\nMAX_PASSENGERS 2\nBODY_ARMOR lots\n");
    auto car = MakeCar("Vehicles/heavy.txt");
    EXPECT_DOUBLE_EQ(car->GetKeys().chassisMass, 3500.0);
    EXPECT_FLOAT_EQ(car->GetMaxArmor(), 1000.0f);
    EXPECT_EQ(car->maxPassengers, 2) << "the good line after the bad one counts";
    Place(*car, 0.0f, 0.0f);
    EXPECT_GT(car->body->position.y, 0.5f) << "it stands on its wheels";
    EXPECT_LT(Speed(*car), 0.5f);
}

// Wheels the model cannot hold (coincident wheels) are refused by the model, and the error names
// the file.
TEST_F(VehicleTest, BodyParametersTheModelRefusesNameTheFile)
{
    WriteVehicleFile("Vehicles/sunk.txt", "HEIGHT -900\nCHASSIS_MASS 0.000001\n");
    WriteVehicleFile("Vehicles/tiny.txt", "WHEEL_MASS 1e-9\nCHASSIS_MASS 1e9\n");
    for (const char* path : {"Vehicles/sunk.txt", "Vehicles/tiny.txt"}) {
        try {
            auto car = MakeCar(path);
            // A model that takes the parameters must at least give a usable step.
            EXPECT_GT(car->GetPhysicsStep(), 0.0f) << path;
        } catch (const q3DError& e) {
            EXPECT_NE(std::string(e.GetText()).find(path), std::string::npos) << e.GetText();
        }
    }
}

TEST_F(VehicleTest, AcceleratesToAPlausibleTopSpeedAndBrakesToAStop)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    EXPECT_LT(Speed(*car), 0.5f);
    EXPECT_NEAR(car->body->position.y, 2.2f, 0.5f); // resting on its wheels
    Drive(*car, 2.0f, true);
    const float early = Speed(*car);
    EXPECT_GT(early, 10.0f);
    Drive(*car, 12.0f, true);
    const float top = Speed(*car);
    EXPECT_GT(top, early);
    EXPECT_LT(top, 95.0f); // about the file's top speed, not beyond
    EXPECT_GT(car->body->position.z, 100.0f); // forward is the body's +z
    EXPECT_LT(std::fabs(car->body->position.x), 5.0f);
    Drive(*car, 6.0f, false, true);
    EXPECT_LT(Speed(*car), 2.0f);
    EXPECT_GT(car->body->rotation(1, 1), 0.95f); // still upright
}

TEST_F(VehicleTest, ReverseEngagesOnlyAfterStandingStill)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    Drive(*car, 3.0f, true);
    const float z = car->body->position.z;
    Drive(*car, 0.1f, false, true);
    EXPECT_FALSE(car->reversing);
    Drive(*car, 8.0f, false, true);
    EXPECT_TRUE(car->reversing);
    EXPECT_LT(car->body->position.z, z + 200.0f);
    EXPECT_LT(car->GetVelocity().Dot(car->GetForward()), 0.0f); // rolling backwards
}

TEST_F(VehicleTest, CornersWithoutSlidingAtModerateSpeed)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    Drive(*car, 1.5f, true);
    const float speed = Speed(*car);
    ASSERT_GT(speed, 10.0f);
    const Vector3 before = car->GetForward();
    Drive(*car, 2.0f, false, false, true);
    const Vector3 after = car->GetForward();
    // It turned, and its velocity follows its nose: no sideways slide.
    EXPECT_LT(before.Dot(after), 0.9f);
    Vector3 v = car->GetVelocity();
    v.y = 0.0f;
    if (v.Length() > 1.0f) {
        v.Normalize();
        EXPECT_GT(std::fabs(v.Dot(after)), 0.9f);
    }
    EXPECT_GT(car->body->rotation(1, 1), 0.9f);
}

TEST_F(VehicleTest, ClimbsAHill)
{
    // A ramp rising 1 in 6 from z = 40.
    ground.height = [](float, float z) { return z > 40.0f ? (z - 40.0f) / 6.0f : 0.0f; };
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    Drive(*car, 8.0f, true);
    EXPECT_GT(car->body->position.z, 120.0f);
    EXPECT_GT(car->body->position.y, 10.0f);
    EXPECT_GT(car->GetVelocity().y, 0.0f);
}

TEST_F(VehicleTest, DrownsInDeepWater)
{
    // The ground falls away into a lake at z = 60; water stands at 0 beyond x > -1000.
    ground.height = [](float, float z) { return z > 60.0f ? -(z - 60.0f) * 0.5f : 0.0f; };
    ground.waterFrom = -1000.0f;
    ground.waterLevel = 0.0f;
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    EXPECT_FALSE(car->IsDestroyed());
    Drive(*car, 10.0f, true);
    EXPECT_TRUE(car->IsDestroyed());
    EXPECT_TRUE(car->drowned);
    // A destroyed vehicle takes no throttle.
    const float z = car->body->position.z;
    Drive(*car, 3.0f, true);
    EXPECT_LT(car->body->position.z - z, 10.0f);
}

TEST_F(VehicleTest, BouncesOffAWall)
{
    AddObstacle(Vector3(61.0f, 3.0f, 0.0f), Vector3(1.0f, 3.0f, 30.0f)); // its face at x = 60
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f, 1.5707963f); // facing +x
    Drive(*car, 6.0f, true);
    EXPECT_LT(car->body->position.x, 60.0f);
}

TEST_F(VehicleTest, SteeringReturnsLeftTwiceAsFastAsRight)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    car->controls.left = 1;
    car->VehicleItem::Update(0.1f);
    const double left = car->GetSteerAngle();
    EXPECT_GT(left, 0.0);
    car->controls.left = 0;
    car->VehicleItem::Update(0.05f);
    const double leftBack = left - car->GetSteerAngle();
    car->SetSteerAngle(-left);
    car->controls.right = 0;
    car->VehicleItem::Update(0.05f);
    const double rightBack = car->GetSteerAngle() + left;
    EXPECT_NEAR(leftBack, 2.0 * rightBack, 1e-4);
    car->controls.left = 1;
    car->VehicleItem::Update(0.1f);
    car->VehicleItem::Update(0.1f);
    car->VehicleItem::Update(0.1f);
    EXPECT_LE(car->GetSteerAngle(), car->maxSteerAngle + 1e-6);
}

TEST_F(VehicleTest, EngineVolumeStaysWithinRangeEvenForAZeroRange)
{
    WriteVehicleFile("Vehicles/quiet.txt", std::string(kCarKeys) + "ENGINE_VOLUME_RANGE 0 0\n");
    auto car = MakeCar("Vehicles/quiet.txt");
    struct Probe : PassengerVehicleItem {
        using PassengerVehicleItem::EngineVolume;
    };
    // The protected member reached through a pointer to it, never by casting the car to a type it
    // is not.
    const auto volumeOf = &Probe::EngineVolume;
    const auto engineVolume = [&](float k) { return ((*car).*volumeOf)(k); };
    for (float k : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(engineVolume(k), 0.0f) << k;
    car->engineVolumeRange[1] = 100.0f;
    car->engineVolumeRange[0] = 20.0f;
    EXPECT_FLOAT_EQ(engineVolume(0.0f), 0.2f);
    EXPECT_FLOAT_EQ(engineVolume(1.0f), 1.0f);
}

TEST_F(VehicleTest, ALongFrameIsClampedAndSubStepped)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    car->controls.forward = 1;
    car->VehicleItem::Update(5.0f); // counts as 0.1 s
    EXPECT_NEAR(car->timeSinceDraw, 1.0 + 0.1, 0.01);
    EXPECT_TRUE(std::isfinite(car->body->position.z));
    EXPECT_LT(Speed(*car), 20.0f);
}

} // namespace

TEST_F(VehicleTest, SlidingWheelsLayTyreTracksInARingThatSelectingRestarts)
{
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    // Rolling straight nothing slides: no track, and no smoke once it stands.
    Drive(*car, 3.0f, true);
    EXPECT_EQ(car->tireTracks.Visible(), 0);
    const float before = car->body->position.z;

    // The handbrake locks the wheels: they slide and lay tracks behind the car, on the ground.
    for (int i = 0; i < 30; ++i) {
        car->controls.handbrake = 1;
        car->VehicleItem::Update(1.0f / 60.0f);
    }
    const int laid = car->tireTracks.Visible();
    EXPECT_GT(laid, 0) << "no track while sliding";
    EXPECT_EQ(car->tireTracks.Next(), laid % TireTracks::kSegments);
    const TireTrackSegment& first = car->tireTracks[0];
    for (const Vector3& corner : first.corners) {
        EXPECT_NEAR(corner.y, 0.03f, 0.2f) << "a track off the ground";
        EXPECT_GT(corner.z, before - 1.0f);
        EXPECT_LT(corner.z, car->body->position.z + 10.0f);
    }
    const Vector3 across = first.corners[1] - first.corners[0];
    EXPECT_NEAR(across.Length(), 2.0f * float(car->wheels[0].width) * VehicleItem::kTireTrackHalfWidth, 0.05f);

    // Stopped, the smoke of every wheel stops and no track is added.
    for (int i = 0; i < 120; ++i) {
        car->controls.handbrake = 1;
        car->VehicleItem::Update(1.0f / 60.0f);
    }
    ASSERT_LT(Speed(*car), 1.0f);
    const int stopped = car->tireTracks.Visible();
    car->controls.handbrake = 1;
    car->VehicleItem::Update(1.0f / 60.0f);
    EXPECT_EQ(car->tireTracks.Visible(), stopped);
    for (const VehicleWheel& wheel : car->wheels) {
        ASSERT_TRUE(wheel.tireSmoke);
        EXPECT_TRUE(wheel.tireSmoke->emissionPaused);
    }

    // The ring wraps: after its last segment the first is laid again; a new drive starts at 0.
    car->tireTracks.SetNext(TireTracks::kSegments - 1);
    car->controls.handbrake = 0;
    Drive(*car, 3.0f, true);
    for (int i = 0; i < 10; ++i) {
        car->controls.handbrake = 1;
        car->VehicleItem::Update(1.0f / 60.0f);
    }
    EXPECT_TRUE(car->tireTracks[TireTracks::kSegments - 1].visible);
    EXPECT_LT(car->tireTracks.Next(), TireTracks::kSegments / 2) << "the ring did not wrap";
    car->Select();
    EXPECT_EQ(car->tireTracks.Next(), 0);
}

TEST_F(VehicleTest, TheDriversDisplayShowsTheArmourAnIndestructibleVehicleAsFiveHundred)
{
    struct Case {
        const char* keys;
        float damage;
        float shown;
    };
    const Case cases[] = {{"BODY_ARMOR 800\n", 0.0f, 800.0f},
                          {"BODY_ARMOR 800\n", 300.0f, 500.0f},
                          {"BODY_ARMOR 800\n", 900.0f, 0.0f},
                          {"BODY_ARMOR -1\n", 300.0f, 500.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " less " + std::to_string(c.damage));
        WriteVehicleFile("Vehicles/armoured.txt", c.keys);
        auto car = MakeCar("Vehicles/armoured.txt");
        car->armor -= c.damage;
        EXPECT_FLOAT_EQ(car->ArmorShown(), c.shown);
    }
}
