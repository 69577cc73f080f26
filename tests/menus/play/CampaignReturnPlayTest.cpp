// A campaign saved, the program ended, and the campaign taken up again by a player who comes back
// to it: the program started anew, the save loaded from the main menu's Load Game, and the squad
// sent on its way. Keys and the mouse only, through the real program.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignRoute.h"

#include "campaign/model/CampaignModel.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningMapView.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class CampaignReturnPlayTest : public testing::Test {
protected:
    static constexpr const char* kSwitches = "-win -w 800 -h 600 -nosound";

    void SetUp() override { ASSERT_TRUE(program.Start(kSwitches)) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignModel& Campaign() { return program.Campaign().GetModel(); }
    CampaignScreen* Screen() { return program.Screens().Get<CampaignScreen>(); }

    // The first row of a save list on an 800 x 600 screen.
    void ClickFirstRow() { program.Click(212, 118); }

    CampaignProgram program;
};

TEST_F(CampaignReturnPlayTest, ASavedCampaignLoadedByAFreshProgramTravelsOn)
{
    // New Campaign: the picture that explains the campaign is spoken over, then the briefing and
    // the planning map.
    ASSERT_TRUE(program.ReachMainMenu());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<MainMenu>()->GetButton(MainMenu::NewCampaignButton)));
    ASSERT_EQ(program.State(), program.Screens().Get<ShowImageState>());
    EXPECT_STREQ(program.Screens().Get<ShowImageState>()->soundPath, "Sound/Briefings/campaign-tutorial.ogg");
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), program.Screens().Get<Briefing>());
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
    // Before any campaign time has passed the planning map shows the weather the campaign screen
    // will show.
    const std::string planned = PlanningMapView::WeatherText(Campaign());
    campaignplay::PlanRoute(program, Campaign());
    program.Turn();
    EXPECT_EQ(PlanningMapView::WeatherText(Campaign()), planned) << "one weather on both screens";

    // Saved under a typed name while the screen stays open; the list shows the new save once the
    // screen is opened again.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::SaveGameButton)));
    Save* save = program.Screens().Get<Save>();
    ASSERT_EQ(program.State(), save);
    ASSERT_EQ(save->Panel().list.Count(), 0);
    for (SDL_Scancode key : {SDL_SCANCODE_B, SDL_SCANCODE_A, SDL_SCANCODE_C, SDL_SCANCODE_K})
        program.Key(key);
    ASSERT_EQ(save->GetName(), "back");
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(std::filesystem::exists("Saves/back.sav"));
    ASSERT_EQ(save->Panel().list.Count(), 0) << "the list stays as it was read";
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), Screen());
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::SaveGameButton)));
    ASSERT_EQ(program.State(), save);
    ASSERT_EQ(save->Panel().list.Count(), 1);
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), Screen());
    const float savedX = Campaign().Travel().GetSquadX(), savedY = Campaign().Travel().GetSquadY();

    // The program ends and starts again: nothing of the campaign is left but the save.
    ASSERT_EQ(program.ShutDown(), 0);
    ASSERT_TRUE(program.Start(kSwitches)) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(program.ReachMainMenu());
    ASSERT_TRUE(program.ClickWidget(program.Screens().Get<MainMenu>()->GetButton(MainMenu::LoadGameButton)));
    LoadGame* load = program.Screens().Get<LoadGame>();
    ASSERT_EQ(program.State(), load);
    ClickFirstRow();
    ASSERT_EQ(load->Panel().GetSelected(), "back");
    ASSERT_TRUE(program.ClickWidget(load->GetLoadButton()));
    ASSERT_EQ(program.State(), Screen()) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(Campaign().IsActive());
    EXPECT_EQ(Campaign().Travel().GetSquadX(), savedX);
    EXPECT_EQ(Campaign().Travel().GetSquadY(), savedY);

    // Fast: the squad leaves the landing zone along its route, and the campaign screen stays.
    const float clock = Campaign().Travel().GetClock();
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::FastSpeedButton)));
    const bool moved = program.RunUntil(
        [&] {
            return program.State() != Screen() || Campaign().Travel().GetSquadX() != savedX ||
                   Campaign().Travel().GetSquadY() != savedY;
        },
        10 * Seconds);
    ASSERT_EQ(program.State(), Screen()) << programrun::ReadFile("q3D.log");
    EXPECT_TRUE(moved);
    EXPECT_GT(Campaign().Travel().GetClock(), clock);
    EXPECT_EQ(programrun::ReadFile("q3D.log").find("Unknown terrain type"), std::string::npos);
}

} // namespace
