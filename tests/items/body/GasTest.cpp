// Smoke and tear-gas canisters over a hand-placed map.
#include <memory>
#include <optional>
#include <vector>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/core/RandomMT.h"
#include "engine/particle/qParticle.h"
#include "items/ItemServices.h"
#include "items/NoLevelItems.h"
#include "items/projectiles/GasProjectiles.h"
#include "items/projectiles/SavedProjectiles.h"
#include "tests/characters/LevelFake.h"
#include "tests/characters/body/CharacterFixture.h"
#include "tests/world/WorldFixture.h"

namespace {

// Fixture for the gas cases: a world loaded from the fixture's terrain, a running level whose item
// services are the FakeItems below, a fixed generator seed, and characters that the fixture owns
// and lists for the level fake.
class GasTest : public WorldTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        // Keeps a reference to the fixture so the overrides can write into its fields.
        explicit FakeItems(GasTest& test) : test(test) {}
        // A fixed camera reach, so no canister in these cases leaves it.
        float CameraFar() override { return 400.0f; }
        // Records only the radius of each event, so a case can count the noises a canister makes
        // and check their size.
        void AddEvent(const Vector3&, float radius, Character*, float, bool) override { test.events.push_back(radius); }
        GasTest& test;
    };
    // Built from *this before the level, which takes a pointer to it in SetUp, so the services are
    // ready before the level that uses them and are destroyed after it.
    FakeItems items{*this};
    // Optional so the level can be built in SetUp after the world has loaded, and destroyed in
    // TearDown before the device is detached.
    std::optional<RunningLevel> level;
    // SetUp points its character list at everyone, and friendly below refers into it.
    LevelFake levelFake;

    // The order matters: world, then device, then the data link, then the terrain, then the level,
    // which needs all of them.
    void SetUp() override
    {
        WorldTest::SetUp();
        Application::Instance()->SetDevice(device);
        // Links the data folder into the working directory, so the relative "GameData/..." paths
        // given to the canisters resolve.
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "GameData", "GameData");
        Load(Terrain());
        // The fake sees the list itself, not a copy, so characters added later by a case are
        // visible to it.
        levelFake.characters = &everyone;
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        // Fixes the shared generator, so each case draws the same sequence and the fuse range
        // checks repeat from run to run.
        seedMT(5);
    }
    void TearDown() override
    {
        // Characters are released first; everyone holds only raw pointers into people, so both are
        // cleared together.
        people.clear();
        everyone.clear();
        level.reset();
        Application::Instance()->SetDevice(nullptr);
        WorldTest::TearDown();
    }

    // Makes a character owned by people, places it at the given point and lists it in everyone.
    // The returned pointer stays valid until TearDown.
    Character* Add(const Vector3& at)
    {
        people.push_back(std::make_unique<Character>());
        Character* c = people.back().get();
        c->LoadAnimationInfo();
        c->position = at;
        everyone.push_back(c);
        return c;
    }

    // Steps the canister by 0.1 s until the time is used up, and stops early once it is inactive,
    // so a spent canister is never updated again.
    static void Run(GasProjectile& canister, float seconds)
    {
        for (float t = 0.0f; t < seconds && canister.IsActive(); t += 0.1f)
            canister.UpdateTransform(0.1f);
    }

    // Owns the characters that Add makes.
    std::vector<std::unique_ptr<Character>> people;
    std::vector<Character*> everyone;
    // A reference to the fake's field, so assigning friendly in a case sets the character the
    // level fake protects.
    Character*& friendly = levelFake.friendly; // nobody may hurt it
    // Radii recorded by FakeItems::AddEvent, in order.
    std::vector<float> events;
};

} // namespace

// Places characters around a resting canister: one 10 units away, one 30 away, a swimmer, a dead
// one, one already stunned and the friendly one. Only the first of these may be stunned.
TEST_F(GasTest, TearGasStunsOnlyWhomItMay)
{
    const Vector3 at(40, 40, -40);
    Character* near = Add(at + Vector3(10, 0, 0));
    Character* far = Add(at + Vector3(30, 0, 0));
    Character* swimmer = Add(at + Vector3(0, 0, 10));
    swimmer->swimming = true;
    Character* dead = Add(at + Vector3(-10, 0, 0));
    dead->health = 0;
    Character* stunned = Add(at + Vector3(0, 0, -10));
    stunned->stunTime = 2.0f;
    friendly = Add(at + Vector3(5, 0, 5));
    // Launched with zero speed from the point itself.
    TeargasProjectile gas(at, Vector3(0, 0, 1), 60.0f, nullptr, 0.0f, false, nullptr, "GameData/Items/Grenades/",
                          "GameData/Items/grenade-teargas/world.q3d");
    // The fuse is drawn from the seeded generator and must fall in [30, 50).
    EXPECT_GE(gas.fuse, 30.0f);
    EXPECT_LT(gas.fuse, 50.0f);
    gas.resting = true; // it stays where it was dropped
    Run(gas, 1.0f);
    // The stun outlasts the remaining fuse, by at most 5.1 s.
    EXPECT_GT(near->stunTime, gas.fuse);
    EXPECT_LE(near->stunTime, gas.fuse + 5.1f);
    EXPECT_EQ(far->stunTime, 0.0f);
    EXPECT_EQ(swimmer->stunTime, 0.0f);
    EXPECT_EQ(dead->stunTime, 0.0f);
    EXPECT_FLOAT_EQ(stunned->stunTime, 2.0f); // not stunned again until it has run out
    // Although it stands only about 7.07 units (the square root of 50) from the canister, closer
    // than near.
    EXPECT_EQ(friendly->stunTime, 0.0f);
}

TEST_F(GasTest, TearGasInWaterStopsAtOnceAndEndsTenSecondsLater)
{
    // Water stands at 10 over the top-left block, the ground below it.
    const Vector3 wet(-120, 9.0f, 120);
    // Guards the map assumption that the point lies under water.
    ASSERT_GT(world->GetWaterHeight(wet), wet.y);
    Character* near = Add(wet + Vector3(5, 0, 0));
    TeargasProjectile gas(wet, Vector3(0, 0, 1), 60.0f, nullptr, 0.0f, false, nullptr, "GameData/Items/Grenades/",
                          "GameData/Items/grenade-teargas/world.q3d");
    gas.resting = true;
    // One step in the water stops the emission and sets the fuse to about 10 s; the 0.11 tolerance
    // allows for the 0.1 s step.
    gas.UpdateTransform(0.1f);
    EXPECT_FALSE(gas.IsEmitting());
    EXPECT_NEAR(gas.fuse, 10.0f, 0.11f);
    // About 9.5 s later it is still active; after a further second (about 10.6 s in all) it has
    // ended.
    Run(gas, 9.5f);
    EXPECT_TRUE(gas.IsActive());
    Run(gas, 1.0f);
    EXPECT_FALSE(gas.IsActive());
    // The gas never emitted, so even a character 5 units away is not stunned.
    EXPECT_EQ(near->stunTime, 0.0f);
}

TEST_F(GasTest, SmokeIsListedReportsOneBounceAndComesBackFromItsBlock)
{
    // The smoke clouds form a shared list. Building a canister adds one cloud and destroying it
    // removes that cloud again, so counts are measured against this starting size.
    const std::size_t before = GetSmokeClouds().size();
    std::vector<std::uint8_t> buffer(4096);
    std::uint32_t written = 0;
    {
        // Thrown from height 60 at speed 40, so it falls and bounces before the checks.
        SmokeProjectile smoke(Vector3(40, 60, -40), Vector3(0.2f, 0.0f, 1.0f), 60.0f, nullptr, 40.0f, false, nullptr,
                              "GameData/Items/Grenades/", "GameData/Items/grenade-smoke/world.q3d");
        EXPECT_EQ(GetSmokeClouds().size(), before + 1);
        // The smoke fuse is drawn in [50, 90).
        EXPECT_GE(smoke.fuse, 50.0f);
        EXPECT_LT(smoke.fuse, 90.0f);
        Run(smoke, 8.0f);
        EXPECT_GT(smoke.bounces, 1);
        EXPECT_EQ(events, std::vector<float>{60.0f}); // only the first hard bounce is heard
        EXPECT_TRUE(smoke.noiseMade);
        EXPECT_TRUE(smoke.IsEmitting());
        SaveStream out = SaveStream::OnMemory(buffer.data(), 4096);
        smoke.Save(&out);
        written = out.position;
        // The smoke block is the grenade block plus one byte.
        EXPECT_EQ(written, GrenadeProjectile::kBlockSize + 1);
    }
    // The canister went out of scope, and its cloud went with it.
    EXPECT_EQ(GetSmokeClouds().size(), before);
    // Type code 101 makes a smoke canister. Loading the saved block gives it a cloud again and
    // lists that cloud.
    std::unique_ptr<Bullet> loaded(CreateSavedProjectile(101));
    SaveStream in = SaveStream::OnMemory(buffer.data(), written);
    loaded->Load(&in);
    auto* smoke = dynamic_cast<SmokeProjectile*>(loaded.get());
    ASSERT_NE(smoke, nullptr);
    EXPECT_TRUE(smoke->IsActive());
    EXPECT_TRUE(smoke->noiseMade);
    EXPECT_NE(smoke->GetCloud(), nullptr);
    EXPECT_EQ(GetSmokeClouds().size(), before + 1);
    // Type code 102 is also accepted, and the projectile it makes reports that code.
    std::unique_ptr<Bullet> gas(CreateSavedProjectile(102));
    EXPECT_EQ(gas->GetType(), 102);
}
