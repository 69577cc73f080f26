// The campaign screen's squad panel switched between the members' equipment and their medals and
// biographies, through the real program from New Campaign: the words beside the tabs open the
// medals view, Equip brings the equipment back, and a saved game loaded again opens on the view
// it was saved with.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignRoute.h"
#include "tests/support/FramePixels.h"

#include "campaign/medals/MedalTable.h"
#include "campaign/model/CampaignModel.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/MedalIcons.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/Save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The demo data's bronze medal disc and the grey of the blade specialist's.
constexpr std::uint32_t subviewBronze = 0xB07030u, subviewBladeGrey = 0xA0A0A0u, subviewMud = 0x704828u;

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

    // One frame drawn and read back.
    std::vector<std::uint32_t> Frame()
    {
        program.Turn();
        std::vector<std::uint32_t> frame = ReadFrame(program.application->GetDevice());
        EXPECT_EQ(frame.size(), 800u * 600u);
        return frame;
    }

    // Pixels of the rectangle near the colour.
    static int CountNear(const std::vector<std::uint32_t>& frame, int x, int y, int width, int height,
                         std::uint32_t colour)
    {
        int count = 0;
        for (int row = y; row < y + height; ++row)
            for (int column = x; column < x + width; ++column)
                count += frame.size() == 800u * 600u && Near(frame[std::size_t(row) * 800u + std::size_t(column)], colour, 40);
        return count;
    }
    // Pixels of the rectangle dark enough to be the black writing on the panel.
    static int CountInk(const std::vector<std::uint32_t>& frame, int x, int y, int width, int height)
    {
        return CountNear(frame, x, y, width, height, 0x000000u);
    }
    int MedalPixels(const std::vector<std::uint32_t>& frame, int place, int nth, std::uint32_t colour)
    {
        int x = 0, y = 0;
        Screen()->MedalSpot(place, nth, &x, &y);
        return CountNear(frame, x, y, MedalIcons::SmallSize, MedalIcons::SmallSize, colour);
    }
    int BioInk(const std::vector<std::uint32_t>& frame, int place)
    {
        int x = 0, y = 0, width = 0, height = 0;
        Screen()->BioRect(place, &x, &y, &width, &height);
        return CountInk(frame, x, y, width, height);
    }

    // The first member holds a bronze and three blade awards and a biography; the second has
    // neither medals nor a word of biography; the third every medal once.
    void GiveMedalsAndBios()
    {
        SoldierRecord& first = Campaign().Roster().GetSoldier(0);
        first.medals[0] = 1;
        first.medals[5] = 3;
        std::strcpy(first.bio, "Grew up on the coast.\nServed two winters in the hills.");
        SoldierRecord& second = Campaign().Roster().GetSoldier(1);
        std::memset(second.medals, 0, sizeof second.medals);
        second.bio[0] = '\0';
        for (std::int32_t& awards : Campaign().Roster().GetSoldier(2).medals)
            awards = 1;
    }

    CampaignProgram program;
};

TEST_F(CampaignSubViewTest, TheSwitchShowsMedalsAndBiographiesAndEquipBringsTheEquipmentBack)
{
    GiveMedalsAndBios();
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::EquipmentView) << "a new campaign shows the equipment";
    const std::vector<std::uint32_t> equipment = Frame();
    EXPECT_EQ(MedalPixels(equipment, 0, 0, subviewBronze), 0);
    EXPECT_GT(BioInk(equipment, 1), 0) << "the equipment's captions stand where the biography will";

    TextLabel* toggle = Screen()->GetSubViewSwitch();
    ASSERT_NE(toggle, nullptr);
    EXPECT_STREQ(toggle->GetText(), "Medals & Bio");
    ASSERT_TRUE(program.ClickWidget(toggle));
    ASSERT_EQ(program.State(), Screen());
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView);
    EXPECT_STREQ(toggle->GetText(), "Equipment");
    const std::vector<std::uint32_t> medals = Frame();
    // The awarded medals in the table's order, the bronze first; none for the member without.
    EXPECT_GT(MedalPixels(medals, 0, 0, subviewBronze), 20);
    EXPECT_GT(MedalPixels(medals, 0, 1, subviewBladeGrey), 20);
    EXPECT_EQ(MedalPixels(medals, 1, 0, subviewBronze), 0);
    // Eleven medals keep within the panel, the last of them whole.
    int lastX = 0, lastY = 0, itemX = 0, itemY = 0, itemWidth = 0, itemHeight = 0;
    Screen()->MedalSpot(2, 10, &lastX, &lastY);
    Screen()->ItemRect(2, 1, &itemX, &itemY, &itemWidth, &itemHeight);
    EXPECT_LE(lastX + MedalIcons::SmallSize, itemX + Screen()->PanelTextWidth());
    EXPECT_GT(MedalPixels(medals, 2, 10, subviewMud), 20) << "the Medal Of Mud ends the row";
    // The mouse over a medal tells what it is, how it is earned and what it gives.
    int bladeX = 0, bladeY = 0;
    Screen()->MedalSpot(0, 1, &bladeX, &bladeY);
    program.MoveTo(bladeX + 12, bladeY + 12);
    const Widget* hovered = program.application->FindWidgetAt(bladeX + 12, bladeY + 12, 0);
    ASSERT_NE(hovered, nullptr);
    EXPECT_EQ(std::string(hovered->tooltip), MedalTable::DescribeForRoster(5, 3));
    EXPECT_NE(std::string(hovered->tooltip).find("Master Bonus: Melee weapons have longer reach"), std::string::npos);
    const Widget* last = program.application->FindWidgetAt(lastX + 20, lastY + 12, 0);
    ASSERT_NE(last, nullptr) << "the last medal of a close row answers over its whole width";
    EXPECT_EQ(std::string(last->tooltip), MedalTable::DescribeForRoster(10, 1));
    EXPECT_GT(BioInk(medals, 0), 0) << "the first member's biography is written";
    EXPECT_EQ(BioInk(medals, 1), 0) << "an empty biography leaves its lines blank, the items are gone";

    // Over the medals, Equip only brings the equipment back: the fit-out does not open.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetEquipButton(0)));
    EXPECT_EQ(program.State(), Screen());
    EXPECT_NE(program.State(), program.Screens().Get<PlayerConfig>());
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::EquipmentView);
    EXPECT_STREQ(toggle->GetText(), "Medals & Bio");
    const std::vector<std::uint32_t> back = Frame();
    EXPECT_EQ(MedalPixels(back, 0, 0, subviewBronze), 0);
    EXPECT_EQ(program.application->FindWidgetAt(bladeX + 12, bladeY + 12, 0), nullptr) << "no medal answers the mouse";
    EXPECT_GT(BioInk(back, 1), 0);
    // The next Equip opens the fit-out as before.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetEquipButton(0)));
    EXPECT_EQ(program.State(), program.Screens().Get<PlayerConfig>());
}

TEST_F(CampaignSubViewTest, ASavedGameLoadedAgainOpensOnTheSubViewItWasSavedWith)
{
    GiveMedalsAndBios();
    ASSERT_TRUE(program.ClickWidget(Screen()->GetSubViewSwitch()));
    ASSERT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView);

    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::SaveGameButton)));
    Save* save = program.Screens().Get<Save>();
    ASSERT_EQ(program.State(), save);
    for (SDL_Scancode key : {SDL_SCANCODE_M, SDL_SCANCODE_E, SDL_SCANCODE_D})
        program.Key(key);
    program.Key(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(std::filesystem::exists("Saves/med.sav"));
    program.Key(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(program.State(), Screen());
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView) << "the save screen leaves the view as it was";

    // Back to the equipment, then the save loaded: the medals view returns with it.
    ASSERT_TRUE(program.ClickWidget(Screen()->GetSubViewSwitch()));
    ASSERT_EQ(Campaign().screen.squadSubView, CampaignModel::EquipmentView);
    ASSERT_TRUE(program.ClickWidget(Screen()->GetButton(CampaignScreen::LoadGameButton)));
    Load* load = program.Screens().Get<Load>();
    ASSERT_EQ(program.State(), load);
    program.Click(212, 118);
    ASSERT_EQ(load->Panel().GetSelected(), "med");
    ASSERT_TRUE(program.ClickWidget(load->GetLoadButton()));
    ASSERT_EQ(program.State(), Screen()) << programrun::ReadFile("q3D.log");
    EXPECT_EQ(Campaign().screen.squadSubView, CampaignModel::MedalsView);
    EXPECT_STREQ(Screen()->GetSubViewSwitch()->GetText(), "Equipment");
    const std::vector<std::uint32_t> loaded = Frame();
    EXPECT_GT(MedalPixels(loaded, 0, 0, subviewBronze), 20) << "the saved medals are drawn";
    EXPECT_GT(BioInk(loaded, 0), 0);
}

// The biography cut to the lines the view has room for, in the program's own font.
TEST_F(CampaignSubViewTest, BiographiesKeepTheirLineBreaksAndAreCutWithAnEllipsis)
{
    BitmapFont* font = program.application->GetFont(Application::CourierMedium);
    ASSERT_NE(font, nullptr);
    const std::string longLine(400, 'w');
    const struct {
        const char* bio;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"Unknown bio", {"Unknown bio"}},
        {"First line\nSecond line", {"First line", "Second line"}},
        {"Before\n\nAfter", {"Before", "", "After"}},
        {"Ends with a break\n", {"Ends with a break"}},
        {"One\nTwo\nThree\nFour", {"One", "Two", "Three..."}},
        {"One.\nTwo.\nThree.\nFour.", {"One.", "Two.", "Three..."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CampaignScreen::BioLines(font, c.bio, 280, 3), c.lines) << c.bio;
    // A text longer than its lines ends in "..." within the width.
    const std::vector<std::string> cut = CampaignScreen::BioLines(font, longLine.c_str(), 280, 3);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut.back().substr(cut.back().size() - 3), "...");
    EXPECT_LT(font->GetTextWidth(cut.back().c_str()) / 2, 280);
}

} // namespace
