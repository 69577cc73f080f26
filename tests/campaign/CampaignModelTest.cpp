#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "campaign/mission/CampaignMissionLink.h"
#include "campaign/model/CampaignModel.h"
#include "mission/save/CampaignBlocks.h"
#include "engine/serial/SaveStream.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

// A campaign of one planning map 200 x 100 on disk: LZ 0 at (10, 50), an objective at (100, 50),
// LZ 1 at (190, 50); terrain type 1 "Grass" everywhere but a road (type 2) in column 150.
struct CampaignFixture : testing::Test {
    static constexpr int W = 200, H = 100;

    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side in one working folder.
        camp = std::string("T") + testing::UnitTest::GetInstance()->current_test_info()->name();
        camp.resize(std::min<std::size_t>(camp.size(), 40));
        const std::string map = "Maps/" + camp + "/Map";
        WriteBytes(map + "/Map.tga", TgaImage(W, H));
        WriteBytes(map + "/TerrainSpeed.raw", std::vector<std::uint8_t>(W * H, 255));
        std::vector<std::uint8_t> type(W * H, 1);
        for (int y = 0; y < H; ++y)
            type[std::size_t(y * W + 150)] = 2;
        WriteBytes(map + "/TerrainType.raw", type);
        WriteBytes(map + "/Intelligence1.tga", TgaImage(W, H));
        WriteBytes(map + "/EnemyDensity1.raw", std::vector<std::uint8_t>(W * H, 255));
        WriteFile("Maps/" + camp + "/campaign.txt",
                  "1\nNone\n" + map + "\n720\n1440\n60\n120\n600\n700\n480\n2880\n500\n1000\n2000\n2\n"
                  "Cross the river.\nOne platoon.\n2\n0\n0\n"
                  "1 10 50 West LZ\n2 100 50 Maps/Demo/Demo.mis Obj.tga None None Bridge\n1 190 50 East LZ\n");
        WriteFile("Maps/" + camp + "/RandomEvents.txt",
                  "30\n60\n0\n0\n0\n0\n0\nNone\nNone\n3\n1\n1\n1\n1\n1\nAmbush.tga\nNone\n6\n1\n1\n1\n1\n1\n");
        model.Travel().ParseTerrainTypes("1\nGrass\n2\nRoad\n");
        model.Roster().ParseRandomNames("Able\nBaker\n");
        model.GetPlan().SetCampaign(camp.c_str(), false, model.GetRandom());
        model.LoadRandomEvents();
        for (int i = 0; i < 6; ++i)
            model.Roster().GenerateRecruit(i);
        model.RestartMission();
    }

    void PlanRoute()
    {
        CampaignPlan& plan = model.GetPlan();
        plan.ClearRoute();
        plan.AddWaypoint(100, 50, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
        plan.AddWaypoint(190, 50, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    }

    std::string camp;
    CampaignModel model{SeededRandom(1234)};
};

std::vector<std::uint8_t> SaveBlocks(const CampaignModel& model)
{
    std::vector<std::uint8_t> bytes(1 << 20);
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    model.SaveBlocks(stream);
    bytes.resize(stream.position);
    return bytes;
}

void LoadBlocks(CampaignModel& model, std::vector<std::uint8_t> bytes)
{
    SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    model.LoadBlocks(stream);
}

} // namespace

TEST_F(CampaignFixture, RestartPutsTheSquadAtTheOrigin)
{
    EXPECT_TRUE(model.IsActive());
    EXPECT_FLOAT_EQ(model.Travel().GetSquadX(), 10.0f);
    EXPECT_FLOAT_EQ(model.Travel().GetSquadY(), 50.0f);
    EXPECT_TRUE(model.Travel().CanReequip(model.GetPlan()));
    EXPECT_EQ(model.Scoring().GetFlareCallsRemaining(), 2);
    EXPECT_TRUE(model.Scoring().GetBonusFlag(CampaignScoring::NoSquadKilled));
}

TEST_F(CampaignFixture, RouteChecks)
{
    CampaignPlan& plan = model.GetPlan();
    std::string message;
    plan.ClearRoute();
    EXPECT_FALSE(plan.CheckRoute(&message));
    EXPECT_EQ(message, "Not all objectives have waypoints on them.");
    plan.AddWaypoint(100, 50, false, 10, 50);
    EXPECT_FALSE(plan.CheckRoute(&message));
    EXPECT_EQ(message, "Final waypoint must be an LZ.");
    plan.AddWaypoint(191, 50, false, 10, 50); // one pixel off the LZ
    EXPECT_FALSE(plan.CheckRoute(&message));
    EXPECT_EQ(message, "Final waypoint must be an LZ.");
    plan.RemoveWaypoint(1);
    plan.AddWaypoint(190, 50, false, 10, 50);
    EXPECT_TRUE(plan.CheckRoute(&message));

    // Three required: two points covering the objective and ending on an LZ are too few.
    CampaignFile file = plan.GetFile();
    file.requiredWaypoints = 3;
    plan.ApplyCampaignFile(file, false);
    EXPECT_FALSE(plan.CheckRoute(&message));
    EXPECT_EQ(message, "You must have at least 3 waypoints placed.");

    // A point on the first leg goes into it; one beside a level leg lies outside its box and is
    // appended.
    EXPECT_EQ(plan.AddWaypoint(50, 50, true, 10, 50), 0);
    EXPECT_EQ(plan.GetRoute()[0].x, 50);
    EXPECT_TRUE(plan.CheckRoute(&message));
    EXPECT_EQ(plan.FindWaypointAt(55, 54, false), 0);
    EXPECT_EQ(plan.FindWaypointAt(65, 50, false), -1);
    EXPECT_EQ(plan.AddWaypoint(150, 90, true, 10, 50), 3);
    EXPECT_EQ(plan.FindEventAt(100, 50, true), 1);
    EXPECT_EQ(plan.GetLZOrdinal(2), 1);
}

TEST_F(CampaignFixture, TravelRunsOnTheInjectedClock)
{
    PlanRoute();
    model.Travel().SetRaining(false);
    model.screen.travelMode = CampaignModel::Normal;
    // 1/60 s frames: 4 campaign minutes each.
    const float before = model.Travel().GetClock();
    CampaignModel::TimeStep step = model.AdvanceTime(1.0f / 60.0f);
    EXPECT_NEAR(step.minutes, 4.0f, 1e-4f);
    EXPECT_NEAR(model.Travel().GetClock() - before, 4.0f, 1e-3f);
    EXPECT_GT(model.Travel().GetSquadX(), 10.0f);
    EXPECT_TRUE(model.Travel().HasLeftOrigin());
    // A long frame counts as a millisecond.
    step = model.AdvanceTime(0.5f);
    EXPECT_NEAR(step.minutes, 0.001f * 240.0f, 1e-5f);
    // Stopped, time crawls.
    model.screen.travelMode = CampaignModel::Stopped;
    step = model.AdvanceTime(0.2f);
    EXPECT_NEAR(step.minutes, 0.2f / 60.0f, 1e-6f);
    // While a prompt is shown nothing advances.
    model.screen.promptShown = true;
    step = model.AdvanceTime(1.0f / 60.0f);
    EXPECT_EQ(step.minutes, 0.0f);
}

TEST_F(CampaignFixture, TheSquadReachesTheObjective)
{
    PlanRoute();
    model.Events().GetTable().Parse("100000\n100001\n1\n1\n1\n1\n1\n", model.GetRandom());
    model.screen.travelMode = CampaignModel::Fast;
    bool arrived = false;
    for (int frame = 0; frame < 100000 && !arrived; ++frame) {
        model.Travel().SetRaining(false);
        const CampaignModel::TimeStep step = model.AdvanceTime(1.0f / 60.0f);
        model.screen.promptShown = false; // the night's rest question is answered at once
        if (step.arrived) {
            arrived = true;
            EXPECT_EQ(step.arrivedEvent, 1);
        }
    }
    ASSERT_TRUE(arrived);
    EXPECT_FLOAT_EQ(model.Travel().GetSquadX(), 100.0f);
    EXPECT_EQ(model.screen.promptKind, CampaignModel::AtObjectivePrompt);
    EXPECT_EQ(model.screen.pendingMission, "Maps/Demo/Demo.mis");
    EXPECT_EQ(model.GetPlan().GetRoute().size(), 1u);
}

TEST_F(CampaignFixture, RestHealsAndStopsWhenFit)
{
    model.Roster().GetSoldier(0).health = 50;
    model.Roster().GetSoldier(1).morale = 2.0f;
    model.screen.travelMode = CampaignModel::Resting;
    model.Events().GetTable().Parse("100000\n100001\n1\n1\n1\n1\n1\n", model.GetRandom());
    for (int frame = 0; frame < 60 * 60; ++frame) {
        model.AdvanceTime(1.0f / 60.0f);
        model.screen.promptShown = false;
        if (model.screen.travelMode == CampaignModel::Stopped)
            break;
    }
    EXPECT_EQ(model.Roster().GetSoldier(0).health, 100);
    EXPECT_FLOAT_EQ(model.Roster().GetSoldier(1).morale, 5.0f);
    EXPECT_EQ(model.screen.travelMode, CampaignModel::Stopped);
}

TEST_F(CampaignFixture, WeatherTurnsOnTheCountdown)
{
    model.screen.travelMode = CampaignModel::Stopped;
    // A restart leaves it raining with the countdown run out: the first step starts a dry spell.
    EXPECT_TRUE(model.Travel().IsRaining());
    const CampaignModel::TimeStep step = model.AdvanceTime(1.0f / 60.0f);
    EXPECT_TRUE(step.weatherChanged);
    EXPECT_FALSE(model.Travel().IsRaining());
    EXPECT_GE(model.Travel().GetWeatherCountdown(), 590.0f);
    EXPECT_LT(model.Travel().GetWeatherCountdown(), 700.0f);
}

TEST_F(CampaignFixture, RandomEventsDrawBySituation)
{
    RandomEvents& events = model.Events().GetTable();
    events.Parse("10\n20\n0\n0\n0\n0\n1\nA.tga\nNone\n3\n1\n0\n0\n0\n5\nB.tga\nNone\n5\n0\n1\n0\n0\n5\n",
                 SeededRandom(5));
    // Travelling by day only event A can come; by night only B; on a road none (skipped).
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(events.PickEvent(RandomEvents::TravellingByDay, model.GetRandom()), 0);
        EXPECT_EQ(events.PickEvent(RandomEvents::TravellingByNight, model.GetRandom()), 1);
        EXPECT_EQ(events.PickEvent(RandomEvents::StoppedByDay, model.GetRandom()), -1);
        EXPECT_EQ(events.PickEvent(RandomEvents::OnRoad, model.GetRandom()), -1);
    }
    // The countdown re-arms whether or not an event comes.
    const CampaignRandom random = SeededRandom(9);
    int chosen = 7;
    EXPECT_EQ(events.Update(5.0f, RandomEvents::OnRoad, random, &chosen), 0);
    EXPECT_EQ(events.Update(100.0f, RandomEvents::OnRoad, random, &chosen), 0);
    EXPECT_EQ(chosen, -1);
    EXPECT_GE(events.GetCountdown(), 10.0f);
    EXPECT_EQ(events.Update(100.0f, RandomEvents::TravellingByDay, random, &chosen), 3);
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(model.Travel().GetSituation(model.GetPlan(), model.screen.travelMode), RandomEvents::StoppedByDay);
    model.Travel().SetSquadPosition(150, 10);
    EXPECT_EQ(model.Travel().GetSituation(model.GetPlan(), model.screen.travelMode), RandomEvents::OnRoad);
}

// An event that takes place comes up as a prompt only with its picture: one without ("None", or
// a waypoint's event with no table entry) applies at once and the squad travels on.
TEST_F(CampaignFixture, AnEventPromptsOnlyWithItsPicture)
{
    // The fixture's table: entry 0 has no picture, entry 1 "Ambush.tga".
    ASSERT_EQ(model.Events().GetTable().GetEvents().size(), 2u);
    ASSERT_TRUE(model.Events().GetTable().GetEvents()[0].iconPath.empty());
    const std::string picture = model.Events().GetTable().GetEvents()[1].iconPath;
    ASSERT_FALSE(picture.empty());
    const struct {
        int type, entry;
        bool prompted;
    } cases[] = {{1, -1, false}, {1, 0, false}, {1, 1, true}, {3, 0, false}, {4, 1, true}, {5, 0, false}, {5, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.entry);
        model.screen.promptShown = false;
        model.screen.travelMode = CampaignModel::Fast;
        model.Travel().SetRaining(true);
        ASSERT_TRUE(model.TriggerEvent(c.type, c.entry));
        EXPECT_EQ(model.screen.promptShown, c.prompted);
        EXPECT_EQ(model.screen.promptImage, c.prompted ? picture : std::string());
        EXPECT_EQ(model.screen.travelMode, CampaignModel::Fast) << "the squad goes on";
        // The event took place all the same: the rain stopped, a travel condition holds on.
        if (c.type == 4)
            EXPECT_FALSE(model.Travel().IsRaining());
        if (c.type == 1)
            EXPECT_EQ(model.Events().GetPendingEventType(), 1);
    }
}

// An injury wounds and never kills, and with nobody in the squad it does nothing.
TEST_F(CampaignFixture, InjuryEvents)
{
    for (int i = 0; i < 4; ++i)
        model.Roster().GetSoldier(i).health = (i == 0) ? 5 : 3;
    model.screen.travelMode = CampaignModel::Stopped;
    for (int round = 0; round < 80; ++round)
        EXPECT_TRUE(model.TriggerEvent(3, -1));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(model.Roster().GetSoldier(i).health, 1);
        EXPECT_EQ(model.Roster().GetSoldier(i).status, SoldierRecord::Injured);
    }
    for (int i = 0; i < 4; ++i)
        model.Roster().GetSoldier(i).status = SoldierRecord::Empty;
    const SoldierRecord reserve = model.Roster().GetSoldier(4);
    EXPECT_TRUE(model.TriggerEvent(3, -1));
    EXPECT_EQ(model.Roster().GetSoldier(4).health, reserve.health);
    EXPECT_EQ(model.Roster().GetSoldier(4).status, reserve.status);
}

// Only who travels with the squad is hurt: a fallen, missing or training soldier keeps his
// status and health (an injured one would be back on duty after the next return to duty), and a
// disabled one stays disabled.
TEST_F(CampaignFixture, AnInjuryPassesOverWhoIsNotWithTheSquad)
{
    const int statuses[CampaignModel::SquadSize] = {SoldierRecord::KilledInAction, SoldierRecord::MissingInAction,
                                       SoldierRecord::InTraining, SoldierRecord::Disabled};
    for (int i = 0; i < CampaignModel::SquadSize; ++i) {
        model.Roster().GetSoldier(i).status = statuses[i];
        model.Roster().GetSoldier(i).health = i == 0 ? 0 : 60;
    }
    model.screen.travelMode = CampaignModel::Stopped;
    for (int round = 0; round < 40; ++round)
        EXPECT_TRUE(model.TriggerEvent(3, -1));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.Roster().GetSoldier(i).status, statuses[i]);
        EXPECT_EQ(model.Roster().GetSoldier(i).health, i == 0 ? 0 : 60);
    }
    EXPECT_EQ(model.Roster().GetSoldier(3).status, SoldierRecord::Disabled);
    EXPECT_LT(model.Roster().GetSoldier(3).health, 60);
    EXPECT_GE(model.Roster().GetSoldier(3).health, 1);
    model.Roster().ReturnSoldiersToDuty();
    EXPECT_EQ(model.Roster().GetSoldier(0).status, SoldierRecord::KilledInAction);
}

TEST_F(CampaignFixture, EnemyContactInTheRainIsHalfAvoided)
{
    model.screen.travelMode = CampaignModel::Fast;
    int avoided = 0, fought = 0;
    for (int i = 0; i < 400; ++i) {
        model.Travel().SetRaining(true);
        if (model.TriggerEvent(8, 1)) {
            ++fought;
            EXPECT_EQ(model.Events().GetPendingEventType(), 6);
        } else {
            ++avoided;
        }
        model.screen.promptShown = false;
    }
    // Density 1 at full speed: only the rain's coin avoids contact.
    EXPECT_GT(avoided, 150);
    EXPECT_GT(fought, 150);
    EXPECT_EQ(model.Scoring().GetRouteCounter(CampaignScoring::EncountersAvoided), avoided);
}

TEST_F(CampaignFixture, MissionEndChangesMoraleLossesAndCounters)
{
    model.Roster().GetSoldier(0).morale = 9.5f;
    model.Roster().GetSoldier(1).health = 0;
    model.Travel().SetSquadPosition(100, 50);
    const bool tookPart[4] = {true, true, true, false};
    model.OnMissionEnded(2, CampaignModel::ObjectiveMission, tookPart);
    EXPECT_FLOAT_EQ(model.Roster().GetSoldier(0).morale, 10.0f);
    EXPECT_EQ(model.Roster().GetSoldier(1).status, SoldierRecord::KilledInAction);
    EXPECT_FALSE(model.Scoring().GetBonusFlag(CampaignScoring::NoSquadKilled));
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::MissionsCompleted), 1);
    EXPECT_EQ(model.GetPlan().GetEvents()[1].type, MapPoint::CompletedObjective);
    EXPECT_TRUE(model.Roster().HasSquadLosses());

    // A whole squad lost: destroyed, and a surrender counts as a failure.
    for (int i = 0; i < 4; ++i)
        model.Roster().GetSoldier(i).health = 0;
    model.OnMissionEnded(4, CampaignModel::BattleMap, tookPart);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::TimesSquadDestroyed), 1);
    EXPECT_EQ(model.Scoring().GetCounter(CampaignScore::BattleMapsFailed), 1);
}

// Between missions the injured and those in training come back to duty, and the campaign screen
// is told to say so; a mission that leaves nobody to return says nothing.
TEST_F(CampaignFixture, AMissionsEndReturnsTheInjuredToDuty)
{
    const bool tookPart[4] = {true, true, true, true};
    model.OnMissionEnded(2, CampaignModel::BattleMap, tookPart);
    EXPECT_FALSE(model.screen.returnedToDuty);

    model.Roster().GetSoldier(2).status = SoldierRecord::Injured;
    model.Roster().GetSoldier(2).health = 70;
    model.Roster().GetSoldier(5).status = SoldierRecord::InTraining;
    model.Roster().GetSoldier(3).status = SoldierRecord::Injured;
    model.Roster().GetSoldier(3).health = 0;
    model.OnMissionEnded(1, CampaignModel::BattleMap, tookPart);
    EXPECT_TRUE(model.screen.returnedToDuty);
    EXPECT_EQ(model.Roster().GetSoldier(2).status, SoldierRecord::Ready);
    EXPECT_EQ(model.Roster().GetSoldier(2).health, 70) << "back on duty, not healed";
    EXPECT_EQ(model.Roster().GetSoldier(5).status, SoldierRecord::Ready);
    EXPECT_EQ(model.Roster().GetSoldier(3).status, SoldierRecord::KilledInAction) << "the dead stay dead";
}

// A resupply event fills the squad's empty equipment slots from the fourth on with first-aid kits,
// by the name the campaign's owner gives.
TEST_F(CampaignFixture, AResupplyFillsEmptySlotsWithFirstAidKits)
{
    model.firstAidName = [] { return std::string("First Aid Kit"); };
    SoldierRecord& soldier = model.Roster().GetSoldier(0);
    soldier.itemNames[2][0] = soldier.itemNames[4][0] = '\0';
    soldier.health = 40;
    model.screen.travelMode = CampaignModel::Fast;
    ASSERT_TRUE(model.TriggerEvent(5, -1));
    EXPECT_EQ(soldier.health, 100);
    EXPECT_STREQ(soldier.itemNames[4], "First Aid Kit");
    EXPECT_STREQ(soldier.itemNames[2], "") << "the sidearm's slot takes no kit";
}

TEST_F(CampaignFixture, SquadMembersAndQueries)
{
    model.Roster().GetSoldier(1).status = SoldierRecord::Empty;
    EXPECT_EQ(model.Roster().GetSquadMemberIndex(0), 0);
    EXPECT_EQ(model.Roster().GetSquadMemberIndex(1), 2);
    EXPECT_EQ(model.Roster().GetSquadMemberIndex(3), 1); // none: the last empty place passed
    EXPECT_EQ(model.Roster().CountAvailableSquad(), 3);
    model.Roster().GetSoldier(0).medals[SoldierRecord::Tactician] = 3;
    EXPECT_TRUE(model.Roster().HasSkillMastery(0, SoldierRecord::Tactician));
    EXPECT_FALSE(model.Roster().HasSkillMastery(1, SoldierRecord::Tactician));
    model.Roster().AddMorale(0, 50.0f);
    EXPECT_FLOAT_EQ(model.Roster().GetSoldier(0).morale, 10.0f);
    model.Roster().GetSoldier(2).status = SoldierRecord::Injured;
    model.Roster().GetSoldier(3).status = SoldierRecord::InTraining;
    EXPECT_TRUE(model.Roster().ReturnSoldiersToDuty());
    EXPECT_EQ(model.Roster().GetSoldier(2).status, SoldierRecord::Ready);
    model.Roster().SetSoldierHealth(2, -20);
    EXPECT_GE(model.Roster().GetSoldier(2).health, 1);
    EXPECT_LE(model.Roster().GetSoldier(2).health, 15);
    const std::string tip = model.Roster().DescribeSoldier(model.Roster().GetSoldier(0), 0, false, true, 12.5f);
    EXPECT_NE(tip.find("Health: 100\nMorale: 100%\nEquipment Weight: 12.5 lbs"), std::string::npos) << tip;
}

TEST_F(CampaignFixture, SavedBlocksRoundTrip)
{
    PlanRoute();
    model.screen.travelMode = CampaignModel::Normal;
    model.Travel().SetRaining(false);
    for (int frame = 0; frame < 30; ++frame)
        model.AdvanceTime(1.0f / 60.0f);
    model.Scoring().AddStat(CampaignScore::EnemiesKilled, 4.0f);
    model.Scoring().CountMeleeKill(2);
    model.Roster().GetSoldier(3).status = SoldierRecord::Injured;
    model.GetPlan().GetEvents()[1].type = MapPoint::CompletedObjective;
    const std::vector<std::uint8_t> saved = SaveBlocks(model);

    CampaignModel loaded(SeededRandom(99));
    loaded.Travel().ParseTerrainTypes("1\nGrass\n2\nRoad\n");
    LoadBlocks(loaded, saved);
    EXPECT_EQ(SaveBlocks(loaded), saved);
    EXPECT_EQ(std::string(loaded.GetPlan().GetCampaignName()), camp);
    EXPECT_FLOAT_EQ(loaded.Travel().GetClock(), model.Travel().GetClock());
    EXPECT_FLOAT_EQ(loaded.Travel().GetSquadX(), model.Travel().GetSquadX());
    EXPECT_EQ(loaded.Scoring().GetCounter(CampaignScore::EnemiesKilled), 4);
    EXPECT_EQ(loaded.Roster().GetSoldier(3).status, SoldierRecord::Injured);
    EXPECT_EQ(loaded.GetPlan().GetRoute().size(), 2u);
    EXPECT_EQ(loaded.GetPlan().GetEvents()[1].type, MapPoint::CompletedObjective);
    // The random events came back from the campaign folder, with their countdown.
    EXPECT_EQ(loaded.Events().GetTable().GetPath(), "Maps/" + camp + "/RandomEvents.txt");
    EXPECT_EQ(loaded.Events().GetTable().GetEvents().size(), 2u);
    EXPECT_FLOAT_EQ(loaded.Events().GetTable().GetCountdown(), model.Events().GetTable().GetCountdown());
}

// Golden layout: planning block, then the campaign block in its order.
TEST_F(CampaignFixture, SavedBlocksGoldenLayout)
{
    PlanRoute();
    const std::vector<std::uint8_t> bytes = SaveBlocks(model);
    auto intAt = [&](std::size_t at) {
        return std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24);
    };
    EXPECT_EQ(intAt(0), 2);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[5])), camp);
    EXPECT_EQ(bytes[5 + 64], 0); // no next campaign
    EXPECT_EQ(intAt(5 + 128), 1); // overlay
    const std::size_t routeAt = 5 + 128 + 4 + 4;
    EXPECT_EQ(intAt(routeAt), 2);
    const std::size_t pointBytes = 4 + 4 + 6 * 255 + 4;
    EXPECT_EQ(intAt(routeAt + 4), 100);
    const std::size_t originAt = routeAt + 4 + 2 * pointBytes;
    EXPECT_EQ(intAt(originAt), 0);
    const std::size_t campaignAt = originAt + 4;
    EXPECT_EQ(bytes[campaignAt], 1);
    const std::size_t recordsAt = campaignAt + 1 + 4 * 4 + 4 * 2 + 1 + 4 * 2 + 4 * 4;
    const std::size_t afterRecords = recordsAt + 33 * 1624;
    const std::size_t end = afterRecords + 4 * 3 + 4 + 1 + 52 + 16 + 32 + 3 + 4 + 4 + 1 + 1 + 1 + 1;
    EXPECT_EQ(bytes.size(), end);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[recordsAt])), model.Roster().GetSoldier(0).name);
    EXPECT_EQ(bytes.back(), 0); // the one objective, not completed
}

TEST_F(CampaignFixture, BadBlocksChangeNothing)
{
    PlanRoute();
    const std::vector<std::uint8_t> good = SaveBlocks(model);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* message;
    } cases[] = {
        {"version 1", [](auto& b) { b[0] = 1; }, "Wrong save version in WaypointSelectionState"},
        {"cut short", [](auto& b) { b.resize(b.size() - 3); }, ""},
        {"no terminator", [](auto& b) { std::memset(&b[5], 'A', 64); }, "Can't open Maps/Campaign1/campaign.txt"},
        {"path out", [](auto& b) { std::strcpy(reinterpret_cast<char*>(&b[5]), ".."); }, "bad campaign name"},
        {"route count", [](auto& b) { b[5 + 128 + 8 + 3] = 0x7f; }, "route points"},
        {"raining flag", [](auto& b) { b[b.size() - 116] = 7; },
         "raining flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = good;
        c.spoil(bad);
        CampaignModel target(SeededRandom(2));
        target.Travel().ParseTerrainTypes("1\nGrass\n");
        target.Scoring().AddStat(CampaignScore::EnemiesKilled, 9.0f);
        const std::string error = ErrorOf([&] { LoadBlocks(target, bad); });
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(target.Scoring().GetCounter(CampaignScore::EnemiesKilled), 9);
        EXPECT_FALSE(target.GetPlan().IsLoaded());
    }
}

TEST_F(CampaignFixture, MedalsAtTheEnd)
{
    model.Scoring().AddStat(CampaignScore::MissionsCompleted, 2.0f); // 1000, the bonuses 650 and a knife kill's 1000: Gold
    model.Roster().GetSoldier(0).status = SoldierRecord::Injured;
    model.Scoring().CountMeleeKill(1);
    model.Scoring().SetDifficulty(1);
    const std::int64_t final = model.AwardCampaignMedals();
    EXPECT_EQ(final, CampaignScore::ApplyDifficultyMultiplier(1000 + 650 + 1000, 1));
    EXPECT_EQ(model.Roster().GetSoldier(0).medals[SoldierRecord::Gold], 1);
    EXPECT_EQ(model.Roster().GetSoldier(0).medals[SoldierRecord::WoundMedal], 1);
    EXPECT_EQ(model.Roster().GetSoldier(1).medals[SoldierRecord::BladeSpecialist], 1);
    EXPECT_EQ(model.Roster().GetSoldier(1).medals[SoldierRecord::WoundMedal], 0);
    EXPECT_EQ(model.Roster().GetSoldier(2).medals[SoldierRecord::Commander], 1);
    EXPECT_EQ(model.Roster().GetSoldier(5).medals[SoldierRecord::Commander], 0);
}

// A soldier who fell in the campaign's last mission, and one missing from an earlier one, stay in
// the squad's places to the debriefing: they are shown no medal and are awarded none, while the
// living beside them are.
TEST_F(CampaignFixture, TheFallenAndTheMissingGetNoMedals)
{
    model.Scoring().AddStat(CampaignScore::MissionsCompleted, 2.0f);
    model.Scoring().CountMeleeKill(2);
    model.Roster().GetSoldier(2).health = 0;
    model.Roster().GetSoldier(3).status = SoldierRecord::MissingInAction;
    const bool tookPart[4] = {true, true, true, false};
    model.OnMissionEnded(2, CampaignModel::BattleMap, tookPart);
    ASSERT_EQ(model.Roster().GetSoldier(2).status, SoldierRecord::KilledInAction);
    ASSERT_TRUE(model.Scoring().GetBonusFlag(CampaignScoring::PlayerNotDamaged));

    for (int medal = 0; medal < SoldierRecord::MedalCount; ++medal) {
        EXPECT_FALSE(model.IsMedalEarned(medal, 2)) << "medal " << medal << " for the fallen";
        EXPECT_FALSE(model.IsMedalEarned(medal, 3)) << "medal " << medal << " for the missing";
    }
    EXPECT_TRUE(model.IsMedalEarned(SoldierRecord::OldSoldier, 0));
    model.AwardCampaignMedals();
    for (int place : {2, 3})
        for (int medal = 0; medal < SoldierRecord::MedalCount; ++medal)
            EXPECT_EQ(model.Roster().GetSoldier(place).medals[medal], 0) << "place " << place << ", medal " << medal;
    for (int place : {0, 1}) {
        const SoldierRecord& living = model.Roster().GetSoldier(place);
        EXPECT_EQ(living.medals[SoldierRecord::Bronze] + living.medals[SoldierRecord::Silver] +
                      living.medals[SoldierRecord::Gold], 1) << "place " << place;
        EXPECT_EQ(living.medals[SoldierRecord::OldSoldier], 1) << "place " << place;
    }
}

// The saved game's campaign part goes through the campaign's link: a game saved in the middle
// of a campaign loads back into the same campaign state.
TEST_F(CampaignFixture, SavedGameCarriesTheCampaign)
{
    PlanRoute();
    model.Scoring().AddStat(CampaignScore::MenLost, 1.0f);
    CampaignMissionLink link(model);
    std::vector<std::uint8_t> bytes(1 << 20);
    SaveStream out = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    WriteCampaignBlocks(out, &link);
    bytes.resize(out.position);
    EXPECT_EQ(bytes, SaveBlocks(model));

    // Read by a program that has met no campaign yet: the battle maps' terrain types come from
    // their file, and the roster stays the saved one.
    WriteFile("Maps/BattleMaps/TerrainTypes.txt", "1\nGrass\n2\nRoad\n");
    CampaignModel loaded(SeededRandom(5));
    CampaignMissionLink loadedLink(loaded);
    SaveStream in = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    ReadCampaignBlocks(in, &loadedLink);
    EXPECT_TRUE(loadedLink.IsActive());
    EXPECT_STREQ(loaded.Travel().GetTerrainTypeName(2), "Road");
    EXPECT_EQ(std::string(loadedLink.GetCampaignName()), camp);
    EXPECT_EQ(loaded.Scoring().GetCounter(CampaignScore::MenLost), 1);
    EXPECT_EQ(SaveBlocks(loaded), bytes);

    // Without a campaign the blocks are empty, and a campaign's cannot be read into nothing.
    std::vector<std::uint8_t> empty(16);
    SaveStream none = SaveStream::OnMemory(empty.data(), std::uint32_t(empty.size()));
    WriteCampaignBlocks(none, nullptr);
    EXPECT_EQ(none.position, 6u);
    SaveStream noneIn = SaveStream::OnMemory(empty.data(), 6);
    ReadCampaignBlocks(noneIn, &loadedLink);
    EXPECT_FALSE(loadedLink.IsActive());
    SaveStream refused = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
    EXPECT_EQ(ErrorOf([&] { ReadCampaignBlocks(refused, nullptr); }),
              "Saved game: it holds a campaign, and this program has none to load it into");
}

TEST_F(CampaignFixture, PlacingAndDismissingSoldiers)
{
    SoldierRecord recruit;
    recruit.Clear();
    std::strcpy(recruit.name, "New Man");
    model.screen.selectedPlace = 2;
    EXPECT_EQ(model.PlaceSoldier(recruit, -1), 2);
    EXPECT_STREQ(model.Roster().GetSoldier(2).name, "New Man");
    // Dismissing: the place is swapped with the first free place from 4 on (6: 4 and 5 are used).
    SoldierRecord empty;
    empty.status = SoldierRecord::Empty;
    EXPECT_EQ(model.PlaceSoldier(empty, 2), 2);
    EXPECT_EQ(model.Roster().GetSoldier(2).status, SoldierRecord::Empty);
    EXPECT_STREQ(model.Roster().GetSoldier(6).name, "New Man");
    EXPECT_FLOAT_EQ(model.Roster().GetEquipmentWeight(0, [](const char*) { return 2.0f; }),
                    0.5f + 2.0f * float(std::count_if(std::begin(model.Roster().GetSoldier(0).itemNames) + 1,
                                                      std::end(model.Roster().GetSoldier(0).itemNames),
                                                      [](const char* name) { return name[0] != '\0'; })));
}

// Route time: legs from the squad along the route, at the fastest ground's 2 pixels a minute.
TEST_F(CampaignFixture, RouteTimeSumsTheLegs)
{
    PlanRoute();
    const CampaignPlan& plan = model.GetPlan();
    EXPECT_NEAR(plan.GetRouteTimeTo(100, 50, 10, 50), 90.0f * 5.0f, 0.5f);
    EXPECT_NEAR(plan.GetRouteTimeTo(190, 50, 10, 50), 180.0f * 5.0f, 0.5f);
    // A point on no waypoint: past the last one.
    EXPECT_NEAR(plan.GetRouteTimeTo(190, 60, 10, 50), 190.0f * 5.0f, 0.5f);
}

// What a soldier carries back from the field goes into his record: each item in the slot it had
// (the character holds them in the order he selects them), a new one in the first free slot its
// kind fits, a weapon with its two counts; what is gone leaves its slot empty, the knife stays.
TEST_F(CampaignFixture, TheItemsCarriedBackFromTheFieldGoIntoTheRecord)
{
    using Item = CampaignRoster::ItemBrought;
    const Item m4{"M4", 0, 12, 3}, pistol{"Pistol", 1, 7, 2}, frag{"Frag Grenade", 2, 1, 2},
        kit{"First Aid Kit", 2}, glasses{"Binoculars", 2}, rifle{"Sniper Rifle", 0, 5, 1}, mine{"AP Mine", 2, 1, 1},
        flag{"Flag", 3};
    const char* fitOut[6] = {"Knife", "M4", "Pistol", "Frag Grenade", "First Aid Kit", "Binoculars"};
    struct Case {
        const char* what;
        std::vector<Item> brought;
        const char* slots[5];
        int ammoFirst[5];
        int ammoSecond[5];
    };
    const Case cases[] = {
        {"all brought back, in the order of selection", {glasses, kit, frag, pistol, m4},
         {"M4", "Pistol", "Frag Grenade", "First Aid Kit", "Binoculars"}, {12, 7, 1, -1, -1}, {3, 2, 2, -1, -1}},
        {"the grenades thrown and the kit used", {glasses, pistol, m4},
         {"M4", "Pistol", "", "", "Binoculars"}, {12, 7, -1, -1, -1}, {3, 2, -1, -1, -1}},
        {"a rifle taken up for the M4, a mine for the kit", {mine, rifle, glasses, frag, pistol},
         {"Sniper Rifle", "Pistol", "Frag Grenade", "AP Mine", "Binoculars"}, {5, 7, 1, 1, -1}, {1, 2, 2, 1, -1}},
        {"a second rifle finds no slot", {rifle, m4, pistol},
         {"M4", "Pistol", "", "", ""}, {12, 7, -1, -1, -1}, {3, 2, -1, -1, -1}},
        {"an item of any kind takes any free slot", {flag, m4},
         {"M4", "Flag", "", "", ""}, {12, -1, -1, -1, -1}, {3, -1, -1, -1, -1}},
        {"nothing brought back", {}, {"", "", "", "", ""}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoldierRecord& record = model.Roster().GetSoldier(1);
        for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
            std::snprintf(record.itemNames[slot], sizeof record.itemNames[slot], "%s", fitOut[slot]);
            record.ammoFirst[slot] = record.ammoSecond[slot] = -1;
        }
        model.Roster().StoreItemsBrought(1, c.brought);
        EXPECT_STREQ(record.itemNames[0], "Knife");
        for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot) {
            EXPECT_STREQ(record.itemNames[slot], c.slots[slot - 1]) << "slot " << slot;
            EXPECT_EQ(record.ammoFirst[slot], c.ammoFirst[slot - 1]) << "slot " << slot;
            EXPECT_EQ(record.ammoSecond[slot], c.ammoSecond[slot - 1]) << "slot " << slot;
        }
    }
}
