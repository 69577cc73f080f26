// What the tank shows beyond its gun: the muzzle flash turned along the shot, the chase camera on
// the turret, the treads rolling only while it drives, and a damaged tank smoking where it stands
// undriven.
#include <memory>
#include <optional>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/mesh/MeshNode.h"
#include "engine/particle/qParticle.h"
#include "items/NoLevelItems.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/TankVehicleItem.h"
#include "renderer/Device.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/items/body/VehicleFixture.h"
#include "tools/demodata/writers/TgaWriter.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace {

class TankDrawStepsTest : public VehicleTest {
protected:
    struct EffectItems : NoLevelItems {
        void AddProjectile(Bullet* projectile) override { shots.emplace_back(projectile); }
        void AddParticleEffect(qParticle* effect) override { effects.emplace_back(effect); }
        std::vector<std::unique_ptr<Bullet>> shots;
        std::vector<std::unique_ptr<qParticle>> effects;
    };

    void SetUp() override
    {
        VehicleTest::SetUp();
        soundSystem = OpenLoopbackSoundSystem();
        ASSERT_NE(soundSystem, nullptr);
        Application::Instance()->SetSoundSystem(soundSystem.get());
        // The hull painted with a tread texture whose script animates it.
        std::filesystem::create_directories("Models");
        WriteFile("Models/tread.tga", WriteTga(TgaImage(8, 8, 0xFF303030u), 24));
        WriteFile("Models/tread0.tga", WriteTga(TgaImage(8, 8, 0xFF303030u), 24));
        WriteFile("Models/tread1.tga", WriteTga(TgaImage(8, 8, 0xFF606060u), 24));
        const std::string script = "texanim 10 2 Models/tread0.tga Models/tread1.tga\n";
        WriteFile("Models/tread.shd", std::vector<std::uint8_t>(script.begin(), script.end()));
        WriteTreadTank("Models/tank.q3d");
        WriteBox("Models/tank-turret.q3d", 15.0f);
        WriteBox("Models/tank-gun.q3d", 5.0f);
        WriteVehicleFile("Vehicles/tank.txt",
                         std::string(kCarKeys) + "BODY_ARMOR 1000\nDAMAGE_SMOKE GameData/fx/fireSmoke.par\n",
                         "Models/tank.q3d");
        std::filesystem::create_directories("Sound/Vehicles");
        for (const char* sound : {"Sound/Vehicles/tank-fire.wav", "Sound/Vehicles/turret_loop.wav",
                                  "Sound/Vehicles/turretStartStop01.wav", "Sound/Vehicles/turretStartStop02.wav",
                                  "Sound/Vehicles/turretStartStop03.wav", "Sound/Vehicles/turretStartStop04.wav"})
            WriteFile(sound, WriteWave(std::vector<std::int16_t>(2205, 1000), 22050, 1));
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    }
    void TearDown() override
    {
        items.shots.clear();
        items.effects.clear();
        level.reset();
        Application::Instance()->SetSoundSystem(nullptr);
        soundSystem.reset();
        VehicleTest::TearDown();
    }

    // The fixture's car with its body painted with the tread texture.
    static void WriteTreadTank(const std::string& path)
    {
        std::vector<Q3dObject> objects;
        Q3dObject body;
        body.name = "Body";
        Q3dMaterial tread;
        tread.texture0 = "tread.tga";
        body.materials.push_back(tread);
        AddQ3dBox(body, 30.0f, 12.0f, 70.0f, 0, 0xFFFFFFFFu);
        objects.push_back(body);
        const float at[4][2] = {{-28, 45}, {-28, -45}, {28, -45}, {28, 45}};
        for (int i = 0; i < 4; ++i) {
            Q3dObject wheel;
            wheel.name = "wheel" + std::to_string(i);
            wheel.materials.push_back(Q3dMaterial{});
            AddQ3dBox(wheel, 4.0f, 15.0f, 15.0f, 0, 0xFF202020u);
            wheel.position[0] = at[i][0];
            wheel.position[1] = -12.0f;
            wheel.position[2] = at[i][1];
            objects.push_back(wheel);
        }
        WriteFile(path, WriteQ3dModel(objects));
    }

    std::unique_ptr<TankVehicleItem> MakeTank() { return std::make_unique<TankVehicleItem>(ground, "Vehicles/tank.txt"); }

    std::unique_ptr<SoundSystem> soundSystem;
    EffectItems items;
    std::optional<RunningLevel> level;
};

Vector3 Row2(const Matrix4& m) { return Vector3(m(2, 0), m(2, 1), m(2, 2)); }

} // namespace

// The flash stands 16 along the shot, its particles' frame turned along it.
TEST_F(TankDrawStepsTest, TheMuzzleFlashIsTurnedAlongTheShot)
{
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    tank->AimAt(tank->body->position + Vector3(100.0f, 0.0f, 30.0f));
    for (int frame = 0; frame < 400 && items.shots.empty(); ++frame) {
        tank->BeginUse(true);
        tank->Update(0.05f);
    }
    ASSERT_EQ(items.shots.size(), 1u);
    qParticle* flash = nullptr;
    for (auto& effect : items.effects)
        flash = effect.get();
    ASSERT_NE(flash, nullptr);
    Vector3 along = tank->body->rotation.Transform(tank->gun.targetDirection);
    along.Normalize();
    const Vector3 forward(flash->rotation(2, 0), flash->rotation(2, 1), flash->rotation(2, 2));
    EXPECT_GT(forward.Dot(along), 0.999f);
    EXPECT_GT(along.x, 0.9f);
    tank->owner = nullptr;
}

// The local driver's camera hangs behind the turret at the file's distance and turns with it:
// with the turret turned to the right the camera looks right, whatever way the hull points.
TEST_F(TankDrawStepsTest, TheDriversCameraSitsBehindTheTurretAndTurnsWithIt)
{
    Character driver;
    driver.kind = Character::SquadKind;
    ground.localPlayer = &driver;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    tank->AimAt(tank->body->position + Vector3(100.0f, 0.0f, 0.0f));
    for (int frame = 0; frame < 200 && !tank->gun.turretAligned; ++frame)
        tank->Update(0.05f);
    tank->Update(0.05f);
    ASSERT_TRUE(tank->gun.turretAligned);
    const Matrix4& turret = tank->GetTurretPart()->world;
    const Vector3 turretForward = Row2(turret);
    EXPECT_GT(turretForward.x, 0.95f);
    const Vector3 behind = ground.camera - turret.GetTranslation();
    // 25 behind (the file's default distance), beside the hull rather than behind it.
    EXPECT_NEAR(behind.Dot(turretForward), -25.0f, 0.5f);
    EXPECT_NEAR(behind.Dot(tank->GetForward()), 0.0f, 1.0f);
    tank->owner = nullptr;
}

// The treads roll while the tank drives and stand while it stands; the handbrake stops them, but
// while the tank still slides on it they roll again, until it stands.
TEST_F(TankDrawStepsTest, TheTreadsRollOnlyWhileTheTankMoves)
{
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    ASSERT_NE(tank->GetTreadAnimation(), nullptr);
    EXPECT_EQ(tank->GetTreadAnimation()->enabled, 0);
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    Device* drawing = device;
    struct Leg {
        const char* name;
        bool forward;
        bool handbrake;
        int frames;
        int rolling;
    };
    const Leg legs[] = {{"standing", false, false, 60, 0},
                        {"driving", true, false, 60, 1},
                        {"sliding on the handbrake", false, true, 2, 1},
                        {"stopped on the handbrake", false, true, 300, 0}};
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        for (int frame = 0; frame < leg.frames; ++frame) {
            tank->controls.forward = leg.forward;
            tank->controls.handbrake = 0;
            if (leg.handbrake)
                tank->SetHandbrake();
            tank->VehicleItem::Update(1.0f / 60.0f);
        }
        if (leg.handbrake)
            EXPECT_EQ(tank->GetTreadAnimation()->enabled, 0) << "the handbrake stops them";
        tank->Draw(drawing);
        EXPECT_EQ(tank->GetTreadAnimation()->enabled, leg.rolling) << "at speed " << tank->GetSpeed();
    }
    tank->owner = nullptr;
}

// Left by its driver, the tank stands as it is: its exhaust and tyre tracks, no longer kept up
// once nobody drives, are not drawn, while its body is.
TEST_F(TankDrawStepsTest, AParkedTankDrawsNoExhaustOrTracks)
{
    WriteVehicleFile("Vehicles/tank.txt",
                     std::string(kCarKeys) + "EXHAUST_PARTICLE_SYSTEM GameData/fx/fireSmoke.par\n", "Models/tank.q3d");
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    ASSERT_TRUE(tank->exhaust);
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    // A drive with a hard turn, for exhaust and tracks.
    for (int frame = 0; frame < 120; ++frame) {
        tank->controls.forward = 1;
        tank->controls.left = frame > 40;
        tank->VehicleItem::Update(1.0f / 60.0f);
    }
    ASSERT_GT(tank->exhaust->GetLiveCount(), 0);
    RecordingDevice recording(device);
    const auto drawn = [&] {
        recording.userDraws.clear();
        recording.primDraws.clear();
        device->BeginFrame(true, true);
        tank->Draw(&recording);
        device->EndFrame(true, true);
        return recording.userDraws.size() + recording.primDraws.size();
    };
    const std::size_t driven = drawn();
    tank->owner = nullptr;
    const std::size_t parked = drawn();
    // The same with the exhaust and the tracks gone: what the parked tank draws is its own.
    tank->exhaust->Reset();
    tank->tireTracks.Clear();
    const std::size_t bare = drawn();
    EXPECT_GT(driven, parked);
    EXPECT_EQ(parked, bare);
    EXPECT_GT(bare, 0u);
}

// Left by its driver below a quarter of its armour, the tank smokes where it stands, and its parts
// follow its body when it is placed anew.
TEST_F(TankDrawStepsTest, AnUndrivenDamagedTankSmokesWhereItStands)
{
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    tank->ApplyDamage(800, Vector3(), Vector3());
    tank->owner = nullptr;
    tank->body->position = Vector3(40.0f, 3.0f, -20.0f);
    tank->Update(0.05f);
    ASSERT_NE(tank->damageSmoke, nullptr);
    EXPECT_LT((tank->damageSmoke->position - (tank->body->position + Vector3(0.0f, 1.2f, 0.0f))).Length(), 0.01f);
    EXPECT_LT((tank->GetTurretPart()->world.GetTranslation() - tank->body->position).Length(), 5.0f);
}
