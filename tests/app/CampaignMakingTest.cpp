#include "tests/app/AppFixture.h"

#include "app/framework/Options.h"
#include "app/program/GameWiring.h"
#include "app/program/ProgramParts.h"
#include "campaign/CampaignState.h"
#include "menus/campaign/CampaignAccess.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

namespace {

class CampaignMakingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        OpenSound();
        LinkDemoData();
    }
};

// The program's parts make the campaign when it is first asked for, once, and hand it the in-game
// state it runs its missions in: the in-game state reaches the campaign back through the link.
// The screens are handed the same campaign and the same item definitions.
TEST_F(CampaignMakingTest, TheCampaignIsMadeOnFirstUseOnceAndHandedItsInGameState)
{
    ProgramParts& parts = Parts();
    MissionState* mission = &Mission();
    EXPECT_EQ(parts.campaign.Made(), nullptr);
    EXPECT_EQ(mission->links.campaign, nullptr) << "a single mission runs without a campaign until one is made";

    const ScreenContext context = Screens().Context();
    EXPECT_EQ(&context.campaign, &parts.campaign);
    EXPECT_EQ(&context.items, &parts.items);
    EXPECT_EQ(&context.buzzer, &parts.buzzer);
    EXPECT_EQ(&context.mission.screen, static_cast<GameState*>(mission));
    EXPECT_EQ(&context.mission.running, static_cast<RunningMission*>(mission));

    CampaignModel& model = CurrentCampaign(context);
    CampaignState* campaign = parts.campaign.Made();
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(&campaign->GetModel(), &model);
    EXPECT_EQ(&parts.campaign.Get(), campaign) << "made once";
    EXPECT_EQ(mission->links.campaign, &campaign->GetLink());
}

// The in-game state reaches the program's item definitions and brings the campaign into being
// (a saved game in the middle of a campaign) only while the parts live: once they are gone it has
// no way back to them, and the options apply without reaching the screens that went.
TEST_F(CampaignMakingTest, GonePartsLeaveTheInGameStateAndTheOptionsNoWayBackToThem)
{
    MissionState* mission = &Mission();
    Options& options = PartsOptions();
    InstallGameHooks(Parts(), *mission);
    ASSERT_TRUE(mission->links.findItemDefinition);
    const ItemDefinition* knife = mission->links.findItemDefinition("Knife");
    ASSERT_NE(knife, nullptr);
    EXPECT_EQ(knife, Parts().items.Find("Knife")) << "the program's own definitions";
    EXPECT_EQ(mission->links.findItemDefinition(""), nullptr);
    ASSERT_EQ(Parts().campaign.Made(), nullptr);
    CampaignLink* link = mission->RequireCampaign();
    ASSERT_NE(Parts().campaign.Made(), nullptr);
    EXPECT_EQ(link, &Parts().campaign.Made()->GetLink());

    parts.reset();
    EXPECT_FALSE(mission->links.findItemDefinition);
    EXPECT_EQ(mission->links.campaign, nullptr);
    EXPECT_EQ(mission->RequireCampaign(), nullptr);
    options.Apply();
}

} // namespace
