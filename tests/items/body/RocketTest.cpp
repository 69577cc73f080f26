// Rockets over a hand-placed map and the demo launcher that fires them.
#include <memory>
#include <optional>
#include <vector>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "engine/particle/qParticle.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/RPGItem.h"
#include "items/projectiles/Rocket.h"
#include "tests/characters/LevelFake.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/characters/body/CharacterFixture.h"
#include "tests/world/WorldFixture.h"

namespace {

class RocketTest : public WorldTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(RocketTest& test) : test(test) {}
        float CameraFar() override { return test.far; }
        void ApplyExplosion(const Vector3& at, int damage, float radius, Character*, bool, std::uint16_t,
                            const Vector3&, float) override
        {
            test.blasts.push_back({at, damage, radius});
        }
        void AddProjectile(Bullet* b) override { test.fired.emplace_back(b); }
        void AddParticleEffect(qParticle* effect) override { test.running.emplace_back(effect); }
        // The seed every machine of a network game shares.
        void SyncRandomSeed() override
        {
            ++test.seedSyncs;
            seedMT(77);
        }
        RocketTest& test;
    };
    FakeItems items{*this};
    std::optional<RunningLevel> level;
    LevelFake levelFake;

    void SetUp() override
    {
        WorldTest::SetUp();
        Application::Instance()->SetDevice(device);
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "GameData", "GameData");
        MapFile file = Terrain();
        file.placements.push_back(At(100, 80, 140)); // a box of half size 2: its face at z 138
        Load(file);
        levelFake.everyName = 0;
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        shooter = std::make_unique<Character>();
        shooter->LoadAnimationInfo();
    }
    void TearDown() override
    {
        fired.clear();
        running.clear();
        shooter->DeleteInventory();
        shooter.reset();
        level.reset();
        Application::Instance()->SetDevice(nullptr);
        WorldTest::TearDown();
    }

    struct Blast {
        Vector3 at;
        int damage;
        float radius;
    };
    std::vector<Blast> blasts;
    std::vector<std::unique_ptr<Bullet>> fired;
    std::vector<std::unique_ptr<qParticle>> running;
    std::unique_ptr<Character> shooter;
    float far = 400.0f;
    int seedSyncs = 0;
};

} // namespace

TEST_F(RocketTest, SpeedAndDropByShooterAndTheBlastAtTheBox)
{
    struct Case {
        int kind;
        float speed;
        bool sinks;
    } cases[] = {{Character::EnemyKind, 240.0f, false}, {Character::SquadKind, 160.0f, true}};
    for (const Case& c : cases) {
        shooter->kind = c.kind;
        Rocket rocket(Vector3(100, 80, 20), Vector3(0, 0, 1), 300.0f, shooter.get(), 100.0f, 100.0f, 30.0f, true, nullptr);
        rocket.UpdateTransform(0.1f);
        EXPECT_NEAR(rocket.position.z - 20.0f, c.speed * 0.1f, 0.05f) << c.kind;
        EXPECT_EQ(rocket.position.y < 80.0f, c.sinks) << c.kind;
    }
    // Flies on to the box and goes off at its face; equal damage bounds give the minimum.
    shooter->kind = Character::EnemyKind;
    blasts.clear();
    Rocket rocket(Vector3(100, 80, 20), Vector3(0, 0, 1), 300.0f, shooter.get(), 500.0f, 500.0f, 30.0f, true, nullptr);
    for (int i = 0; i < 60 && !rocket.exploded; ++i)
        rocket.UpdateTransform(0.05f);
    ASSERT_TRUE(rocket.exploded);
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_NEAR(blasts[0].at.z, 138.0f, 0.01f);
    EXPECT_EQ(blasts[0].damage, 500);
    EXPECT_EQ(blasts[0].radius, 30.0f);
    EXPECT_FALSE(rocket.Draw(device));
    rocket.UpdateTransform(0.05f);
    EXPECT_FALSE(rocket.IsActive()); // no sound playing here: done at once
}

// Each machine flies its own copy and draws at its own pace meanwhile: the blast draws its sound and
// then its damage from the shared seed, so every machine takes the same damage off what it hits.
TEST_F(RocketTest, TheBlastDrawsFromTheSharedSeedWhateverWasDrawnInFlight)
{
    seedMT(77);
    (void)randomMT(); // the explosion's sound
    const int expected = 100 + int(randomMT() % 100u);
    shooter->kind = Character::EnemyKind;
    for (int drawnInFlight : {0, 1, 7}) {
        blasts.clear();
        Rocket rocket(Vector3(100, 80, 20), Vector3(0, 0, 1), 300.0f, shooter.get(), 100.0f, 200.0f, 30.0f, true,
                      nullptr);
        for (int i = 0; i < drawnInFlight; ++i)
            (void)randomMT();
        for (int i = 0; i < 60 && !rocket.exploded; ++i)
            rocket.UpdateTransform(0.05f);
        ASSERT_EQ(blasts.size(), 1u);
        EXPECT_EQ(blasts[0].damage, expected) << drawnInFlight << " drawn in flight";
    }
}

TEST_F(RocketTest, TheTrailFadesAfterTheBlastInsteadOfVanishing)
{
    shooter->kind = Character::EnemyKind;
    Rocket rocket(Vector3(100, 80, 20), Vector3(0, 0, 1), 300.0f, shooter.get(), 100.0f, 200.0f, 30.0f, true, nullptr);
    for (int i = 0; i < 60 && !rocket.exploded; ++i)
        rocket.UpdateTransform(0.05f);
    ASSERT_TRUE(rocket.exploded);
    // The blast itself and the trail, handed over with the smoke still in the air.
    qParticle* trail = nullptr;
    for (const auto& effect : running)
        if (effect->GetLiveCount() > 0 && effect->emissionPaused)
            trail = effect.get();
    ASSERT_NE(trail, nullptr) << running.size() << " running effects";
    EXPECT_EQ(trail->GetParent(), nullptr);
    EXPECT_NEAR(trail->position.z, 138.0f, 12.0f) << "the emitter stays where the rocket went off";
    EXPECT_NEAR(trail->position.x, 100.0f, 1.0f);
    // The rocket going away leaves the trail's last particles to fade out by themselves.
    rocket.UpdateTransform(0.05f);
    EXPECT_FALSE(rocket.IsActive());
    const int died = trail->GetDiedCount();
    for (int i = 0; i < 400 && trail->GetLiveCount() > 0; ++i)
        trail->UpdateTransform(0.05f);
    EXPECT_EQ(trail->GetLiveCount(), 0);
    EXPECT_GT(trail->GetDiedCount(), died);
}

TEST_F(RocketTest, WaterSetsItOffAndTheCameraReachEndsIt)
{
    // Water stands at 10 over the top-left block of the map, the ground there lower.
    ASSERT_GT(world->GetWaterHeight(Vector3(-120, 9.5f, 120)), 9.5f);
    Rocket wet(Vector3(-120, 9.5f, 120), Vector3(1, 0, 0), 300.0f, shooter.get(), 100.0f, 200.0f, 30.0f, false, nullptr);
    wet.UpdateTransform(0.02f);
    EXPECT_TRUE(wet.exploded);
    EXPECT_GE(wet.explosionDamage, 100);
    EXPECT_LT(wet.explosionDamage, 200);

    far = 30.0f;
    blasts.clear();
    Rocket lost(Vector3(100, 150, 20), Vector3(0, 0, 1), 300.0f, shooter.get(), 100.0f, 200.0f, 30.0f, false, nullptr);
    for (int i = 0; i < 20 && lost.IsActive(); ++i)
        lost.UpdateTransform(0.05f);
    EXPECT_FALSE(lost.IsActive());
    EXPECT_FALSE(lost.exploded);
    EXPECT_TRUE(blasts.empty());
}

TEST_F(RocketTest, LauncherFiresAndReloadsAtOnce)
{
    ItemDefinitionList definitions;
    LoadItemDefinitionFolder(definitions, false);
    auto* launcher = dynamic_cast<RPGItem*>(CreateItemFromDefinition(definitions.Find("RPG"), "RPG"));
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(launcher->IsAntiTank());
    EXPECT_EQ(launcher->projectileType, 0);
    EXPECT_FALSE(launcher->hasLaunchEffect);
    shooter->PickUpItem(launcher, true);
    shooter->SelectItem(launcher);
    shooter->position = Vector3(100, 80, 20);
    const int magazines = launcher->magazines;
    ASSERT_TRUE(launcher->BeginUse(false));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NE(dynamic_cast<Rocket*>(fired[0].get()), nullptr);
    EXPECT_EQ(launcher->cartridges, 1);
    EXPECT_EQ(launcher->magazines, magazines - 1);
    // The rocket synchronised the generator before its draws, so every machine draws alike.
    EXPECT_EQ(seedSyncs, 1);
    // The back blast fades: at 0.3 s it emits at half its rate, its particles at half their size;
    // the next shot gives both back whole.
    launcher->UpdateTransform(0.3f);
    EXPECT_NEAR(launcher->GetBackSmoke()->emissionRate, launcher->backSmokeRate * 0.5f, 1e-3f);
    EXPECT_GT(launcher->backSmokeSize, 0.0f);
    EXPECT_NEAR(launcher->GetBackSmoke()->sizeBase, launcher->backSmokeSize * 0.5f, 1e-3f);
    launcher->UpdateTransform(1.0f);
    ASSERT_TRUE(launcher->BeginUse(true));
    EXPECT_FLOAT_EQ(launcher->GetBackSmoke()->sizeBase, launcher->backSmokeSize);
    EXPECT_FLOAT_EQ(launcher->GetBackSmoke()->emissionRate, launcher->backSmokeRate);
    // Seen from behind the back blast leaves where the front smoke stands; in the command view it
    // stays where it was. It runs only while the camera is within its far distance of the shooter.
    const struct {
        int viewMode;
        float cameraDistance;
        bool follows;
        bool runs;
    } views[] = {{1, 50.0f, true, true}, {2, 50.0f, false, true}, {1, 401.0f, true, false}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "view mode " << v.viewMode << " at " << v.cameraDistance);
        ASSERT_TRUE(launcher->BeginUse(true));
        shooter->viewMode = v.viewMode;
        levelFake.cameraAt = shooter->position + Vector3(0.0f, 0.0f, v.cameraDistance);
        launcher->smokeEffect->position = Vector3(1.0f, 2.0f, 3.0f);
        launcher->GetBackSmoke()->position = Vector3(4.0f, 5.0f, 6.0f);
        const float ran = launcher->GetBackSmoke()->GetTimeSinceStart();
        launcher->UpdateTransform(0.1f);
        EXPECT_EQ(launcher->GetBackSmoke()->position.x, v.follows ? 1.0f : 4.0f);
        EXPECT_EQ(launcher->GetBackSmoke()->GetTimeSinceStart() > ran, v.runs);
    }
    shooter->viewMode = 1;

    for (int most : {0, 1}) {
        launcher->maxMagazines = most;
        EXPECT_EQ(launcher->GetDropMagazines(), most);
    }
    launcher->maxMagazines = 3;
    for (int i = 0; i < 20; ++i) {
        const int kept = launcher->GetDropMagazines();
        EXPECT_GE(kept, 1);
        EXPECT_LE(kept, 2);
    }
}

TEST_F(RocketTest, TheBackBlastAndTheLaunchEffectReachTheScreen)
{
    ItemDefinitionList definitions;
    LoadItemDefinitionFolder(definitions, false);
    auto* launcher = dynamic_cast<RPGItem*>(CreateItemFromDefinition(definitions.Find("RPG"), "RPG"));
    ASSERT_NE(launcher, nullptr);
    launcher->hasLaunchEffect = true;
    launcher->launchOffset = Vector3(0.0f, 1.0f, 0.0f);
    launcher->launchEffectFile = "GameData/fx/rocketTrail.par";
    shooter->PickUpItem(launcher, true);
    shooter->SelectItem(launcher);
    shooter->position = Vector3(100, 80, 20);
    shooter->viewMode = 1;
    // What the launcher hands the device in a frame.
    RecordingDevice recording(device);
    auto drawn = [&] {
        recording.userDraws.clear();
        EXPECT_EQ(device->BeginFrame(true, true), 0);
        launcher->Draw(&recording);
        EXPECT_EQ(device->EndFrame(true, true), 0);
        return int(recording.userDraws.size());
    };
    const int still = drawn();
    ASSERT_TRUE(launcher->BeginUse(false));
    ASSERT_NE(launcher->GetLaunchEffect(), nullptr);
    for (int i = 0; i < 3; ++i) {
        launcher->UpdateTransform(0.05f);
        launcher->GetLaunchEffect()->UpdateTransform(0.05f);
    }
    ASSERT_GT(launcher->GetBackSmoke()->GetLiveCount(), 0);
    ASSERT_GT(launcher->GetLaunchEffect()->GetLiveCount(), 0);
    EXPECT_GE(drawn(), still + 2) << "the back blast and the launch effect are drawn with the launcher";
}

// The items outlive their carrier: a launch effect still in the air when the one who fired is
// gone runs down with the launcher and goes once its particles have.
TEST_F(RocketTest, ALaunchEffectRunsDownOnceItsCarrierIsGone)
{
    ItemDefinitionList definitions;
    LoadItemDefinitionFolder(definitions, false);
    std::unique_ptr<RPGItem> launcher(dynamic_cast<RPGItem*>(CreateItemFromDefinition(definitions.Find("RPG"), "RPG")));
    ASSERT_NE(launcher, nullptr);
    launcher->hasLaunchEffect = true;
    launcher->launchOffset = Vector3(0.0f, 1.0f, 0.0f);
    launcher->launchEffectFile = "GameData/fx/muzzleSmoke.par";
    auto carrier = std::make_unique<Character>();
    carrier->LoadAnimationInfo();
    carrier->position = Vector3(100, 80, 20);
    carrier->PickUpItem(launcher.get(), true);
    carrier->SelectItem(launcher.get());
    ASSERT_TRUE(launcher->BeginUse(false));
    ASSERT_NE(launcher->GetLaunchEffect(), nullptr);
    carrier.reset();
    ASSERT_EQ(launcher->owner, nullptr);
    const float ran = launcher->GetLaunchEffect()->GetTimeSinceStart();
    launcher->UpdateTransform(0.1f);
    ASSERT_NE(launcher->GetLaunchEffect(), nullptr);
    EXPECT_GT(launcher->GetLaunchEffect()->GetTimeSinceStart(), ran) << "the effect runs without its carrier";
    launcher->GetLaunchEffect()->emissionPaused = true;
    for (int i = 0; i < 100 && launcher->GetLaunchEffect(); ++i)
        launcher->UpdateTransform(0.1f);
    EXPECT_EQ(launcher->GetLaunchEffect(), nullptr) << "and goes once its particles have";
}

namespace {

// The launcher and the knife alike: a prone user whose body plays the prone firing animation still
// works the weapon after its arm channels have ended; a standing one does not.
TEST_F(RocketTest, AProneShooterOnTheProneFiringAnimationKeepsTheLauncherAndKnifeInUse)
{
    ItemDefinitionList definitions;
    LoadItemDefinitionFolder(definitions, false);
    AnimationController* animation = shooter->GetAnimation();
    ASSERT_NE(animation, nullptr);
    shooter->position = Vector3(100, 80, 20);
    for (const char* name : {"RPG", "Knife"}) {
        SCOPED_TRACE(name);
        auto* weapon = dynamic_cast<WeaponItem*>(CreateItemFromDefinition(definitions.Find(name), name));
        ASSERT_NE(weapon, nullptr);
        shooter->PickUpItem(weapon, true);
        shooter->SelectItem(weapon);
        for (int posture : {Character::Standing, Character::Prone}) {
            shooter->SetPostureImmediate(posture);
            animation->Request(0, 61);
            animation->Update(0.0f);
            ASSERT_EQ(animation->GetChannelAnimation(0), 61);
            for (int channel = 5; channel <= 7; ++channel)
                animation->StopChannel(channel, 0.0f);
            animation->Update(0.0f);
            weapon->UpdateTransform(0.02f);
            EXPECT_EQ(weapon->IsInUse(), posture == Character::Prone) << posture;
        }
    }
}

} // namespace
