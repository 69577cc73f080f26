// A dead soldier on the demo map lies where his death laid him: what still asks his body to move
// once the death has played (a late network glide, a vehicle's seat, a saved game loaded) does not
// stand it up again, and one who died by a death that starts no collapse collapses. A respawn
// still stands him up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "characters/body/AnimationController.h"
#include "engine/serial/SaveStream.h"
#include "tests/characters/body/DemoMapCharacterFixture.h"

namespace {

constexpr int kStandingDeath = 83; // the collapse's animation, standing
constexpr int kStandingIdle = 0;

class DeadBodyPoseTest : public DemoMapCharacterTest {
protected:
    Character& Soldier(int column = 32)
    {
        auto c = std::make_unique<Character>();
        c->kind = Character::SquadKind;
        c->LoadAnimationInfo();
        c->LoadModel(device, "GameData/Models/Soldiers/soldier.gr2");
        const Vector3 corner = world->GetCornerPosition(column, 32);
        c->SetPosition(corner.x, world->GetTerrainHeightSmooth(corner) + c->radii.y, corner.z);
        c->collides = c->gravity = true;
        c->StartAction(0, true);
        Character& kept = Keep(std::move(c));
        Run(kept, 0.5f);
        return kept;
    }

    static void Run(Character& c, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += 0.02f)
            c.Update(0.02f);
    }

    static int Playing(Character& c) { return c.GetAnimation()->GetChannelAnimation(0); }
};

} // namespace

// Shot dead as a rifle's bullet kills (the collapse forced at once), the death plays out; then
// each of the things that asks a body to move.
TEST_F(DeadBodyPoseTest, ABodyWhoseDeathHasPlayedKeepsItsPose)
{
    struct Case {
        const char* name;
        void (*ask)(Character&);
    };
    const Case cases[] = {
        {"a network glide three units on", [](Character& c) {
             ASSERT_TRUE(c.ApplyRemoteMove(c.position.x + 3.0f, c.position.y, c.position.z, 0xFFFFFFFFu, 1u));
         }},
        {"a stand asked without force", [](Character& c) { EXPECT_FALSE(c.StartAction(0, false)); }},
        {"a walk asked without force", [](Character& c) { EXPECT_FALSE(c.StartAction(1, false)); }},
        {"the seat of a vehicle's gun", [](Character& c) { EXPECT_FALSE(c.StartAction(33, false)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Character& c = Soldier();
        c.OnHit(150, c.position, Vector3(0, 0, 1), nullptr, 0, 0, "Rifle");
        ASSERT_LE(c.health, 0);
        ASSERT_TRUE(c.StartAction(22, true));
        Run(c, 3.0f);
        ASSERT_FALSE(c.GetAnimation()->IsPlaying(0)) << "the death has played";
        ASSERT_EQ(Playing(c), kStandingDeath);
        k.ask(c);
        Run(c, 1.0f);
        EXPECT_EQ(Playing(c), kStandingDeath);
        EXPECT_EQ(c.currentAction, 22);
    }
}

// A body saved after its death had played comes back from the saved game lying, and stays so.
TEST_F(DeadBodyPoseTest, ABodyLoadedFromASavedGameKeepsItsPose)
{
    Character& c = Soldier();
    c.OnHit(150, c.position, Vector3(0, 0, 1), nullptr, 0, 0, "Rifle");
    ASSERT_TRUE(c.StartAction(22, true));
    Run(c, 3.0f);
    std::vector<std::uint8_t> block(1 << 16);
    SaveStream out = SaveStream::OnMemory(block.data(), std::uint32_t(block.size()));
    c.Save(&out);

    Character& copy = Soldier(40);
    SaveStream in = SaveStream::OnMemory(block.data(), out.position);
    copy.Load(&in);
    ASSERT_LE(copy.health, 0);
    Run(copy, 3.0f);
    EXPECT_EQ(Playing(copy), kStandingDeath);
    ASSERT_TRUE(copy.ApplyRemoteMove(copy.position.x + 3.0f, copy.position.y, copy.position.z, 0xFFFFFFFFu, 1u));
    Run(copy, 1.0f);
    EXPECT_EQ(Playing(copy), kStandingDeath);
}

// Killed by a death that starts no collapse of its own (the cyanide of the chat commands), he
// collapses rather than stand dead.
TEST_F(DeadBodyPoseTest, ASoldierWhoDiedWithoutFallingCollapses)
{
    Character& c = Soldier();
    ASSERT_TRUE(c.Die(true, c.GetID(), 0, "Cyanide"));
    ASSERT_LE(c.health, 0);
    ASSERT_EQ(Playing(c), kStandingIdle);
    Run(c, 0.5f);
    EXPECT_EQ(Playing(c), kStandingDeath);
    EXPECT_EQ(c.currentAction, 22);
    Run(c, 3.0f);
    EXPECT_TRUE(c.deathSettled);
    EXPECT_EQ(Playing(c), kStandingDeath);
}

// Put back on his feet by a respawn (health restored, the stand forced), he stands and walks.
TEST_F(DeadBodyPoseTest, ARespawnedSoldierStandsAndWalksAgain)
{
    Character& c = Soldier();
    c.OnHit(150, c.position, Vector3(0, 0, 1), nullptr, 0, 0, "Rifle");
    ASSERT_TRUE(c.StartAction(22, true));
    Run(c, 3.0f);
    c.ResetHealth();
    c.collides = c.gravity = true;
    ASSERT_TRUE(c.StartAction(0, true));
    Run(c, 0.5f);
    EXPECT_EQ(Playing(c), kStandingIdle);
    EXPECT_TRUE(c.StartAction(1, false));
}
