// The running level's campaign questions, answered by the campaign's model while a campaign runs
// and as outside one otherwise.
#include "tests/mission/DemoLevelFixture.h"

#include <cstring>
#include <filesystem>

#include "campaign/CampaignState.h"
#include "characters/ai/AIStats.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "items/ItemServices.h"
#include "items/WeaponItem.h"
#include "items/explosives/ExplosivesLevel.h"
#include "mission/MissionState.h"
#include "mission/drawing/Hud.h"
#include "mission/files/MissionDefinition.h"
#include "mission/rules/Squad.h"

namespace {

class CampaignLevelTest : public DemoLevelTest {
protected:
    void TearDown() override
    {
        Campaign().GetModel().ClearRoster();
        DemoLevelTest::TearDown();
    }
};

} // namespace

TEST_F(CampaignLevelTest, TheLevelAsksTheCampaignWhileOneRuns)
{
    MissionState* mission = Load(1);
    ASSERT_TRUE(mission->HasLoadedLevel());
    CampaignState* campaign = &Campaign();
    CampaignModel& model = campaign->GetModel();
    CampaignStatistics& statistics = RunningLevel::Statistics();
    ItemServices& items = LevelItemServices();

    // No campaign: the answers of a level on its own.
    model.ClearRoster();
    EXPECT_FALSE(statistics.CampaignActive());
    EXPECT_FLOAT_EQ(statistics.SquadSkill(0, 2), 1.0f);
    EXPECT_FALSE(items.Explosives().IsCampaignActive());
    EXPECT_EQ(Hud::MoraleText(mission->ActiveCampaign(), mission->roster.controlledCharacter), "");

    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    campaign->LoadRoster();
    ASSERT_TRUE(statistics.CampaignActive());
    SoldierRecord& first = model.Roster().GetSoldier(0);
    first.skills[2] = 0.5f;
    first.morale = 10.0f;
    EXPECT_FLOAT_EQ(statistics.SquadSkill(0, 2), 0.55f);

    statistics.CampaignAddStat(CampaignScore::HealthLost, 30.0f);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::HealthLost), 30);
    statistics.CampaignAddMorale(0, -4.0f);
    EXPECT_FLOAT_EQ(first.morale, 6.0f);
    // The HUD's line for the controlled soldier, the squad's first.
    ASSERT_NE(mission->roster.controlledCharacter, nullptr);
    EXPECT_EQ(Hud::MoraleText(mission->ActiveCampaign(), mission->roster.controlledCharacter), "Morale: 6");
    first.morale = 2.4f;
    EXPECT_EQ(Hud::MoraleText(mission->ActiveCampaign(), mission->roster.controlledCharacter), "Morale: 2");
    EXPECT_EQ(Hud::MoraleText(mission->ActiveCampaign(), nullptr), "");
    first.morale = 6.0f;
    statistics.CampaignClearBonusFlags();
    EXPECT_FALSE(model.Scoring().GetBonusFlag(CampaignScoring::PlayerNotDamaged));
    EXPECT_TRUE(model.Scoring().GetBonusFlag(CampaignScoring::NoSquadKilled));

    // The explosives master's doubled radius and the other masteries come from the medals.
    EXPECT_FALSE(items.HasSkillMastery(0, SoldierRecord::Tactician));
    first.medals[SoldierRecord::Tactician] = 3;
    EXPECT_TRUE(items.HasSkillMastery(0, SoldierRecord::Tactician));

    // The airstrike allowance is the campaign's.
    ExplosivesLevel& explosives = items.Explosives();
    EXPECT_TRUE(explosives.IsCampaignActive());
    explosives.SetCampaignAirstrikeAllowance(2);
    model.RestartMission();
    EXPECT_EQ(explosives.CampaignAirstrikesRemaining(), 2);
    explosives.UseCampaignAirstrike();
    EXPECT_EQ(model.Scoring().GetAirstrikesRemaining(), 1);

    // An objective's automatic save is named after the campaign.
    std::filesystem::remove("Saves/Campaign1Obj0-Auto.sav");
    mission->SaveObjectiveAutoSave(0);
    EXPECT_TRUE(std::filesystem::exists("Saves/Campaign1Obj0-Auto.sav"));
    std::filesystem::remove("Saves/Campaign1Obj0-Auto.sav");
}

// Reaching the objective starts its mission with the squad of the roster; winning it comes back
// to the campaign once, with the objective completed, the squad's morale up and the counter moved.
TEST_F(CampaignLevelTest, AnObjectiveMissionStartsFromThePromptAndReportsBack)
{
    CampaignState* campaign = &Campaign();
    CampaignModel& model = campaign->GetModel();
    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    campaign->LoadRoster();
    model.Roster().GetSoldier(1).status = SoldierRecord::Empty;
    CampaignPlan& plan = model.GetPlan();
    const MapPoint objective = plan.GetEvents()[1];
    ASSERT_EQ(objective.type, MapPoint::Objective);
    plan.ClearRoute();
    plan.AddWaypoint(objective.x, objective.y, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    model.ArriveAtWaypoint();
    ASSERT_EQ(model.screen.promptKind, CampaignModel::AtObjectivePrompt);
    const float morale = model.Roster().GetSoldier(0).morale;

    ASSERT_TRUE(campaign->BeginPendingEvent());
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    EXPECT_STREQ(mission->session.missionFile, objective.mission);
    EXPECT_EQ(mission->session.campaignMissionKind, CampaignModel::ObjectiveMission);
    // Places 0, 2 and 3 go into the field in order; the fourth slot stays empty.
    const SquadSetup& setup = mission->roster.localSetup;
    EXPECT_EQ(setup.members[0], 0);
    EXPECT_EQ(setup.members[1], 2);
    EXPECT_EQ(setup.members[3], SquadSetup::EmptyMember);
    EXPECT_STREQ(setup.itemNames[0][1], model.Roster().GetSoldier(0).itemNames[1]);
    EXPECT_STREQ(mission->level.nameEntries[1], model.Roster().GetSoldier(2).name);

    mission->SetMissionResult(2);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::MissionsCompleted), 1);
    EXPECT_EQ(plan.GetEvents()[1].type, MapPoint::CompletedObjective);
    EXPECT_FLOAT_EQ(model.Roster().GetSoldier(0).morale, std::min(10.0f, morale + 2.0f));
    EXPECT_FALSE(model.Roster().HasSquadLosses());
}

// An enemy contact is fought on a battle map of the terrain under the squad.
TEST_F(CampaignLevelTest, AnEnemyContactIsFoughtOnTheTerrainsBattleMap)
{
    CampaignState* campaign = &Campaign();
    CampaignModel& model = campaign->GetModel();
    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    campaign->LoadRoster();
    model.Travel().SetRaining(false);
    model.screen.travelMode = CampaignModel::Fast;
    // Density at the objective is high; fast travel makes the contact sure.
    const MapPoint objective = model.GetPlan().GetEvents()[1];
    model.Travel().SetSquadPosition(float(objective.x), float(objective.y));
    ASSERT_TRUE(model.TriggerEvent(6, 3));
    ASSERT_EQ(model.Events().GetPendingEventType(), 6);
    ASSERT_TRUE(campaign->BeginPendingEvent());
    MissionState* mission = MissionState::Instance();
    EXPECT_EQ(mission->session.campaignMissionKind, CampaignModel::BattleMap);
    EXPECT_NE(std::string(mission->session.missionFile).find("Maps/battlemaps/"), std::string::npos);
    EXPECT_TRUE(mission->HasLoadedLevel()) << Log();
    // A map without a mission file plays with the default table of AI statistics.
    EXPECT_STREQ(mission->level.definition.aiStatsFile, MissionDefinition().aiStatsFile);
    AIStats objectiveStatistics;
    objectiveStatistics.Load(MissionDefinition().aiStatsFile);
    for (const char* key : {"maxrecogdistnight", "maxrecogdistdawnduskovercast", "maxrecogdistday"}) {
        const int theirs = objectiveStatistics.FindIndex(key), ours = mission->level.aiStats.FindIndex(key);
        ASSERT_GE(theirs, 0) << key;
        ASSERT_GE(ours, 0) << key;
        EXPECT_FLOAT_EQ(mission->level.aiStats.entries[ours].value, objectiveStatistics.entries[theirs].value) << key;
    }
    mission->SetMissionResult(2);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::BattleMapsCompleted), 1);
    EXPECT_EQ(model.Events().GetPendingEventType(), 0);
}

// What the squad carries when the mission ends goes back into the records: each item in the slot
// it had, a weapon with what is left in it, a thrown-away item gone from its slot, the knife kept.
TEST_F(CampaignLevelTest, TheSquadBringsItsItemsAndAmmunitionBack)
{
    CampaignState* campaign = &Campaign();
    CampaignModel& model = campaign->GetModel();
    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    campaign->LoadRoster();
    CampaignPlan& plan = model.GetPlan();
    const MapPoint objective = plan.GetEvents()[1];
    plan.ClearRoute();
    plan.AddWaypoint(objective.x, objective.y, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    model.ArriveAtWaypoint();
    const SoldierRecord before = model.Roster().GetSoldier(0);
    ASSERT_TRUE(before.itemNames[1][0] && before.itemNames[3][0]);
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot)
        ASSERT_EQ(before.ammoFirst[slot], -1) << "a squad sets out with full ammunition";

    ASSERT_TRUE(campaign->BeginPendingEvent());
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    Player* leader = mission->roster.localSquad ? mission->roster.localSquad->GetMember(0) : nullptr;
    ASSERT_NE(leader, nullptr);
    WeaponItem* primary = nullptr;
    CarriedItem* thrown = nullptr;
    for (CarriedItem* item : leader->GetInventory()) {
        if (std::strcmp(item->name, before.itemNames[1]) == 0)
            primary = dynamic_cast<WeaponItem*>(item);
        if (std::strcmp(item->name, before.itemNames[3]) == 0)
            thrown = item;
    }
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(thrown, nullptr);
    primary->SetCartridges(7);
    primary->SetMagazines(1);
    leader->DropItem(thrown, leader->position);

    mission->SetMissionResult(2);
    const SoldierRecord& after = model.Roster().GetSoldier(0);
    EXPECT_STREQ(after.itemNames[0], "Knife");
    EXPECT_STREQ(after.itemNames[1], before.itemNames[1]);
    EXPECT_EQ(after.ammoFirst[1], 7);
    EXPECT_EQ(after.ammoSecond[1], 1);
    EXPECT_STREQ(after.itemNames[2], before.itemNames[2]);
    EXPECT_GE(after.ammoSecond[2], 0) << "the sidearm reports its magazines";
    EXPECT_STREQ(after.itemNames[3], "") << "the item thrown away stays in the field";
    EXPECT_STREQ(after.itemNames[4], before.itemNames[4]);
    EXPECT_STREQ(after.itemNames[5], before.itemNames[5]);
}
