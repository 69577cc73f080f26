/*
 * Tests the knife: KnifeStab's cone, reach and damage range, a KnifeItem made from a definition
 * file written to disk, its readiness against the owner's animation and the fire interval, the
 * stab sound drawn from the shared generator, the use sound, and what a stab does to animation
 * channels and actions. The fixture runs a RunningLevel whose item services are FakeItems, which
 * grants skill mastery from a flag and tallies counters into an array the cases read. Each case
 * starts with one character at the origin facing +z, and At places others around it. TearDown
 * frees that character's inventory before the characters and the level go.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/framework/Options.h"
#include "characters/body/AnimationController.h"
#include "characters/level/RunningLevel.h"
#include "characters/objects/SoundingItem.h"
#include "engine/core/RandomMT.h"
#include "items/ItemFactory.h"
#include "items/ItemServices.h"
#include "items/KnifeItem.h"
#include "items/NoLevelItems.h"
#include "items/projectiles/KnifeStab.h"
#include "media/Sound3D.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/items/body/ItemFixture.h"
#include "tools/demodata/writers/WaveWriter.h"

namespace {

// Adds to ItemTest a RunningLevel, the characters it can see and the knife definition.
class KnifeTest : public ItemTest {
protected:
    // The level's item services as the cases see them.
    struct FakeItems : NoLevelItems {
        explicit FakeItems(KnifeTest& test) : test(test) {}
        // Mastery is granted only for skill 5, and only while a case sets the mastery flag.
        bool HasSkillMastery(int, int skill) override { return skill == 5 && test.mastery; }
        int LocalSquadIndex(Character*) override { return 0; }
        // Each counter index must be below 6, the size of counters.
        void Count(int counter, int) override { ++test.counters[counter]; }
        KnifeTest& test;
    };
    // Declared before level, so the pointer the level is given refers to a member that already
    // exists when SetUp emplaces the level.
    FakeItems items{*this};
    std::optional<RunningLevel> level;

    void SetUp() override
    {
        ItemTest::SetUp();
        // The level sees every character in everyone, which is how a stab finds its victims.
        levelFake.characters = &everyone;
        level.emplace(RunningLevel::Services{.items = &items, .options = Options::Instance()});
        attacker = Add(Vector3(0, 0, 0));
    }
    void TearDown() override
    {
        // The inventory is deleted while its owner and the level still exist. The level is reset
        // last, before the base TearDown runs.
        attacker->DeleteInventory();
        people.clear();
        everyone.clear();
        level.reset();
        ItemTest::TearDown();
    }

    Character* Add(const Vector3& at)
    {
        people.push_back(std::make_unique<Character>());
        Character* c = people.back().get();
        c->LoadAnimationInfo();
        c->position = at;
        everyone.push_back(c);
        return c;
    }

    // A victim at the distance and angle (degrees off the attacker's facing, +z).
    Character* At(float distance, float degrees)
    {
        // Degrees to radians. With x = sin and z = cos, 0 degrees is straight ahead on +z; At(4,
        // 29) gives about (1.94, 0, 3.50).
        const float a = degrees * 3.14159265f / 180.0f;
        return Add(Vector3(std::sin(a) * distance, 0, std::cos(a) * distance));
    }

    // A knife of a definition without sounds: reach 50, a 0.6 s fire interval; null on failure.
    KnifeItem* MakeKnife()
    {
        const std::string text = "Knife\nA knife\n-\n0.5\n0\n0\n1\n0\nMelee\nUnarmed\n@\n@\n@\nN/A\n"
                                 "1\n1\n0\n1\n0\n0\n5\n5\n50\n0.6\n1\n0\n0\nBip01 R Hand\nnone\n10\n20\n50\n";
        std::filesystem::create_directories("Defs");
        WriteFile("Defs/knife.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(LoadItemDefinition("Defs/knife.idf", definition));
        // The dynamic_cast gives null if the factory makes something other than a KnifeItem.
        return dynamic_cast<KnifeItem*>(CreateItemFromDefinition(&definition, "Knife"));
    }

    std::vector<std::unique_ptr<Character>> people;
    std::vector<Character*> everyone;
    ItemDefinition definition;
    Character* attacker = nullptr;
    bool mastery = false;
    int counters[6] = {};
};

} // namespace

TEST_F(KnifeTest, StabHitsTheConeWithinReach)
{
    // At 29 degrees the victim is inside the cone, and at 30 it is not. At 5.3 it is beyond the
    // reach of 5, and at 180 it is behind.
    Character* inside = At(4.0f, 29.0f);
    Character* outside = At(4.0f, 30.0f);
    Character* far = At(5.3f, 0.0f);
    Character* behind = At(2.0f, 180.0f);
    // Alerted victims take rolled damage; the next test shows that an unaware one dies.
    for (Character* c : {inside, outside, far, behind})
        c->alerted = true;
    // A fixed seed makes the damage roll repeatable.
    seedMT(3);
    KnifeStab stab(Vector3(), Vector3(0, 0, 1), 5.0f, attacker, 10.0f, 20.0f);
    EXPECT_EQ(stab.victims, 1);
    EXPECT_LT(inside->health, 100);
    EXPECT_GE(100 - inside->health, 10);
    // With a range of 10 to 20, the damage stays between 10 and 19.
    EXPECT_LE(100 - inside->health, 19);
    for (Character* c : {outside, far, behind})
        EXPECT_EQ(c->health, 100);
    // The whole stab happens in the constructor; nothing is left running.
    EXPECT_FALSE(stab.IsActive());

    // Knife mastery lengthens the reach to the root of r x r + 4.
    attacker->kind = Character::SquadKind;
    // With r = 5, the reach becomes sqrt(25 + 4), about 5.39, which now takes in the victim at
    // 5.3.
    mastery = true;
    KnifeStab masterStab(Vector3(), Vector3(0, 0, 1), 5.0f, attacker, 10.0f, 20.0f);
    EXPECT_LT(far->health, 100);
    // The mastered stab is tallied through FakeItems::Count under index 4.
    EXPECT_GT(counters[4], 0);
}

TEST_F(KnifeTest, UnawareVictimDiesAndAnEmptyRangeGivesItsLowValue)
{
    Character* unaware = At(3.0f, 0.0f);
    KnifeStab stab(Vector3(), Vector3(0, 0, 1), 5.0f, attacker, 10.0f, 20.0f);
    EXPECT_LE(unaware->health, 0);

    Character* alert = At(3.0f, 10.0f);
    alert->alerted = true;
    KnifeStab empty(Vector3(), Vector3(0, 0, 1), 5.0f, attacker, 12.0f, 12.0f);
    // A range of 12 to 12 deals exactly 12: 100 becomes 88.
    EXPECT_EQ(alert->health, 88);
    KnifeStab reversed(Vector3(), Vector3(0, 0, 1), 5.0f, attacker, 12.0f, 8.0f);
    // A reversed range of 12 to 8 also deals 12, taking 88 to 76.
    EXPECT_EQ(alert->health, 76);
}

TEST_F(KnifeTest, KnifeFromItsDefinitionStabsOnce)
{
    KnifeItem* knife = MakeKnife();
    ASSERT_NE(knife, nullptr);
    EXPECT_TRUE(knife->IsMelee());
    EXPECT_FLOAT_EQ(knife->GetSuitability(3, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(knife->GetSuitability(1, 1.0f), -0.002f);
    attacker->PickUpItem(knife, true);
    attacker->SelectItem(knife);
    Character* victim = At(3.0f, 0.0f);
    victim->alerted = true;
    // BeginUse stabs at once, so the victim is hurt before any update.
    ASSERT_TRUE(knife->BeginUse(false));
    EXPECT_LT(victim->health, 100);
    EXPECT_EQ(knife->noiseLevel, 0);
    knife->UpdateTransform(0.02f);
    // The noise starts at 0 and reaches the knife's noise after the first update.
    EXPECT_EQ(knife->noiseLevel, knife->noise);
    knife->UpdateTransform(0.02f);
    // With no animation showing the stab, the use ends by the second update.
    EXPECT_FALSE(knife->IsInUse()); // the stab is over
    EXPECT_FALSE(knife->BeginUse(false)) << "the next stab waits the definition's 0.6 s fire interval";
    // 0.6 s passes the fire interval, so the next stab is allowed.
    knife->UpdateTransform(0.6f);
    EXPECT_TRUE(knife->BeginUse(false));
}

// A soldier's stab lasts while his body plays it (here a prone soldier's, on the prone firing
// animation), and once it is done he may stab again at once; an owner whose body never shows the
// stab (a dog biting on another channel) waits the fire interval, or he would stab every frame.
TEST_F(KnifeTest, TheNextStabWaitsForTheStabToPlayOrWithoutItTheFireInterval)
{
    constexpr int kProneFiring = 61;
    struct Case {
        bool shown; // the owner's body plays the stab
        bool readyOnceItIsOver;
    };
    // The same character and knife setup runs once with the stab shown on channel 0 and once
    // without it.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.shown ? "the body plays the stab" : "nothing plays it");
        KnifeItem* knife = MakeKnife();
        ASSERT_NE(knife, nullptr);
        attacker->PickUpItem(knife, true);
        attacker->SelectItem(knife);
        AnimationController* body = attacker->GetAnimation();
        ASSERT_NE(body, nullptr);
        attacker->SetPostureImmediate(Character::Prone);
        ASSERT_TRUE(knife->BeginUse(false));
        if (c.shown) {
            // Showing the prone firing animation on channel 0 is what keeps the use going.
            body->Request(0, kProneFiring);
            body->Update(0.0f);
            ASSERT_EQ(body->GetChannelAnimation(0), kProneFiring);
        }
        knife->UpdateTransform(0.02f);
        knife->UpdateTransform(0.02f);
        EXPECT_EQ(knife->IsInUse(), c.shown) << "the use lasts while the stab plays";
        EXPECT_FALSE(knife->BeginUse(false));
        // Replacing channel 0's animation ends the stab as the body sees it.
        body->Request(0, 0);
        body->Update(0.0f);
        ASSERT_NE(body->GetChannelAnimation(0), kProneFiring);
        knife->UpdateTransform(0.02f);
        EXPECT_FALSE(knife->IsInUse());
        // With the stab shown, the knife is ready once the stab is over. Without it, only 0.06 s
        // has passed, well inside the 0.6 s interval.
        EXPECT_EQ(knife->IsReady(), c.readyOnceItIsOver);
        EXPECT_EQ(knife->BeginUse(false), c.readyOnceItIsOver);
        knife->UpdateTransform(0.6f);
        knife->UpdateTransform(0.6f);
        EXPECT_TRUE(knife->BeginUse(false)) << "past the fire interval every owner stabs again";
        // The posture is reset because the same character carries over into the next case.
        attacker->SetPostureImmediate(Character::Standing);
    }
}

// Every machine replays a stab, so its sound is the next draw of the generator they share.
TEST_F(KnifeTest, TheStabSoundIsTheSharedGeneratorsNextDraw)
{
    KnifeItem* knife = MakeKnife();
    ASSERT_NE(knife, nullptr);
    attacker->PickUpItem(knife, true);
    attacker->SelectItem(knife);
    std::set<int> heard;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        // The seed is set once to learn the generator's next value modulo 3, then set again so
        // that BeginUse's draw is that same first value.
        seedMT(seed);
        const int expected = int(randomMT() % 3u);
        seedMT(seed);
        ASSERT_TRUE(knife->BeginUse(true));
        EXPECT_EQ(knife->stabSoundIndex, expected) << "seed " << seed;
        heard.insert(expected);
        // A full second clears the fire interval before the next seed.
        knife->UpdateTransform(1.0f);
    }
    // Six seeds giving at least two indices show that the choice varies with the draw.
    EXPECT_GE(heard.size(), 2u);
}

// Used on a door (the door plays the sound of any item that has one), the knife sounds as its
// first stab sound where the user stands; a knife without stab sounds stays silent.
TEST_F(KnifeTest, UsedOnSomethingTheKnifeSoundsWhereItsUserStands)
{
    // The loopback sound system is installed for this test and removed at the end, so later tests
    // see none.
    std::unique_ptr<SoundSystem> sound = OpenLoopbackSoundSystem();
    ASSERT_NE(sound, nullptr);
    Application::Instance()->SetSoundSystem(sound.get());
    std::filesystem::create_directories("Sound/Knife");
    // One second of constant samples at 22050 Hz, mono.
    WriteFile("Sound/Knife/stab.wav", WriteWave(std::vector<std::int16_t>(22050, 1000), 22050, 1));
    std::filesystem::create_directories("Defs");
    const struct {
        const char* name;
        const char* stabSounds; // resource lines 3 to 5
        bool heard;
    } cases[] = {
        {"with stab sounds", "-\nSound/Knife/stab.wav\nSound/Knife/stab.wav\n", true},
        {"without", "-\n-\n-\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("Knife\nA knife\n-\n0.5\n0\n0\n1\n0\nMelee\nUnarmed\n@\n@\n@\nN/A\n"
                                             "1\n1\n0\n1\n0\n0\n5\n5\n50\n0.6\n1\n0\n0\nBip01 R Hand\nnone\n10\n20\n50\n"
                                             "-\n-\n") +
                                 c.stabSounds + "-\n-\n";
        WriteFile("Defs/knife.idf", std::vector<std::uint8_t>(text.begin(), text.end()));
        ItemDefinition definition;
        ASSERT_TRUE(LoadItemDefinition("Defs/knife.idf", definition));
        std::unique_ptr<CarriedItem> item(CreateItemFromDefinition(&definition, "Knife"));
        auto* knife = dynamic_cast<KnifeItem*>(item.get());
        ASSERT_NE(knife, nullptr);
        auto* sounding = dynamic_cast<SoundingItem*>(item.get());
        ASSERT_NE(sounding, nullptr);
        const Vector3 at(12.0f, 3.0f, -7.0f);
        // Played through the SoundingItem interface, as a door would play it.
        sounding->PlayUseSound(at);
        Sound3D* use = knife->GetUseSound();
        EXPECT_EQ(use != nullptr, c.heard);
        if (!use)
            continue;
        // A use sound that plays leaves a valid handle, whose position is checked against where
        // the user stands.
        ASSERT_NE(knife->useHandle, -1);
        EXPECT_TRUE(use->IsPlaying(knife->useHandle));
        EXPECT_LT((use->position - at).Length(), 1e-4f);
        EXPECT_EQ(knife->stabHandle, -1) << "no stab: nobody is hurt";
    }
    Application::Instance()->SetSoundSystem(nullptr);
}

// A stab restarts the arms' channels and leaves an action its user is locked in running: the
// stab's own action follows from the knife's update once the lock is over.
TEST_F(KnifeTest, AStabRestartsTheArmsAndDoesNotCutALockedActionShort)
{
    KnifeItem* knife = MakeKnife();
    ASSERT_NE(knife, nullptr);
    attacker->PickUpItem(knife, true);
    attacker->SelectItem(knife);
    AnimationController* arms = attacker->GetAnimation();
    ASSERT_NE(arms, nullptr);
    // Runs once with action 40 locked and once with action 0.
    for (const int locked : {40, 0}) {
        SCOPED_TRACE(locked);
        // Each round first waits out the fire interval, so BeginUse is allowed.
        knife->UpdateTransform(1.0f);
        ASSERT_TRUE(attacker->StartAction(locked, true));
        // Channels 2 to 4 play animation 12, so the stab has something to stop.
        for (int channel : {2, 3, 4})
            arms->Request(channel, 12);
        arms->Update(0.0f);
        ASSERT_TRUE(knife->BeginUse(false));
        for (int channel : {2, 3, 4})
            EXPECT_FALSE(arms->IsPlaying(channel)) << "channel " << channel;
        EXPECT_EQ(attacker->currentAction, locked) << "the stab itself starts no action";
        knife->UpdateTransform(0.02f);
        // Action 0 becomes 8 after one update, while the locked action 40 is left running.
        EXPECT_EQ(attacker->currentAction, locked == 0 ? 8 : locked) << "the knife's use starts the stab unforced";
    }
}
