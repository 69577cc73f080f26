#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/model/CampaignModel.h"
#include "engine/serial/SaveStream.h"
#include "tests/campaign/CampaignTestSupport.h"

#include <unistd.h>

namespace {

// A whole seeded journey over a planning map of its own, in a folder of its own: the squad walks
// a route of two points through random events (injuries, ambushes, rain), rests, fights and ends
// a battle map. Every part of the campaign (roster, clock and travel, events, scoring) changes,
// and the saved block must come out byte for byte as the saved games already written have it.
class CampaignJourneyTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "bexal-journey-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
    }

    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }

    static std::vector<std::uint8_t> SaveBlocks(const CampaignModel& model)
    {
        std::vector<std::uint8_t> bytes(1 << 20);
        SaveStream stream = SaveStream::OnMemory(bytes.data(), std::uint32_t(bytes.size()));
        model.SaveBlocks(stream);
        bytes.resize(stream.position);
        return bytes;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

TEST_F(CampaignJourneyTest, ASeededJourneySavesTheBytesItAlwaysSaved)
{
    constexpr int W = 200, H = 100;
    const std::string camp = "Journey";
    CampaignModel model{SeededRandom(77)};
    {
        const std::string map = "Maps/" + camp + "/Map";
        WriteBytes(map + "/Map.tga", TgaImage(W, H));
        WriteBytes(map + "/TerrainSpeed.raw", std::vector<std::uint8_t>(W * H, 255));
        std::vector<std::uint8_t> type(W * H, 1);
        for (int y = 0; y < H; ++y)
            type[std::size_t(y * W + 150)] = 2;
        WriteBytes(map + "/TerrainType.raw", type);
        WriteBytes(map + "/Intelligence1.tga", TgaImage(W, H));
        std::vector<std::uint8_t> density(W * H, 40);
        WriteBytes(map + "/EnemyDensity1.raw", density);
        WriteFile("Maps/" + camp + "/campaign.txt",
                  "1\nNone\n" + map + "\n720\n1440\n60\n120\n600\n700\n480\n2880\n500\n1000\n2000\n2\n"
                  "Cross the river.\nOne platoon.\n2\n0\n0\n"
                  "1 10 50 West LZ\n2 100 50 Maps/Demo/Demo.mis Obj.tga None None Bridge\n1 190 50 East LZ\n");
        WriteFile("Maps/" + camp + "/RandomEvents.txt",
                  "5\n15\n0\n0\n0\n0\n0\nNone\nNone\n3\n2\n2\n2\n2\n2\nAmbush.tga\nNone\n6\n3\n3\n3\n3\n3\n"
                  "Rain.tga\nNone\n4\n1\n1\n1\n1\n1\n");
    }
    model.Travel().ParseTerrainTypes("1\nGrass\n2\nRoad\n");
    model.Roster().ParseRandomNames("Able\nBaker\nCharlie\n");
    model.GetPlan().SetCampaign(camp.c_str(), false, model.GetRandom());
    model.LoadRandomEvents();
    for (int i = 0; i < 8; ++i)
        model.Roster().GenerateRecruit(i);
    model.RestartMission();
    model.GetPlan().ClearRoute();
    model.GetPlan().AddWaypoint(100, 50, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    model.GetPlan().AddWaypoint(190, 50, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
    model.screen.travelMode = CampaignModel::Slow;
    int events = 0, arrivals = 0;
    for (int frame = 0; frame < 3000 && !model.GetPlan().GetRoute().empty(); ++frame) {
        const CampaignModel::TimeStep step = model.AdvanceTime(0.2f);
        events += step.eventType != 0;
        arrivals += step.arrived;
        if (model.screen.promptShown) {
            model.screen.promptShown = false;
            model.screen.travelMode = frame % 2 ? CampaignModel::Normal : CampaignModel::Fast;
        }
    }
    model.screen.travelMode = CampaignModel::Resting;
    for (int frame = 0; frame < 50; ++frame)
        model.AdvanceTime(0.2f);
    model.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    model.Scoring().CountMeleeKill(1);
    model.Scoring().CountExplosiveKill(2);
    model.Scoring().UseAirstrike();
    model.Scoring().ClearSquadBonusFlag();
    model.Roster().AddMorale(0, -2.5f);
    model.Roster().GetSoldier(1).health = 0;
    const bool took[4] = {true, true, false, true};
    const auto injured = [&] {
        int count = 0;
        for (int i = 0; i < CampaignModel::RosterSize; ++i)
            count += model.Roster().GetSoldier(i).status == SoldierRecord::Injured;
        return count;
    };
    ASSERT_GT(injured(), 0) << "the journey's events wounded someone";
    model.OnMissionEnded(2, CampaignModel::BattleMap, took);
    // The wounded are back on duty after the mission.
    EXPECT_EQ(injured(), 0);
    EXPECT_TRUE(model.screen.returnedToDuty);
    const std::int64_t award = model.AwardCampaignMedals();
    const std::vector<std::uint8_t> bytes = SaveBlocks(model);
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;

    EXPECT_EQ(events, 12);
    EXPECT_EQ(arrivals, 2);
    EXPECT_EQ(award, 3660);
    EXPECT_FLOAT_EQ(model.Travel().GetClock(), 1152.0001f);
    EXPECT_EQ(bytes.size(), 53923u);
    // The soldier who fell in the last mission is awarded no medal; the living are.
    for (int medal = 0; medal < SoldierRecord::MedalCount; ++medal)
        EXPECT_EQ(model.Roster().GetSoldier(1).medals[medal], 0) << "medal " << medal;
    EXPECT_EQ(hash, 0x3618038ea4bc3fa0ull) << "the saved block's bytes changed";

    // Read back into a fresh model, the block saves the same bytes again.
    CampaignModel loaded{SeededRandom(5)};
    loaded.Travel().ParseTerrainTypes("1\nGrass\n2\nRoad\n");
    std::vector<std::uint8_t> copy = bytes;
    SaveStream stream = SaveStream::OnMemory(copy.data(), std::uint32_t(copy.size()));
    loaded.LoadBlocks(stream);
    EXPECT_EQ(SaveBlocks(loaded), bytes);
    // The minutes drawn at the campaign's restart go with the screen's state.
    EXPECT_GE(model.screen.restartMinutes, 360);
    EXPECT_LE(model.screen.restartMinutes, 899);
    EXPECT_EQ(loaded.screen.restartMinutes, model.screen.restartMinutes);
}

} // namespace
