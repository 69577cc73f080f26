#include "tests/app/AppFixture.h"

#include "app/program/CampaignWiring.h"
#include "campaign/CampaignState.h"
#include "engine/core/q3DError.h"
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

    void TearDown() override
    {
        // Whatever a test did to the maker, the next test finds the program's.
        InstallCampaign();
        AppTest::TearDown();
    }
};

// The program makes the campaign on first use and hands it the in-game state it runs its
// missions in: the in-game state reaches the campaign back through the link.
TEST_F(CampaignMakingTest, TheProgramHandsTheCampaignItsInGameState)
{
    CampaignState* campaign = CampaignState::Instance();
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ(CampaignState::Instance(), campaign) << "made once";
    EXPECT_EQ(MissionState::Instance()->campaign, &campaign->GetLink());
    ASSERT_NE(campaign->errorSound, nullptr) << "the buzzer comes loaded";
}

// Asked for before anything can make it, the campaign says so instead of making itself.
TEST_F(CampaignMakingTest, WithoutAMakerTheCampaignIsRefused)
{
    CampaignState::SetMaker({});
    try {
        CampaignState::Instance();
        ADD_FAILURE() << "a campaign was made without the program";
    } catch (const q3DError& error) {
        EXPECT_STREQ(error.GetText(), "The campaign is asked for before the program can make it");
    }
    InstallCampaign();
    EXPECT_NE(CampaignState::Instance(), nullptr);
}

} // namespace
