// The in-game state's own sounds, sprites and models are made when the program starts, not with
// the first level: on the main menu, before any level, the chat beep and the ground-hit sounds
// are there; a data copy without a ground-hit sound stops the program at start-up with its name.
#include "tests/app/ProgramRun.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder that sees the demo data through links, one file of it left out.
void LinkDataWithout(const fs::path& from, const fs::path& to, const fs::path& leftOut)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path relative = fs::relative(entry.path(), BEXAL_DATA_DIR);
        const fs::path target = to / entry.path().filename();
        if (relative == leftOut)
            continue;
        const std::string prefix = relative.string() + "/";
        if (entry.is_directory() && leftOut.string().starts_with(prefix)) {
            fs::create_directory(target);
            LinkDataWithout(entry.path(), target, leftOut);
        } else if (entry.is_directory()) {
            fs::create_directory_symlink(entry.path(), target);
        } else {
            fs::create_symlink(entry.path(), target);
        }
    }
}

class StartUpResourcesProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(folder.path);
    }
    void TearDown() override { fs::current_path(previous); }

    programrun::RunFolder folder{false};
    fs::path previous;
};

} // namespace

TEST_F(StartUpResourcesProgramTest, TheMainMenuHasTheChatBeepAndTheGroundHitSoundsBeforeAnyLevel)
{
    LinkDataWithout(BEXAL_DATA_DIR, folder.path, "none");
    ASSERT_EQ(StartProgram("-win -w 400 -h 300"), ProgramStarted) << programrun::ReadFile("q3D.log");
    MissionState* mission = Program().mission;
    ASSERT_NE(mission, nullptr);
    EXPECT_FALSE(mission->level.present);
    EXPECT_NE(mission->audio.beep, nullptr) << programrun::ReadFile("q3D.log");
    for (const auto& sound : mission->audio.hitGround)
        EXPECT_NE(sound, nullptr);
    // The beep sounds for a chat line on the lobby's screens.
    mission->audio.PlayBeep();
    EXPECT_GE(mission->audio.beepHandle, 0);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Can't load Sound/beep_fm.wav"), std::string::npos);
    EXPECT_EQ(ShutDownProgram(0), 0);
}

TEST_F(StartUpResourcesProgramTest, AMissingGroundHitSoundStopsTheStartWithItsName)
{
    LinkDataWithout(BEXAL_DATA_DIR, folder.path, "Sound/Mission/hitGround2.wav");
    ASSERT_FALSE(fs::exists("Sound/Mission/hitGround2.wav"));
    ASSERT_TRUE(fs::exists("Sound/Mission/hitGround1.wav"));
    EXPECT_NE(StartProgram("-win -w 400 -h 300"), ProgramStarted);
    const std::string message = Program().exitMessage;
    EXPECT_NE(message.find("Can't load Sound/Mission/hitGround2.wav"), std::string::npos) << message;
    EXPECT_NE(programrun::ReadFile("q3D.log").find("Can't load Sound/Mission/hitGround2.wav"), std::string::npos);
    Program().exitMessage[0] = '\0'; // shown at exit otherwise
}
