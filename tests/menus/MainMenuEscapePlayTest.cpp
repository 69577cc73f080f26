// The Esc a player presses to skip the opening movie, in the real program: it does not end the
// program on the main menu that follows, while Esc later, and Exit at any time, still do.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "menus/front/MainMenu.h"

#include <gtest/gtest.h>

namespace {

constexpr int GraceFrames = int(MainMenu::QuitGraceAfterMovie / CampaignProgram::kFrameSeconds) + 3;

class MainMenuEscapePlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    bool Quit() const { return program.application->GetQuitFlag(); }

    CampaignProgram program;
};

// The opening movie ends on its own; the player, late, presses Esc to skip it, then Backspace.
TEST_F(MainMenuEscapePlayTest, AnEscMeantForTheOpeningMovieDoesNotEndTheProgram)
{
    // No key while the movie plays.
    MainMenu* menu = program.Screens().Get<MainMenu>();
    ASSERT_TRUE(program.RunUntilWithin([&] { return program.State() == menu; }, 120.0));
    program.Key(SDL_SCANCODE_ESCAPE);
    program.Key(SDL_SCANCODE_BACKSPACE);
    EXPECT_FALSE(Quit());
    EXPECT_EQ(program.State(), menu);
    // Once the menu has stood a moment, Esc ends the program as it always did.
    program.Turn(GraceFrames);
    ASSERT_FALSE(Quit());
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(Quit());
    EXPECT_FALSE(program.application->EndsOnError());
}

// Esc skips the movie; the second Esc of an impatient player does not quit, a click on Exit does.
TEST_F(MainMenuEscapePlayTest, EscSkipsTheMovieAndTheNextEscLeavesTheMenuStandingButExitIsObeyed)
{
    ASSERT_TRUE(program.ReachMainMenu());
    program.Key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(Quit());
    MainMenu* menu = program.Screens().Get<MainMenu>();
    ASSERT_EQ(program.State(), menu);
    ASSERT_TRUE(program.ClickWidget(menu->GetButton(MainMenu::ExitButton)));
    EXPECT_TRUE(Quit());
    EXPECT_FALSE(program.application->EndsOnError());
}

} // namespace
