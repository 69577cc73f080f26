// The squad's voice sets from the demo data set, played on a sound system on the loopback output.
#include <filesystem>
#include <memory>

#include "media/Sound2D.h"
#include "tests/characters/LoopbackVoices.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

class PlayerVoiceTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        system = OpenLoopbackSoundSystem();
        ASSERT_NE(system, nullptr);
        Application::Instance()->SetSoundSystem(system.get());
        // std::filesystem::create_directory_symlink throws if "Sound" already exists, so whatever
        // an earlier run left there is removed first; the link is relative to the working
        // directory.
        std::filesystem::remove_all("Sound");
        std::filesystem::create_directory_symlink(std::filesystem::path(BEXAL_DATA_DIR) / "Sound", "Sound");
    }

    void TearDown() override
    {
        // TearDown reverses SetUp: the squad and the voice sets go while the sound system is still
        // set, and the application drops its pointer before reset destroys the system it points
        // to.
        ReleaseSquad();
        PlayerVoices::Release();
        Application::Instance()->SetSoundSystem(nullptr);
        system.reset();
        PlayerTest::TearDown();
    }

    // The fixture's squad, whose voices load from the files; it covers the fixture's own.
    class LoopbackSquad : public SquadFake {
    public:
        using SquadFake::SquadFake;
        int LoadVoiceSet(std::unique_ptr<Sound3D>* set, int maximum, const char* prefix, float minimum,
                         float maximumDistance) override
        {
            // Loads through the free function, so each call reads the loopback files instead of
            // the fixture's own voices.
            return LoadVoiceSet3D(set, maximum, prefix, minimum, maximumDistance);
        }
        int LoadVoiceSet2D(std::vector<std::unique_ptr<Sound2D>>& set, int maximum, const char* prefix) override
        {
            // The :: prefix reaches the free function of the same name; without it the call would
            // resolve to this member and recurse.
            return ::LoadVoiceSet2D(set, maximum, prefix);
        }
    };

    std::unique_ptr<SoundSystem> system;
    LoopbackSquad voices{roster, current, voiceSets};
};

} // namespace

TEST_F(PlayerVoiceTest, EachSoldiersVoiceSetLoadsWithEveryCategoryAndNobodysStaysUnread)
{
    // Soldier i uses set voiceSets[i], so sets 0 and 2 are in use while 1 and 3 are not, yet the
    // count below is still 4.
    voiceSets = {0, 2, 0}; // sets 1 and 3 are nobody's
    MakeSquad(3);
    EXPECT_EQ(PlayerVoices::GetSetCount(), 4);
    for (int set = 0; set < 4; ++set) {
        const bool spoken = set == 0 || set == 2;
        for (int category = 0; category < PlayerVoices::CategoryCount; ++category) {
            // Unused sets hold no samples; used sets hold 1 for FireAtWill and 2 for every other
            // category. The prefix, taken 1-based, names the failing files.
            EXPECT_EQ(PlayerVoices::GetSampleCount(category, set), !spoken ? 0 : category == PlayerVoices::FireAtWill ? 1 : 2)
                << PlayerVoices::Prefix(category, set + 1);
        }
    }
    EXPECT_NE(members[0]->wadingSound, nullptr);
    EXPECT_NE(members[0]->fatigueSound, nullptr);

    // A soldier of another set, come later, brings his set.
    voiceSets = {0, 2, 0, 3};
    // Only the constructor runs here, so loading set 3 comes from constructing the fourth soldier;
    // set 1 stays empty.
    auto late = std::make_unique<Player>(3, Player::kComputer, roster.get(), nullptr, "GameData/Models/us01");
    EXPECT_EQ(PlayerVoices::GetSampleCount(PlayerVoices::Kill, 3), 2);
    EXPECT_EQ(PlayerVoices::GetSampleCount(PlayerVoices::Kill, 1), 0);
}

TEST_F(PlayerVoiceTest, AKillLineNeverInterruptsTheLastAndALoneSoldierSaysNone)
{
    MakeSquad(2);
    // With the mate gone the leader is alone, and a handle of -1 means no line played.
    roster->RemoveMember(members[1].get());
    members[0]->SayVoiceLine();
    EXPECT_EQ(members[0]->voiceHandle, -1);

    ASSERT_TRUE(roster->AddMember(members[1].get()));
    members[0]->SayVoiceLine();
    const int first = members[0]->voiceHandle;
    EXPECT_NE(first, -1);
    // A second call while the first line plays leaves the handle unchanged, so the first line was
    // not replaced.
    members[0]->SayVoiceLine();
    EXPECT_EQ(members[0]->voiceHandle, first);
}
