// The tank on the vehicle fixture's ground: its turret and gun parts, the damage it ignores, the
// shells its driver fires, the wheel step it uses up and its saved block (with the car's).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/framework/Options.h"
#include "characters/level/RunningLevel.h"
#include "engine/mesh/MeshNode.h"
#include "items/NoLevelItems.h"
#include "items/WeaponItemQueries.h"
#include "items/projectiles/Rocket.h"
#include "items/vehicles/TankVehicleItem.h"
#include "tests/items/body/VehicleFixture.h"
#include "tests/support/BlockSweep.h"
#include "tests/support/ErrorText.h"
#include "media/Sound3D.h"
#include "tests/characters/LoopbackVoices.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace {

class TankTest : public VehicleTest {
protected:
    struct FakeItems : ScreenItems {
        explicit FakeItems(TankTest& test) : test(test) {}
        void AddProjectile(Bullet* b) override { test.fired.emplace_back(b); }
        TankTest& test;
    };

    void SetUp() override
    {
        VehicleTest::SetUp();
        // The tank's sounds load for real, so that a missing one is an error and a shot is heard.
        soundSystem = OpenLoopbackSoundSystem();
        ASSERT_NE(soundSystem, nullptr);
        Application::Instance()->SetSoundSystem(soundSystem.get());
        WriteCar("Models/tank.q3d", 4);
        WriteBox("Models/tank-turret.q3d", 15.0f);
        WriteBox("Models/tank-gun.q3d", 5.0f);
        WriteVehicleFile("Vehicles/tank.txt", kCarKeys, "Models/tank.q3d");
        std::filesystem::create_directories("Sound/Vehicles");
        for (const char* sound : kSounds)
            WriteFile(sound, WriteWave(std::vector<std::int16_t>(2205, 1000), 22050, 1));
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
    }
    void TearDown() override
    {
        fired.clear();
        level.reset();
        Application::Instance()->SetSoundSystem(nullptr);
        soundSystem.reset();
        VehicleTest::TearDown();
    }
    std::unique_ptr<TankVehicleItem> MakeTank() { return std::make_unique<TankVehicleItem>(ground, "Vehicles/tank.txt"); }

    static constexpr const char* kSounds[] = {
        "Sound/Vehicles/tank-fire.wav",           "Sound/Vehicles/turret_loop.wav",
        "Sound/Vehicles/turretStartStop01.wav", "Sound/Vehicles/turretStartStop02.wav",
        "Sound/Vehicles/turretStartStop03.wav", "Sound/Vehicles/turretStartStop04.wav"};

    std::unique_ptr<SoundSystem> soundSystem;
    FakeItems items{*this};
    std::optional<RunningLevel> level;
    std::vector<std::unique_ptr<Bullet>> fired;
};

} // namespace

TEST_F(TankTest, TurretAndGunStandOnTheBodyAndAMissingPartIsAnError)
{
    auto tank = MakeTank();
    EXPECT_EQ(tank->vehicleType, PassengerVehicleItem::TankType);
    EXPECT_EQ(tank->category, CarriedItem::Vehicle);
    ASSERT_NE(tank->GetTurretPart(), nullptr);
    EXPECT_EQ(tank->GetTurretPart()->GetParent(), tank->body);
    EXPECT_EQ(tank->GetGunPart()->GetParent(), tank->GetTurretPart());
    // The wreck's models are loaded only where they exist.
    EXPECT_EQ(tank->GetDestroyedPart(), nullptr);
    EXPECT_EQ(tank->GetDestroyedLowPart(), nullptr);
    WriteBox("Models/tank-des.q3d", 15.0f);
    EXPECT_NE(MakeTank()->GetDestroyedPart(), nullptr);
    EXPECT_EQ(tank->gun.shells, TankGun::kShells);
    EXPECT_EQ(tank->gun.reloadProgress, TankGun::kReloadTime);
    // The wheel step is passed on (the mission keeps a driver's vehicle in his hands); without a
    // camera it designates nothing.
    const Vector3 aim = tank->gun.targetDirection;
    EXPECT_TRUE(tank->OnSelectStep(1, 0, 0));
    EXPECT_TRUE(tank->OnSelectStep(0, 0, 0));
    EXPECT_EQ(tank->gun.targetDirection, aim);

    std::filesystem::remove("Models/tank-gun.q3d");
    EXPECT_NE(ErrorText([&] { MakeTank(); }).find("tank-gun.q3d"), std::string::npos);
}

TEST_F(TankTest, AMissingSoundIsAnErrorNamingIt)
{
    for (const char* sound : kSounds) {
        const std::string saved = sound + std::string(".kept");
        std::filesystem::rename(sound, saved);
        EXPECT_EQ(ErrorText([&] { MakeTank(); }).rfind(std::string("Can't load ") + sound + ":", 0), 0u) << sound;
        std::filesystem::rename(saved, sound);
    }
}

// The turret's drive sounds while it turns and stops once on target; the shot sounds at the
// muzzle.
TEST_F(TankTest, TheTurretLoopRunsWhileItTurnsAndTheShotSounds)
{
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    tank->AimAt(tank->body->position + Vector3(-100.0f, 0.0f, 20.0f));
    tank->Update(0.05f);
    EXPECT_TRUE(tank->IsTurretLoopPlaying());
    for (int frame = 0; frame < 200 && !tank->gun.turretAligned; ++frame)
        tank->Update(0.05f);
    for (int frame = 0; frame < 40 && !tank->gun.gunAligned; ++frame)
        tank->Update(0.05f);
    ASSERT_TRUE(tank->gun.turretAligned && tank->gun.gunAligned);
    tank->Update(0.05f);
    EXPECT_FALSE(tank->IsTurretLoopPlaying());
    EXPECT_EQ(tank->GetFireHandle(), -1);
    ASSERT_TRUE(tank->BeginUse(false)); // an enemy driver need not wait for the lock
    tank->Update(0.05f);
    ASSERT_EQ(fired.size(), 1u);
    ASSERT_NE(tank->GetFireHandle(), -1);
    EXPECT_TRUE(tank->GetFireSound()->IsPlaying(tank->GetFireHandle()));
    tank->owner = nullptr;
}

// From rest (idle over a second) a traverse starts with a clank and the turret's hum; the gun's
// elevation alone only hums.
TEST_F(TankTest, TheTraverseStartsWithAClankAndTheGunAloneOnlyHums)
{
    struct Case {
        const char* name;
        Vector3 target; // from the body
        bool clank;
    };
    const Case cases[] = {
        {"the turret traverses", Vector3(-100.0f, 0.0f, 20.0f), true},
        {"the gun alone rises", Vector3(0.0f, 15.0f, 100.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Character driver;
        driver.kind = Character::EnemyKind;
        auto tank = MakeTank();
        Place(*tank, 0.0f, 0.0f);
        tank->owner = &driver;
        ASSERT_GT(tank->gun.turretIdleTime, 1.0f);
        tank->AimAt(tank->body->position + c.target);
        tank->Update(0.05f);
        tank->Update(0.05f);
        EXPECT_TRUE(tank->IsTurretLoopPlaying());
        EXPECT_EQ(tank->GetStartStopHandle() != -1, c.clank);
        tank->owner = nullptr;
    }
}

// An enemy crew's attack: the AI's aim turns the gun onto the target and its trigger fires at once
// the gun is on target (no lock to wait for), every frame aimed again as the AI does.
TEST_F(TankTest, AnEnemyCrewAimedThroughTheWeaponQueriesFiresOnTarget)
{
    Character driver;
    driver.kind = Character::EnemyKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    WeaponItemQueries queries;
    const Vector3 target = tank->body->position + Vector3(80.0f, 0.0f, 80.0f);
    float time = 0.0f;
    while (fired.empty() && time < 6.0f) {
        queries.AimVehicleAt(*tank, target);
        tank->BeginUse(false);
        tank->Update(0.05f);
        time += 0.05f;
    }
    ASSERT_EQ(fired.size(), 1u);
    // A quarter turn at 0.45 rad/s, no lock.
    EXPECT_NEAR(time, 0.7853982f / TankGun::kTurretRate, 0.2f);
    const Vector3 heading = dynamic_cast<Rocket*>(fired[0].get())->Heading();
    EXPECT_NEAR(heading.x, heading.z, 0.05f);
    EXPECT_GT(heading.x, 0.6f);
    tank->owner = nullptr;
}

// A driver at this machine's controls.
struct HumanDriver : Character {
    int GetController() override { return 0; }
};

// The driver's mouse buttons and posture keys: aim along the body, fire when ready, tracking.
TEST_F(TankTest, TheDriversButtonsAimAlongTheBodyFireWhenReadyAndTrack)
{
    HumanDriver driver;
    driver.kind = Character::SquadKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f, 1.5707963f);
    tank->owner = &driver;
    tank->AimAt(tank->body->position + Vector3(0.0f, 0.0f, -100.0f));
    // Middle: the target straight ahead of the body, the given distance out (nothing is hit).
    tank->targetDistance = 60.0f;
    EXPECT_TRUE(tank->OnMouseDown(2, 0, 0, 0));
    const Vector3 ahead = tank->targetPoint - tank->GetGunPart()->world.GetTranslation();
    EXPECT_NEAR(ahead.Length(), 60.0f, 0.01f);
    EXPECT_GT(ahead.Dot(tank->GetForward()), 59.9f);
    EXPECT_FALSE(tank->fireWhenReady);
    // A posture key toggles tracking and is used up; the use key is not a posture.
    for (bool expected : {true, false}) {
        EXPECT_FALSE(tank->OnKeyDown('c'));
        EXPECT_EQ(tank->tracking, expected);
    }
    // Left: fire once turret and gun are on target, the lock has run and the gun is loaded. The
    // local driver is told how the lock goes in the frame's own messages.
    ground.localPlayer = &driver;
    tank->AimAt(tank->body->position + tank->GetForward() * 50.0f + Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(tank->OnMouseDown(0, 0, 0, 0));
    EXPECT_TRUE(tank->fireWhenReady);
    float time = 0.0f;
    int locking = 0; // frames that told of the lock
    while (fired.empty() && time < 5.0f) {
        tank->Update(0.05f);
        time += 0.05f;
        const std::vector<std::string> shown = FrameMessagesOfDisplay(*tank);
        locking += shown.size() == 1 && shown[0].rfind("Locking turret. Will fire in ", 0) == 0;
    }
    EXPECT_GT(locking, 10);
    ground.localPlayer = nullptr;
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_NEAR(time, TankGun::kLockTime, 0.3f);
    EXPECT_FALSE(tank->fireWhenReady);
    // Pressed again while reloading (less than 6 s loaded): nothing waits to fire.
    tank->OnMouseDown(0, 0, 0, 0);
    for (int frame = 0; frame < 30; ++frame)
        tank->Update(0.05f);
    EXPECT_FALSE(tank->fireWhenReady);
    EXPECT_EQ(fired.size(), 1u);
    tank->owner = nullptr;
}

// The lock runs down whether anybody drives the tank or not, once turret and gun are on target.
TEST_F(TankTest, TheLockRunsDownWithoutADriverOnceTurretAndGunAreOnTarget)
{
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    for (const bool aligned : {true, false}) {
        tank->gun.lockTimer = TankGun::kLockTime;
        tank->gun.turretAligned = tank->gun.gunAligned = aligned;
        tank->Update(0.25f);
        EXPECT_FLOAT_EQ(tank->gun.lockTimer, aligned ? TankGun::kLockTime - 0.25f : TankGun::kLockTime) << aligned;
    }
}

TEST_F(TankTest, HitsBelowTheThresholdLeaveTheArmour)
{
    auto tank = MakeTank();
    const float armor = tank->GetArmor();
    const struct {
        int amount;
        bool taken;
    } cases[] = {{0, false}, {149, false}, {150, true}, {400, true}};
    for (const auto& c : cases) {
        const float before = tank->GetArmor();
        EXPECT_EQ(tank->ApplyDamage(c.amount, Vector3(), Vector3(0, 0, 1)), c.taken) << c.amount;
        if (!c.taken) {
            EXPECT_EQ(tank->GetArmor(), before) << c.amount;
        }
    }
    EXPECT_LE(tank->GetArmor(), armor);
}

TEST_F(TankTest, TheDriverFiresShellsAlongTheTargetAfterTheLock)
{
    Character driver; // outlives the tank it drives
    driver.kind = Character::SquadKind;
    auto tank = MakeTank();
    Place(*tank, 0.0f, 0.0f);
    tank->owner = &driver;
    tank->body->Update(0.0f);
    // A target to the right: the turret needs about 3.5 s, then the lock a second.
    tank->AimAt(tank->body->position + Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_FALSE(tank->BeginUse(false));
    float time = 0.0f;
    while (!tank->BeginUse(false) && time < 10.0f) {
        tank->Update(0.05f);
        time += 0.05f;
    }
    EXPECT_NEAR(time, 1.5707963f / TankGun::kTurretRate + TankGun::kLockTime, 0.2f);
    tank->Update(0.05f);
    ASSERT_EQ(fired.size(), 1u);
    auto* shell = dynamic_cast<Rocket*>(fired[0].get());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->minDamage, 800);
    EXPECT_EQ(shell->maxDamage, 1000);
    EXPECT_EQ(shell->blastRadius, 80.0f);
    EXPECT_GT(shell->Heading().x, 0.9f);
    EXPECT_EQ(tank->gun.shells, TankGun::kShells - 1);
    EXPECT_FALSE(tank->IsInUse());
    // Reloading: the trigger is refused for 8 s.
    tank->Update(7.0f);
    EXPECT_FALSE(tank->BeginUse(false));
    tank->Update(1.1f);
    EXPECT_TRUE(tank->BeginUse(false));
    tank->owner = nullptr;
}

TEST_F(TankTest, BlockRoundTripAndABadVersion)
{
    auto tank = MakeTank();
    tank->gun.AimAt(Vector3(1.0f, 0.0f, 0.0f));
    tank->gun.shells = 7;
    tank->gun.reloadProgress = 3.0f;
    std::vector<std::uint8_t> buffer(4096);
    SaveStream out = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    tank->Save(&out);
    buffer.resize(out.position);
    auto copy = MakeTank();
    SaveStream in = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    copy->Load(&in);
    EXPECT_EQ(in.position, buffer.size());
    EXPECT_EQ(copy->gun.shells, 7);
    EXPECT_EQ(copy->gun.reloadProgress, 3.0f);
    EXPECT_EQ(copy->gun.targetDirection, Vector3(1.0f, 0.0f, 0.0f));

    buffer[buffer.size() - TankGun::kBlockSize] = 5;
    SaveStream bad = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
    EXPECT_EQ(ErrorText([&] { copy->Load(&bad); }), "Incorrection version number in TankVehicleItem block");
}

// The car and the tank: each block reads back byte for byte, every cut is refused, and a changed
// byte is refused or read into a vehicle whose own block reads back. One vehicle of each reads
// every block (making one a read costs seconds).
TEST_F(TankTest, EveryCutAndEveryChangedByteOfTheCarAndTheTankIsRefusedOrReadsBackStably)
{
    auto car = MakeCar();
    car->armor = 750.0f;
    car->passengers = {5, 9};
    auto tank = MakeTank();
    tank->gun.AimAt(Vector3(1.0f, 0.0f, 0.0f));
    tank->gun.shells = 7;
    const struct {
        const char* name;
        VehicleItem& saved;
        std::function<std::unique_ptr<VehicleItem>()> make;
    } cases[] = {
        {"car", *car, [this] { return std::unique_ptr<VehicleItem>(MakeCar()); }},
        {"tank", *tank, [this] { return std::unique_ptr<VehicleItem>(MakeTank()); }},
    };
    const auto save = [](VehicleItem& vehicle) {
        blocksweep::ByteBlock buffer(4096);
        SaveStream out = SaveStream::OnMemory(buffer.data(), std::uint32_t(buffer.size()));
        vehicle.Save(&out);
        buffer.resize(out.position);
        return buffer;
    };
    for (const auto& testCase : cases) {
        const blocksweep::ByteBlock block = save(testCase.saved);
        std::unique_ptr<VehicleItem> reader = testCase.make();
        const blocksweep::Reload reload = [&](const blocksweep::ByteBlock& bytes) {
            blocksweep::ByteBlock copy = bytes;
            SaveStream in = SaveStream::OnMemory(copy.data(), std::uint32_t(copy.size()));
            reader->Load(&in);
            if (in.position != copy.size())
                throw q3DError("the block left bytes unread");
            return save(*reader);
        };
        blocksweep::ExpectRoundTrip(testCase.name, reload, block);
        blocksweep::ExpectEveryCutRefused(testCase.name, reload, block);
        blocksweep::ExpectMutationsHandled(testCase.name, reload, block, {0xFF, 0x01});
    }
}
