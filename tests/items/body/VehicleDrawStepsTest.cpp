// What a driven car shows and sounds beyond its motion: the damage smoke run by the level's
// effects, the wheels following the suspension over a bump, and the engine falling silent beyond
// the camera's far distance.
#include "tests/items/body/VehicleFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "engine/particle/qParticle.h"
#include "items/NoLevelItems.h"
#include "media/Sound3D.h"
#include "tests/characters/LoopbackVoices.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace {

// Ground services that keep the effects handed to the level, as the mission's list does.
class EffectKeepingGround : public GroundServices {
public:
    void AddParticleEffect(qParticle* effect) override { running.push_back(effect); }
    void RemoveParticleEffect(qParticle* effect) override { std::erase(running, effect); }
    std::vector<qParticle*> running;
};

class VehicleDrawStepsTest : public VehicleTest {
protected:
    struct CameraItems : NoLevelItems {
        explicit CameraItems(VehicleDrawStepsTest& test) : test(test) {}
        Camera* MissionCamera() override { return test.camera.get(); }
        VehicleDrawStepsTest& test;
    };

    void SetUp() override
    {
        VehicleTest::SetUp();
        soundSystem = OpenLoopbackSoundSystem();
        ASSERT_NE(soundSystem, nullptr);
        Application::Instance()->SetSoundSystem(soundSystem.get());
        std::filesystem::create_directories("Sound");
        WriteFile("Sound/engine.wav", WriteWave(std::vector<std::int16_t>(22050, 1000), 22050, 1));
        camera = std::make_unique<Camera>(device);
        camera->SetFar(200.0f);
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    }
    void TearDown() override
    {
        level.reset();
        camera.reset();
        Application::Instance()->SetSoundSystem(nullptr);
        soundSystem.reset();
        VehicleTest::TearDown();
    }

    void CameraAt(const Vector3& at)
    {
        camera->position = at;
        camera->UpdateTransform(0.0f);
    }

    std::unique_ptr<SoundSystem> soundSystem;
    std::unique_ptr<Camera> camera;
    CameraItems items{*this};
    std::optional<RunningLevel> level;
};

// The smoke is the level's to run and draw from the start (stopped); below a quarter of the
// armour it starts above the body, and it leaves the level's effects with the vehicle.
TEST_F(VehicleDrawStepsTest, TheDamageSmokeRunsAmongTheLevelsEffectsBelowAQuarterOfTheArmour)
{
    WriteVehicleFile("Vehicles/smoky.txt", std::string(kCarKeys) + "BODY_ARMOR 1000\n"
                                                                   "DAMAGE_SMOKE GameData/fx/fireSmoke.par\n"
                                                                   "DAMAGE_SMOKE_OFFSET 0 1 2\n");
    EffectKeepingGround effects;
    Character driver;
    {
        PassengerVehicleItem car(effects, "Vehicles/smoky.txt");
        ASSERT_NE(car.damageSmoke, nullptr);
        EXPECT_EQ(effects.running, std::vector<qParticle*>{car.damageSmoke});
        EXPECT_TRUE(car.damageSmoke->emissionPaused);
        Place(car, 0.0f, 0.0f);
        car.owner = &driver;
        struct Step {
            int damage;
            bool smokes;
        };
        for (const Step step : {Step{700, false}, Step{60, true}}) {
            car.ApplyDamage(step.damage, Vector3(), Vector3());
            car.VehicleItem::Update(1.0f / 60.0f);
            car.VehicleItem::Draw(device);
            EXPECT_EQ(!car.damageSmoke->emissionPaused, step.smokes) << car.GetArmor();
        }
        // Above the body's top (1.2) and its offset: up 1, forward 2.
        const Vector3 expected = car.body->position + Vector3(0.0f, 2.2f, 2.0f);
        EXPECT_LT((car.damageSmoke->position - expected).Length(), 0.3f);
        car.owner = nullptr;
    }
    EXPECT_TRUE(effects.running.empty());
}

// Over a bump under the front left wheel the body tilts; every wheel is drawn standing on the
// ground under it (centre one radius above), neither sunk into the bump nor hanging over the dip
// the tilt leaves under the others.
TEST_F(VehicleDrawStepsTest, EveryWheelStandsOnTheGroundUnderItOverABump)
{
    ground.height = [](float x, float z) {
        const float dx = x + 2.8f, dz = z - 4.5f;
        return 0.8f * std::exp(-(dx * dx + dz * dz) / 2.0f);
    };
    auto car = MakeCar();
    Place(*car, 0.0f, 0.0f);
    for (const VehicleWheel& wheel : car->wheels) {
        const Vector3 centre = wheel.part->world.GetTranslation();
        SCOPED_TRACE(testing::Message() << "wheel at " << wheel.part->position.x << ", " << wheel.part->position.z);
        EXPECT_NEAR(centre.y, ground.height(centre.x, centre.z) + 1.5f, 0.1f);
    }
}

// Beyond the camera's far distance the idle and drive sounds stop and do not start; back within
// it they play again.
TEST_F(VehicleDrawStepsTest, EnginesBeyondTheCamerasFarDistanceFallSilent)
{
    WriteVehicleFile("Vehicles/loud.txt", std::string(kCarKeys) + "ENGINE_DRIVE_SOUND Sound/engine.wav\n"
                                                                  "ENGINE_IDLE_SOUND Sound/engine.wav\n");
    auto car = MakeCar("Vehicles/loud.txt");
    CameraAt(Vector3(0.0f, 5.0f, -30.0f));
    Place(*car, 0.0f, 0.0f);
    ASSERT_NE(car->idleHandle, -1);
    ASSERT_TRUE(car->engineIdleSound->IsPlaying(car->idleHandle));
    const int heardIdle = car->idleHandle;

    struct Leg {
        const char* name;
        Vector3 camera;
        bool forward;
        bool heard;
    };
    const Leg legs[] = {
        {"standing, camera far away", Vector3(0.0f, 5.0f, -1000.0f), false, false},
        {"driving, camera far away", Vector3(0.0f, 5.0f, -1000.0f), true, false},
        {"driving, camera close", Vector3(0.0f, 5.0f, -30.0f), true, true},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        CameraAt(leg.camera);
        Drive(*car, 1.0f, leg.forward);
        EXPECT_EQ(car->driveHandle != -1, leg.heard);
        if (!leg.heard) {
            EXPECT_EQ(car->idleHandle, -1);
            EXPECT_FALSE(car->engineIdleSound->IsPlaying(heardIdle));
        }
    }
}

} // namespace

// A sound the vehicle file names that cannot be read is no error: the vehicle loads and stands in
// the level without that sound, with the others.
TEST_F(VehicleDrawStepsTest, AVehicleWhoseFileNamesAMissingSoundLoadsWithoutIt)
{
    struct Case {
        const char* key;
        std::function<Sound3D*(const VehicleItem&)> sound;
    };
    const Case cases[] = {
        {"ENGINE_DRIVE_SOUND", [](const VehicleItem& v) { return v.engineDriveSound.get(); }},
        {"SKID_SOUND", [](const VehicleItem& v) { return v.skidSound.get(); }},
        {"COLLISION_SOUNDS", [](const VehicleItem& v) { return v.collisionSounds[0].get(); }},
        {"ENTER_SOUND", [](const VehicleItem& v) { return v.enterSound.get(); }},
        {"EXIT_SOUND", [](const VehicleItem& v) { return v.exitSound.get(); }},
        {"GEAR_2_SOUND", [](const VehicleItem& v) { return v.gearSounds[1].get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WriteVehicleFile("Vehicles/quiet.txt", std::string(kCarKeys) + c.key + " Sound/nowhere.wav\n" +
                                                   "ENGINE_IDLE_SOUND Sound/engine.wav\n");
        std::unique_ptr<PassengerVehicleItem> car;
        ASSERT_NO_THROW(car = MakeCar("Vehicles/quiet.txt"));
        EXPECT_EQ(c.sound(*car), nullptr);
        EXPECT_NE(car->engineIdleSound, nullptr);
        EXPECT_EQ(car->wheelCount, VehicleItem::kWheels);
    }
}

// Standing against a wall the car is silent; driven along it, its side touching the wall, it
// scrapes and is heard, though it never strikes the wall.
TEST_F(VehicleDrawStepsTest, ACarScrapingAlongAWallIsHeardAndOneRestingAgainstItIsNot)
{
    WriteVehicleFile("Vehicles/scraping.txt",
                     std::string(kCarKeys) + "COLLISION_SOUNDS Sound/engine.wav Sound/engine.wav Sound/engine.wav "
                                             "Sound/engine.wav\n");
    auto car = MakeCar("Vehicles/scraping.txt");
    // Its right side (x 3) a little into a long wall, which pushes it out.
    Place(*car, 0.0f, 0.0f);
    AddObstacle(Vector3(3.9f, 3.0f, 60.0f), Vector3(1.0f, 3.0f, 90.0f));
    struct Leg {
        const char* name;
        bool forward;
        int frames;
        bool heard;
    };
    const Leg legs[] = {{"resting against it", false, 60, false}, {"driven along it", true, 120, true}};
    float fastestIntoTheWall = 0.0f;
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        for (int frame = 0; frame < leg.frames; ++frame) {
            car->controls.forward = leg.forward;
            car->VehicleItem::Update(1.0f / 60.0f);
            fastestIntoTheWall = std::max(fastestIntoTheWall, car->GetVelocity().x);
        }
        EXPECT_EQ(car->collisionHandle != -1, leg.heard) << "at speed " << car->GetSpeed();
    }
    EXPECT_GT(car->body->position.z, 10.0f) << "it went along the wall";
    EXPECT_LT(fastestIntoTheWall, 1.0f) << "it struck the wall";
}
