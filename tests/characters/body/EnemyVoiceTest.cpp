// The enemy's voice lines from the demo data set, played on a sound system on the loopback output:
// the sets of the mission's voice folder, the attack set, and which line a hit, a kill and a dead
// target bring.
#include <filesystem>

#include "media/SoundSystem.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/characters/body/EnemyFixture.h"

namespace {

// Each test gets a loopback sound system, installed on the application, and a "Sound" link in the
// working folder to the data set's sound folder, so that relative voice paths such as
// "Sound/whistle" resolve.
class EnemyVoiceTest : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        system = OpenLoopbackSoundSystem();
        ASSERT_NE(system, nullptr);
        Application::Instance()->SetSoundSystem(system.get());
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "Sound", "Sound");
    }

    void TearDown() override
    {
        // The enemies go first, while their sound system is still installed; only then is the
        // system detached and destroyed.
        enemies.clear();
        Application::Instance()->SetSoundSystem(nullptr);
        system.reset();
        EnemyTest::TearDown();
    }

    // Owned here; the application is only handed the raw pointer, which is cleared before this
    // pointer is reset.
    std::unique_ptr<SoundSystem> system;
    LoopbackVoiceRecords voices;
};

} // namespace

TEST_F(EnemyVoiceTest, TheMissionsVoiceFolderGivesFiveSetsAndLoadVoicesTheAttackSet)
{
    Enemy& enemy = MakeEnemy();
    // Each of the five sets the mission's voice folder supplies holds two lines; the attack set
    // stays empty until LoadVoices fills it.
    for (int set : {Enemy::EndSearch, Enemy::PDead, Enemy::Notice, Enemy::Damage, Enemy::Death})
        EXPECT_EQ(enemy.GetVoiceCount(set), 2) << "set " << set;
    EXPECT_EQ(enemy.GetVoiceCount(Enemy::AttackSet), 0);
    // The path leads through the "Sound" link made in SetUp.
    enemy.LoadVoices("Sound/whistle");
    EXPECT_EQ(enemy.GetVoiceCount(Enemy::AttackSet), 2);
    EXPECT_FLOAT_EQ(enemy.voices[Enemy::AttackSet][0]->maximumDistance, 300.0f);
    EXPECT_FLOAT_EQ(enemy.voices[Enemy::AttackSet][0]->minimumDistance, 40.0f);

    // The enemy made next finds no samples in this folder, so its sets are empty and a hit leaves
    // voiceHandle at -1.
    levelFake.voiceFolder = "Sound/Nobody";
    Enemy& mute = MakeEnemy();
    EXPECT_EQ(mute.GetVoiceCount(Enemy::Damage), 0);
    mute.TakeDamage(10, mute.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(mute.voiceHandle, -1) << "a set without samples is passed over";
}

TEST_F(EnemyVoiceTest, AHitSaysAPainLineAKillingHitADeathLineAndADeadTargetAPDeadLine)
{
    Enemy& enemy = MakeEnemy();
    enemy.toughnessOverride = 0.0f;
    enemy.TakeDamage(10, enemy.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(enemy.voiceSetPlaying, Enemy::Damage);
    EXPECT_NE(enemy.voiceHandle, -1);
    // With burnDamage set, the next hit stops the line that is playing, says nothing new and
    // resets burnDamage to 0.
    enemy.burnDamage = 1;
    enemy.TakeDamage(10, enemy.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(enemy.voiceHandle, -1) << "a quiet hit stops the last line and says none";
    EXPECT_EQ(enemy.burnDamage, 0);
    // 200 damage takes health to 0 or below, so the Death set plays instead of Damage.
    enemy.TakeDamage(200, enemy.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_LE(enemy.health, 0);
    EXPECT_EQ(enemy.voiceSetPlaying, Enemy::Death);

    Enemy& silent = MakeEnemy();
    // With deathVoice 0, even a killing hit starts no line.
    silent.deathVoice = 0;
    silent.TakeDamage(200, silent.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(silent.voiceHandle, -1);

    Enemy& hunter = MakeEnemy();
    Give(hunter, "Rifle", CarriedItem::Weapon, true);
    Character victim;
    victim.kind = Character::SquadKind;
    victim.position = Vector3(0, 0, 100);
    hunter.alerted = true;
    hunter.firstContact = 0;
    hunter.SetTarget(&victim, 20000.0f, true);
    victim.health = 0;
    // One update after the target's health reaches 0, the hunter says a PDead line, drops its
    // target and stops being alerted.
    hunter.Update(0.05f);
    EXPECT_EQ(hunter.voiceSetPlaying, Enemy::PDead);
    EXPECT_EQ(hunter.target.target, nullptr);
    EXPECT_FALSE(hunter.alerted);
}
