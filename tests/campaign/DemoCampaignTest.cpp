#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "campaign/model/CampaignModel.h"
#include "items/ItemDefinition.h"
#include "tests/campaign/CampaignTestSupport.h"

// The demo campaign reads whole: its 29 soldiers without one error, three linked campaigns, each
// with its planning map, random events, objective mission and a battle map for its terrain.
TEST(DemoCampaign, ReadsWholeThroughTheModel)
{
    const InDemoData folder;
    ItemDefinitionList items;
    LoadItemDefinitionFolder(items, false);
    CampaignModel model(SeededRandom(21));
    model.LoadConstructionFiles();
    EXPECT_GE(model.Roster().GetModelCount(), 1);
    EXPECT_STREQ(model.Roster().GetDefaultLoadout(1), "M4");
    SoldierFileContext context;
    context.findModel = [&](const char* name) { return model.Roster().FindModelExact(name); };
    context.findItem = [&](const char* name) { return items.Find(name); };
    std::vector<std::string> errors;
    model.GetPlan().SetCampaign("Campaign1", false, model.GetRandom());
    model.LoadRoster(context, [&](const char* text) { errors.emplace_back(text); });
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(model.Roster().CountSoldiers(true, false, false), 29);
    // Each squad member has a biography of his own, its '^' read as line breaks (the campaign
    // screen's medals view shows them).
    for (int place = 0; place < CampaignModel::SquadSize; ++place) {
        const char* bio = model.Roster().GetSoldier(place).bio;
        EXPECT_NE(std::strchr(bio, '\n'), nullptr) << bio;
        EXPECT_EQ(std::strchr(bio, '^'), nullptr) << bio;
        if (place > 0)
            EXPECT_STRNE(bio, model.Roster().GetSoldier(place - 1).bio);
    }
    EXPECT_TRUE(model.IsActive());

    // Every terrain type the planning maps use has a battle map of its own, the road too.
    for (int type = 0; type < 3; ++type) {
        const char* name = model.Travel().GetTerrainTypeName(type);
        ASSERT_NE(name, nullptr) << type;
        EXPECT_TRUE(std::filesystem::exists(std::string("Maps/BattleMaps/") + name + "_01.mpb")) << name;
    }

    const char* expected[] = {"Campaign1", "Campaign2", "Campaign3"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i]);
        CampaignPlan& plan = model.GetPlan();
        EXPECT_STREQ(plan.GetCampaignName(), expected[i]);
        EXPECT_TRUE(plan.GetMap().IsLoaded());
        model.LoadRandomEvents();
        EXPECT_EQ(model.Events().GetTable().GetEvents().size(), 5u);
        model.RestartMission();
        const MapPoint2 origin = plan.GetOriginPosition();
        EXPECT_NE(model.Travel().GetTerrainTypeName(plan.GetMap().GetTerrainType(int(origin.x), int(origin.y))), nullptr);
        EXPECT_FALSE(model.Travel().PickBattleMap(model.GetPlan()).empty());
        EXPECT_EQ(model.Travel().PickLZMap(true), "Maps/coptermaps/LZhot_01.mis");
        // The planned route: the objective, then the other LZ.
        for (const MapPoint& event : plan.GetEvents())
            if (event.type == MapPoint::Objective)
                plan.AddWaypoint(event.x, event.y, false, origin.x, origin.y);
        for (const MapPoint& event : plan.GetEvents())
            if (event.type == MapPoint::LZ && (event.x != int(origin.x) || event.y != int(origin.y)))
                plan.AddWaypoint(event.x, event.y, false, origin.x, origin.y);
        std::string message;
        EXPECT_TRUE(plan.CheckRoute(&message)) << message;
        // The planned route's arrival, as the planning screen shows it, comes before the limit
        // with a night's sleep (20:00 to 7:00) to spare.
        const MapPoint& last = plan.GetRoute().back();
        const float walk = plan.GetRouteTimeTo(last.x, last.y, model.Travel().GetSquadX(), model.Travel().GetSquadY());
        EXPECT_GT(walk, 0.0f);
        EXPECT_LT(walk + 11.0f * 60.0f, plan.GetAllottedTime());
        EXPECT_TRUE(std::filesystem::exists(plan.GetEvents()[1].mission));
        EXPECT_EQ(plan.AdvanceToNextCampaign(false, model.GetRandom()), i < 2);
    }
}

// A won campaign mission's debriefing speaks "Sound/Briefing/<mission file's name>s.ogg": every
// mission file the campaign can start, the helicopter maps and each campaign's objective, has
// its recording.
TEST(DemoCampaign, EveryCampaignMissionHasItsSpokenDebriefing)
{
    const InDemoData folder;
    std::vector<std::filesystem::path> missions;
    for (const auto& entry : std::filesystem::directory_iterator("Maps/coptermaps"))
        if (entry.path().extension() == ".mis")
            missions.push_back(entry.path());
    EXPECT_GE(missions.size(), 2u) << "a hot and a clear landing zone";
    for (const char* campaign : {"Campaign1", "Campaign2", "Campaign3"})
        missions.push_back(std::filesystem::path("Maps") / campaign / "Objective.mis");
    for (const std::filesystem::path& mission : missions) {
        SCOPED_TRACE(mission.string());
        ASSERT_TRUE(std::filesystem::exists(mission));
        const std::filesystem::path spoken = "Sound/Briefing/" + mission.stem().string() + "s.ogg";
        ASSERT_TRUE(std::filesystem::exists(spoken)) << spoken;
        EXPECT_GT(std::filesystem::file_size(spoken), 1000u) << spoken;
    }
}
