// The campaign screen's Swap and Equip buttons: away from a re-equip point they take the click and
// refuse it aloud (the screen's text and its buzzer, heard on the loopback output); at the origin
// the hint that names them stays on the campaign screen and off the screens they open.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/flow/Briefing.h"
#include "menus/front/MainMenu.h"
#include "tests/platform/audio/WaveFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* reequipHint =
    "You may use the Swap and Equip buttons under each\nsquad member photo to choose and outfit your team.";

class CampaignRefusals : public FrontEndTest {
protected:
    // New Campaign from the main menu to its briefing, then the campaign screen, quiet.
    CampaignScreen* OpenCampaignScreen()
    {
        Start(1024, 768);
        OpenSound(Rate);
        MainMenu* menu = Screens().Get<MainMenu>();
        application->SetState(menu);
        Turn();
        PushKey(SDL_SCANCODE_RETURN);
        Briefing* briefing = Screens().Get<Briefing>();
        for (int i = 0; i < 3 && application->GetState() != briefing; ++i)
            PushKey(SDL_SCANCODE_RETURN);
        EXPECT_EQ(application->GetState(), briefing);
        CampaignScreen* screen = Screens().Get<CampaignScreen>();
        application->SetState(screen);
        EXPECT_EQ(application->GetState(), screen);
        application->StopMusic();
        return screen;
    }
};

TEST_F(CampaignRefusals, AtTheOriginTheHintStaysOnTheCampaignScreen)
{
    struct Case {
        const char* name;
        Widget* (CampaignScreen::*button)(int) const;
    } cases[] = {{"Swap", &CampaignScreen::GetSwapButton}, {"Equip", &CampaignScreen::GetEquipButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CampaignScreen* screen = OpenCampaignScreen();
        ASSERT_TRUE(Campaign().GetModel().Travel().CanReequip(Campaign().GetModel().GetPlan()));
        EXPECT_STREQ(application->GetCenterMessage(), reequipHint);
        PushClick((screen->*c.button)(0));
        EXPECT_NE(application->GetState(), screen);
        EXPECT_STREQ(application->GetCenterMessage(), "");
        TearDown();
    }
}

TEST_F(CampaignRefusals, SwapAndEquipAwayFromTheOriginSayWhyAndBuzz)
{
    CampaignScreen* screen = OpenCampaignScreen();
    ASSERT_EQ(application->GetState(), screen);
    CampaignModel& campaign = Campaign().GetModel();
    // On the way, off the origin and off any resupply point.
    const MapPoint2 origin = campaign.GetPlan().GetOriginPosition();
    campaign.Travel().SetSquadPosition(origin.x + 7.0f, origin.y - 9.0f);
    campaign.Travel().SetAtOrigin(false);
    ASSERT_FALSE(campaign.Travel().CanReequip(campaign.GetPlan()));
    ASSERT_TRUE(campaign.Roster().GetSoldier(0).IsAvailable());
    Turn();
    struct Case {
        const char* name;
        Widget* button;
        const char* text;
    } cases[] = {
        {"Swap", screen->GetSwapButton(0), "Can't swap squad members unless you are at the origin LZ or a resupply point"},
        {"Equip", screen->GetEquipButton(0),
         "Can't change equipment unless you are at the origin LZ or a resupply point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.button, nullptr);
        ASSERT_TRUE(c.button->visible);
        Mix(400);
        ASSERT_LT(wavefixtures::ChannelRms(Mix(100), 0), 1.0) << "quiet before the click";
        PushClick(c.button);
        EXPECT_EQ(application->GetState(), screen);
        EXPECT_STREQ(application->GetCenterMessage(), c.text);
        EXPECT_GT(wavefixtures::ChannelRms(Mix(150), 0), 1000.0) << "the buzzer sounds";
        application->ClearCenterMessage();
    }
}

} // namespace
