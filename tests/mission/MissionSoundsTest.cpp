// The level's impact, chatter and concussion sounds weighed by their distance from the camera.
#include "tests/mission/MissionFixture.h"

#include "app/framework/Options.h"
#include "characters/ai/AILevelView.h"
#include "characters/level/RunningLevel.h"
#include "engine/camera/Camera.h"
#include "media/SoundSystem.h"

namespace {

// Unloads any level a test left behind before the base teardown, so the next test starts with no
// level present.
class MissionSoundsTest : public MissionFixture {
protected:
    void TearDown() override
    {
        MissionState* mission = MissionState::Instance();
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        MissionFixture::TearDown();
    }
};

} // namespace

// BulletHitVolume takes the squared distance. It gives 0.5 up to 20 units, then falls linearly to
// 0 at 250. For 135: 0.5 × (250 − 135) / 230 = 0.25. For 249: 0.5 / 230 ≈ 0.00217. From 250 on it
// returns -1.
TEST(MissionSoundVolumeTest, ABulletHitIsFullWithinTwentyUnitsFadesAndIsSilentFromTwoHundredAndFifty)
{
    const struct {
        float distance;
        float volume;
    } cases[] = {
        {0.0f, 0.5f}, {19.9f, 0.5f}, {20.0f, 0.5f}, {135.0f, 0.25f}, {249.0f, 0.0021739f}, {250.0f, -1.0f}, {400.0f, -1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(MissionAudio::BulletHitVolume(c.distance * c.distance), c.volume, 1.0e-4f) << c.distance;
}

TEST_F(MissionSoundsTest, ChitChatIsHeardWithinThreeHundredUnitsOfTheCamera)
{
    UseDemoData();
    sound->Enumerate3DProviders();
    // A 3D provider must open for chitchat to play positioned.
    ASSERT_EQ(sound->Open3DProvider(0, 64), 0);
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
    ASSERT_GT(mission->audio.chitChatCount, 0);
    const Vector3 eye = mission->level.camera->world.GetTranslation();
    // Exactly 300 units is refused with -1, while 299 returns a handle, so the range limit is
    // exclusive.
    EXPECT_EQ(RunningLevel::AI().PlayChitChat(eye + Vector3(0.0f, 0.0f, 300.0f)), -1);
    const int handle = RunningLevel::AI().PlayChitChat(eye + Vector3(0.0f, 0.0f, 299.0f));
    EXPECT_GE(handle, 0);
    RunningLevel::AI().StopChitChat(handle);
}

TEST_F(MissionSoundsTest, APausedGameStillLowersAndRestoresTheVolumeForAConcussion)
{
    UseDemoData();
    MissionState* mission = StartMission();
    ASSERT_TRUE(mission->IsLevelLoaded()) << Log();
    Character* soldier = mission->roster.controlledCharacter;
    ASSERT_NE(soldier, nullptr);
    // The option holds a percentage, so 0.01 turns it into the master volume scale.
    const float master = float(Options::Instance()->GetOption(Options::MasterVolume)) * 0.01f;
    mission->match.SetPaused(true);
    mission->hud.screenFade = 0.0f;
    soldier->stunTime = 3.0f;
    mission->Update();
    // Even while paused, an update with the soldier stunned lowers the master volume to a third,
    // and clearing the stun restores it.
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), master * 0.33333334f);
    EXPECT_FLOAT_EQ(soldier->stunTime, 3.0f) << "the world itself stands";
    soldier->stunTime = 0.0f;
    mission->Update();
    EXPECT_FLOAT_EQ(sound->GetMasterVolume(), master);
    mission->match.SetPaused(false);
}
