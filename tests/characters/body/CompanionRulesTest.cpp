// What a loaded game, a lost target, a burn and the far-away update leave an enemy, a villager and
// a guard dog with, and a dog whose model folder has no animation table of its own.
#include <filesystem>
#include <functional>
#include <vector>

#include "characters/body/AnimationController.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "media/SoundSystem.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/body/CompanionFixture.h"

namespace {

class CompanionRulesTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        // A fixed seed makes each test's random choices repeat from run to run. It is set after
        // the base SetUp, so nothing the base does afterwards can move the generator before the
        // test body runs.
        seedMT(5);
    }

    NamedWeapons weapons{7.0f};
};

// With the demo data set's voices, played on the loopback output.
class CompanionVoiceRulesTest : public CompanionRulesTest {
protected:
    void SetUp() override
    {
        CompanionRulesTest::SetUp();
        // If no loopback system opens, the fatal assertion ends SetUp and Google Test then skips
        // the test body, so no test runs without sound.
        system = OpenLoopbackSoundSystem();
        ASSERT_NE(system, nullptr);
        // Application is handed a raw pointer while this fixture keeps ownership in system, so
        // TearDown must detach it before the reset.
        Application::Instance()->SetSoundSystem(system.get());
        // Links a "Sound" entry in the working directory to the data set's Sound folder, so
        // relative voice paths such as MakeNeutral's "Sound/Voice" resolve. The standard call
        // throws if a "Sound" entry already exists there.
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "Sound", "Sound");
    }

    void TearDown() override
    {
        // The characters go first, while the sound system they played on is still attached.
        // everyone is cleared before dogs and neutrals because it holds raw pointers into them.
        everyone.clear();
        dogs.clear();
        neutrals.clear();
        enemies.clear();
        Application::Instance()->SetSoundSystem(nullptr);
        system.reset();
        CompanionRulesTest::TearDown();
    }

    std::unique_ptr<SoundSystem> system;
    LoopbackVoiceRecords voiceRecords;
};

} // namespace

// A loaded guard notices the squad afresh, whatever it had noticed when saved or before the load.
TEST_F(CompanionRulesTest, ALoadedEnemyVillagerOrDogNoticesTheSquadAfresh)
{
    // Each maker returns the base Soldier&, so one save-and-load loop covers an enemy, a villager
    // and a dog alike.
    const std::function<Soldier&()> makers[] = {
        [this]() -> Soldier& { return MakeEnemy(); },
        [this]() -> Soldier& { return MakeNeutral(); },
        [this]() -> Soldier& { return MakeDog(); },
    };
    for (const auto& make : makers) {
        // Before the load, the flag is set to the opposite of the saved value. A loader that
        // restored the saved flag fails the true case, and one that kept the pre-load value fails
        // the false case. Only a fresh false passes both.
        for (const bool alerted : {true, false}) {
            Soldier& guard = make();
            // Labels any failure with the kind of guard that was made.
            SCOPED_TRACE(guard.kind);
            guard.alerted = alerted;
            const std::vector<std::uint8_t> bytes = SaveToMemory(guard);
            guard.alerted = !alerted;
            LoadFromMemory(guard, bytes);
            EXPECT_FALSE(guard.alerted) << "saved " << (alerted ? "alerted" : "calm");
        }
    }
}

TEST_F(CompanionRulesTest, AVillagerWhoLostItsTargetGetsUpAgainAndWarnsTheOthersNextTime)
{
    Neutral& villager = MakeNeutral();
    Character squadSoldier;
    squadSoldier.SetPosition(0.0f, 0.0f, 20.0f);
    // The villager lies prone first, so that standing up can only come from LoseTarget. The
    // SetPosture order just below is ignored.
    villager.SetPostureImmediate(Character::Prone);
    villager.SetPosture(Character::Standing);
    EXPECT_EQ(villager.posture, Character::Prone) << "it takes no posture orders";
    villager.alerted = true;
    // The target is 20 units away along z, with rating 20000 and the final flag true.
    villager.SetTarget(&squadSoldier, 20000.0f, true);
    // Starting warn at 0 makes the expected 1 show exactly one step taken by LoseTarget.
    villager.warn = 0;
    villager.LoseTarget();
    EXPECT_EQ(villager.posture, Character::Standing);
    EXPECT_FALSE(villager.alerted);
    EXPECT_EQ(villager.target.target, nullptr);
    EXPECT_EQ(villager.warn, 1);

}

TEST_F(CompanionVoiceRulesTest, ABurningBodyTakesAHitAfterItsFiresWithoutAPainLine)
{
    Enemy& enemy = MakeEnemy();
    Neutral& villager = MakeNeutral(Vector3(30.0f, 0.0f, 0.0f));
    // Both bodies must have Damage voices. Otherwise painLine would stay false for lack of lines,
    // and the no-cry check would pass for the wrong reason.
    ASSERT_GT(villager.voices.Count(VoiceSets::Damage), 0);
    ASSERT_GT(enemy.GetVoiceCount(Enemy::Damage), 0);
    // The two kinds report their playing voice through different members: the enemy through
    // voiceSetPlaying, the villager through its voices object.
    const auto painLine = [&](Character& c) {
        return &c == &enemy ? enemy.voiceSetPlaying == Enemy::Damage : villager.voices.PlayingSet() == VoiceSets::Damage;
    };
    for (Character* burning : {static_cast<Character*>(&enemy), static_cast<Character*>(&villager)}) {
        SCOPED_TRACE(burning->kind);
        burning->SetOnFire(10.0f, GameObject::NoID);
        const int before = burning->health;
        // A fifth of a second and a little: one burn hit.
        burning->Update(0.21f);
        ASSERT_LT(burning->health, before) << "the fire hurt";
        // One tick of fire counts exactly one burn hit.
        EXPECT_EQ(burning->burnDamage, 1);
        burning->TakeDamage(10, burning->position, Vector3(0, 0, 1), nullptr, -1, -1, true);
        // The hit that follows the fire plays no Damage line, and it uses up burnDamage, taking it
        // back to 0.
        EXPECT_FALSE(painLine(*burning)) << "no cry on top of the fire";
        EXPECT_EQ(burning->burnDamage, 0);
        // Put out, the fire leaves nothing behind: the next hit hurts aloud.
        burning->Update(0.21f);
        // The second 0.21 s tick may count another burn hit. Extinguish must bring burnDamage back
        // to 0, so that the next hit counts as plain damage and cries.
        burning->Extinguish();
        EXPECT_EQ(burning->burnDamage, 0);
        burning->TakeDamage(10, burning->position, Vector3(0, 0, 1), nullptr, -1, -1, true);
        EXPECT_TRUE(painLine(*burning));
    }
}

TEST_F(CompanionRulesTest, FarFromTheCameraAVillagerMovesTheCheapWay)
{
    Neutral& villager = MakeNeutral();
    // With far at 50 and the camera 500 units down z, the villager at the origin is far outside
    // the near range.
    levelFake.far = 50.0f;
    levelFake.cameraAt = Vector3(0.0f, 0.0f, -500.0f);
    // A zero countdown means the villager is past the just-loaded period, so only the far-away
    // update applies.
    villager.loadCountdown = 0.0f;
    // A nonzero last move, so the zero expected afterwards must have been written by this Update.
    villager.lastMove = Vector3(1.0f, 0.0f, 1.0f);
    villager.roles |= Character::Stationary;
    villager.Update(0.1f);
    EXPECT_EQ(villager.lastMove, Vector3()) << "it stood still this frame";
    EXPECT_EQ(villager.moveInput, Vector3());
}

TEST_F(CompanionRulesTest, ADogWithoutAnAnimationTableOfItsOwnPlaysTheSoldiersThroughTheTemplate)
{
    Enemy& soldier = MakeEnemy(); // the template
    // The first enemy made becomes the template character that the dog falls back on below.
    ASSERT_EQ(GetTemplateCharacter(), &soldier);
    // The dog's body in a folder of its own without animinfo.txt.
    std::filesystem::create_directories("Kennel/Plain");
    // The three LOD meshes are copied under the new base name Kennel/Plain. The texture keeps its
    // original file name one folder up, and no animinfo.txt is copied.
    for (const char* level : {"_LOD1.gr2", "_LOD2.gr2", "_LOD3.gr2"})
        std::filesystem::copy_file(std::string(kDogModel) + level, std::string("Kennel/Plain") + level);
    std::filesystem::copy_file(std::string(kDogModel) + ".tga", "Kennel/Shepard_Base.tga");
    static const char* const loadout[] = {"Dog Bite"};
    std::unique_ptr<Animal> dog;
    try {
        dog = std::make_unique<Animal>("Kennel/Plain", kSensor, loadout, 1);
    } catch (const q3DError& error) {
        // FAIL() returns from the test, so the dereferences of dog below never run on a null
        // pointer.
        FAIL() << error.GetText();
    }
    EXPECT_FALSE(dog->ownAnimations);
    ASSERT_NE(dog->GetAnimation(), nullptr);
    EXPECT_EQ(dog->GetAnimation()->GetNames(), soldier.GetAnimation()->GetNames());
    // The dog's controller shares the template's tables rather than holding copies of them.
    EXPECT_TRUE(dog->GetAnimation()->SharesTables());
    EXPECT_EQ(GetTemplateCharacter(), &soldier) << "the soldier stays the template";

    // The demo's dog keeps its own four-legged animations.
    Animal& demoDog = MakeDog();
    // As a contrast, a dog built from kDogModel loads its own animations, and their names differ
    // from the soldier's.
    EXPECT_TRUE(demoDog.ownAnimations);
    EXPECT_NE(demoDog.GetAnimation()->GetNames(), soldier.GetAnimation()->GetNames());
}
