// Quick save and quick load in the real program, headless, with the bound keys pushed as a player
// pushes them: the squad's leader walks away after the save and stands where he was after the load.
#include "tests/mission/DemoProgramFixture.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class QuickSaveProgramTest : public DemoProgramFixture {
protected:
    void Tap(SDL_Scancode key)
    {
        play.PushKey(key, true);
        play.Turn();
        play.PushKey(key, false);
        play.Turn();
    }

    bool Shown(const char* text)
    {
        for (const Application::Notice& notice : Application::Instance()->GetNotices())
            if (notice.text.find(text) != std::string::npos)
                return true;
        return false;
    }

};

TEST_F(QuickSaveProgramTest, F5SavesTheGameAndF9PutsTheSquadBackWhereItWas)
{
    play.Turn(30);
    const Vector3 saved = play.Leader()->position;
    Tap(SDL_SCANCODE_F5);
    EXPECT_TRUE(fs::exists("Saves/QuickSave.sav"));
    EXPECT_TRUE(Shown("Game Saved"));

    ASSERT_TRUE(play.WalkTo(saved.x + 25.0f, saved.z, true, 300));
    ASSERT_GT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 15.0f);
    Tap(SDL_SCANCODE_F9);
    ASSERT_NE(play.Leader(), nullptr) << programrun::ReadFile("q3D.log");
    EXPECT_LT(std::hypot(play.Leader()->position.x - saved.x, play.Leader()->position.z - saved.z), 1.0f);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos);
    EXPECT_EQ(play.mission->GetMissionResult(), MissionState::Running);
}

} // namespace
