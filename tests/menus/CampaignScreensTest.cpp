// The campaign's screens on the real application with the demo data: the debriefing's reveal,
// the training screen's places and the fit-out's refusals.
#include "tests/menus/FrontEndFixture.h"

#include "menus/Briefing.h"
#include "menus/PlayerConfig.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/campaign/RosterTraining.h"

#include <gtest/gtest.h>

namespace {

class CampaignScreens : public FrontEndTest {
protected:
    void SetUp() override
    {
        Start(800, 600);
        CurrentCampaign().ClearRoster();
    }
};

TEST_F(CampaignScreens, TheDebriefingRevealsACounterABeatThenJumpsToTheBonuses)
{
    CampaignModel& campaign = CurrentCampaign();
    campaign.AddStat(CampaignScore::MissionsCompleted, 1.0f);
    campaign.AddStat(CampaignScore::EnemiesKilled, 3.0f);
    ASSERT_EQ(campaign.CountNonZeroCounters(), 2);
    CampaignDebriefing* debriefing = CampaignDebriefing::Instance();
    application->SetState(debriefing);
    ASSERT_EQ(application->GetState(), debriefing);
    EXPECT_EQ(debriefing->GetStep(), 0);

    // A frame longer than a quarter second counts as a millisecond.
    debriefing->StepReveal(0.3f);
    EXPECT_NEAR(debriefing->GetTimer(), 0.499f, 1e-5f);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), 0);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), 1);
    debriefing->StepReveal(0.25f);
    debriefing->StepReveal(0.25f);
    EXPECT_EQ(debriefing->GetStep(), CampaignDebriefing::BonusStep) << "both counters shown, on to the bonuses";
    // A key shows the scores at once; the screen stays for the next key.
    PushKey(SDL_SCANCODE_SPACE);
    EXPECT_EQ(debriefing->GetStep(), CampaignDebriefing::LastStep);
    EXPECT_EQ(application->GetState(), debriefing);
    Turn();
}

TEST_F(CampaignScreens, TrainingPlacesMarkTheirSoldiersAndConfirmingTrainsThem)
{
    CampaignModel& campaign = CurrentCampaign();
    for (int i = 0; i < 3; ++i) {
        SoldierRecord& soldier = campaign.GetSoldier(i);
        soldier.Clear();
        soldier.status = SoldierRecord::Ready;
        soldier.morale = 8.0f;
    }
    campaign.GetSoldier(1).skills[SoldierRecord::Medicine] = 0.9f;
    RosterTraining* training = RosterTraining::Instance();
    training->ClearPlaces();
    application->SetState(training);
    ASSERT_EQ(application->GetState(), training);
    Turn();
    // An empty place asks the roster for a soldier, which comes back into the place.
    PushClick(training->GetPlaceCell(0));
    RosterSelection* roster = RosterSelection::Instance();
    ASSERT_EQ(application->GetState(), roster);
    EXPECT_EQ(roster->GetSoldier(), nullptr);
    EXPECT_EQ(roster->GetDismissButton(), nullptr) << "no dismissal from the training screen";
    PushClickAt(roster->SlotX(1) + 10, roster->SlotY() + 10);
    ASSERT_EQ(roster->GetSoldier(), &campaign.GetSoldier(1));
    PushClick(roster->GetAcceptButton());
    ASSERT_EQ(application->GetState(), training);
    ASSERT_EQ(training->GetPlace(0).soldier, &campaign.GetSoldier(1));
    EXPECT_EQ(campaign.GetSoldier(1).status, SoldierRecord::InTraining);
    Turn();
    EXPECT_TRUE(training->GetArrow(0, true)->visible);
    EXPECT_FALSE(training->GetArrow(1, true)->visible);

    // The right arrow steps the skill on, from the last to the first.
    const int skill = training->GetPlace(0).skill;
    PushClick(training->GetArrow(0, true));
    EXPECT_EQ(training->GetPlace(0).skill, (skill + 1) % SoldierRecord::SkillCount);
    PushClick(training->GetArrow(0, false));
    EXPECT_EQ(training->GetPlace(0).skill, skill);

    const float before = campaign.GetSoldier(1).skills[skill];
    PushClick(training->GetConfirmButton());
    EXPECT_EQ(application->GetState(), Briefing::Instance());
    EXPECT_GT(campaign.GetSoldier(1).skills[skill], before);
    EXPECT_FLOAT_EQ(campaign.GetSoldier(1).morale, 6.0f) << "a trainee loses a quarter of its morale";
    EXPECT_EQ(campaign.GetSoldier(1).status, SoldierRecord::Ready);
    EXPECT_FLOAT_EQ(campaign.GetSoldier(0).morale, 10.0f) << "the others go on leave";
}

} // namespace
