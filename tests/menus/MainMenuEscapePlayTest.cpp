// Esc and Backspace on the main menu, in the real program: they end it at once, also right after
// the opening movie.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "menus/front/MainMenu.h"

#include <gtest/gtest.h>

namespace {

class MainMenuEscapePlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    bool Quit() const { return program.application->GetQuitFlag(); }

    CampaignProgram program;
};

// The opening movie ends on its own; Esc on the menu that follows ends the program at once.
TEST_F(MainMenuEscapePlayTest, EscRightAfterTheOpeningMovieEndsTheProgram)
{
    MainMenu* menu = program.Screens().Get<MainMenu>();
    ASSERT_TRUE(program.RunUntilWithin([&] { return program.State() == menu; }, 120.0));
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(Quit());
    EXPECT_FALSE(program.application->EndsOnError());
}

// Esc skips the movie; the Backspace that follows on the menu ends the program.
TEST_F(MainMenuEscapePlayTest, EscSkipsTheMovieAndBackspaceOnTheMenuEndsTheProgram)
{
    ASSERT_TRUE(program.ReachMainMenu());
    EXPECT_FALSE(Quit());
    program.Key(SDL_SCANCODE_BACKSPACE);
    EXPECT_TRUE(Quit());
    EXPECT_FALSE(program.application->EndsOnError());
}

} // namespace
