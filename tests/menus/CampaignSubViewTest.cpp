// The campaign screen's squad panel in its two views, through the real program from New Campaign:
// the medals view says what goes there where the equipment stood, Equip brings the equipment back,
// and a saved game loaded again opens on the view it was saved with.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignRoute.h"
#include "tests/support/FramePixels.h"

#include "campaign/model/CampaignModel.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/saves/Load.h"
#include "menus/saves/Save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

class CampaignSubViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log");
        ASSERT_TRUE(program.BeginCampaign());
        campaignplay::PlanRoute(program, Campaign());
        ASSERT_EQ(program.State(), Screen());
        // The re-equip hint lies over the squad panel for its seconds: the frames read after it.
        program.Turn(7 * Seconds);
    }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignModel& Campaign() { return program.Campaign().GetModel(); }
    CampaignScreen* Screen() { return program.Screens().Get<CampaignScreen>(); }

    // The black writing of the first member's caption line (1 to 5) in the frame drawn now.
    int CaptionInk(int slot)
    {
        program.Turn();
        const std::vector<std::uint32_t> frame = ReadFrame(program.application->GetDevice());
        EXPECT_EQ(frame.size(), 800u * 600u);
        int x = 0, y = 0, width = 0, height = 0;
        Screen()->ItemRect(0, slot, &x, &y, &width, &height);
        int ink = 0;
        for (int row = y; row < y + height && frame.size() == 800u * 600u; ++row)
            for (int column = x; column < x + width; ++column)
                ink += Near(frame[std::size_t(row) * 800u + std::size_t(column)], 0x000000u, 40);
        return ink;
    }

    CampaignProgram program;
};

TEST_F(CampaignSubViewTest, TheMedalsViewSaysWhatGoesThereAndASavedGameKeepsIt)
{
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::EquipmentView) << "a new campaign shows the equipment";
    ASSERT_TRUE(Campaign().Roster().GetSoldier(0).itemNames[2][0]) << "the first member carries a second item";
    const int firstCaption = CaptionInk(1), secondCaption = CaptionInk(2);
    EXPECT_GT(firstCaption, 0);
    EXPECT_GT(secondCaption, 0);

    // A campaign saved in the medals view.
    Campaign().screen.squadSubView = CampaignModel::MedalsView;
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::SaveGameButton)));
    ASSERT_EQ(program.State(), program.Screens().Get<Save>());
    for (SDL_Scancode key : {SDL_SCANCODE_M, SDL_SCANCODE_E, SDL_SCANCODE_D})
        program.Key(key);
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(std::filesystem::exists("Saves/med.sav"));
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), Screen());
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView) << "the save screen leaves the view as it was";
    // One line of words where the captions stood, the lines below it empty.
    EXPECT_GT(CaptionInk(1), 0);
    EXPECT_NE(CaptionInk(1), firstCaption);
    EXPECT_EQ(CaptionInk(2), 0);

    // Over the medals view Equip only brings the equipment back: the fit-out does not open.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetEquipButton(0)));
    EXPECT_EQ(program.State(), Screen());
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::EquipmentView);
    EXPECT_EQ(CaptionInk(2), secondCaption);

    // The save loaded again: the medals view returns with it.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::LoadGameButton)));
    Load* load = program.Screens().Get<Load>();
    ASSERT_EQ(program.State(), load);
    program.Click(212, 118);
    ASSERT_EQ(load->Panel().GetSelected(), "med");
    ASSERT_TRUE(program.ClickWidget(load->GetLoadButton()));
    ASSERT_EQ(program.State(), Screen()) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView);
    EXPECT_EQ(CaptionInk(2), 0);
    // Equip brings the equipment back, and the next Equip opens the fit-out as before.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetEquipButton(0)));
    ASSERT_TRUE(program.ClickWidget(Screen()->GetEquipButton(0)));
    EXPECT_EQ(program.State(), program.Screens().Get<PlayerConfig>());
}

} // namespace
