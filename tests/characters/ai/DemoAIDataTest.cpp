// The AI files of the generated demo data set read back through the game's own readers.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "characters/ai/AISensor.h"
#include "characters/ai/AIStats.h"
#include "characters/ai/CoverPoints.h"
#include "characters/ai/Formation.h"
#include "characters/ai/WaypointGraph.h"
#include "engine/core/PtrList.h"
#include "world/map/MapDescription.h"

namespace {

std::string Data(const char* path)
{
    // Appended in steps: g++ 12 misreads the joined temporaries as an out-of-bounds copy.
    std::string full = BEXAL_DATA_DIR;
    full += '/';
    full += path;
    return full;
}

TEST(DemoAIDataTest, TheStatisticsHoldEveryKeyTheLevelNeeds)
{
    AIStats stats;
    stats.Load(Data("GameData/AI/AIStats.txt").c_str());
    for (const char* key : {"explosives", "grenades", "machineguns", "riflery", "sidearms", "sniping", "toughness",
                            "allyaccadjeasy", "allyaccadjmed", "allyaccadjhard", "enemyaccadjeasy", "enemyaccadjmed",
                            "enemyaccadjhard", "newpathdist", "maxrecogdistday", "maxrecogdistdawnduskovercast",
                            "maxrecogdistnight"}) {
        const int index = stats.FindIndex(key);
        ASSERT_GE(index, 0) << key;
        EXPECT_GT(stats.entries[index].value, 0.0f) << key;
        EXPECT_FALSE(stats.entries[index].text.empty()) << key;
    }
}

TEST(DemoAIDataTest, EverySensorSeesAndHears)
{
    for (const char* path : {"GameData/AI/infantry.sns", "GameData/AI/playerAI.sns", "GameData/AI/dog.sns"}) {
        AISensor sensor;
        sensor.Load(Data(path).c_str());
        EXPECT_GT(sensor.sightRange, 0.0f) << path;
        EXPECT_GT(sensor.sightWeight, 0.0f) << path;
        EXPECT_GT(sensor.hearingRange, sensor.soundFullDistance) << path;
        EXPECT_GT(sensor.soundWeight, 0.0f) << path;
        EXPECT_GT(sensor.thirdWeight, 0.0f) << path;
        EXPECT_LT(sensor.viewConeCos, 1.0f) << path;
    }
}

TEST(DemoAIDataTest, TheFormationsServeASquadAndAPatrol)
{
    Formation::FreeAll();
    Formation::LoadDirectory(Data("GameData/Formations").c_str());
    const FormationDefinition* wedge = Formation::FindDefinition("Wedge.for");
    const FormationDefinition* file = Formation::FindDefinition("Ranger File.for");
    ASSERT_NE(wedge, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_GE(wedge->slots.size(), 3u);
    EXPECT_GE(file->slots.size(), 8u);
    EXPECT_EQ(Formation::GetDefinitions().GetCount(), 4);
    Formation::FreeAll();
}

// Standing anywhere on the demo map's dry ground, the lake's shore down in its bowl included, a
// soldier finds a waypoint area round him, whether lying down or standing, and routes join the
// map's far corners and run along the shore without leading into the water.
TEST(DemoAIDataTest, TheWaypointGraphCoversTheDryGround)
{
    MapDescription map;
    ASSERT_TRUE(map.Load(Data("Maps/Demo/area.mpb").c_str())) << map.GetLastError();
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load(Data("Maps/Demo/area.wps").c_str()));
    ASSERT_GT(graph.GetNodeCount(), 500u);
    ASSERT_FALSE(map.waterData.empty());
    const float water = float(*std::max_element(map.waterData.begin(), map.waterData.end())) * map.heightScale;
    ASSERT_GT(water, 0.0f);
    const float half = float(map.width) * map.cellSize / 2;
    const auto corner = [&](int column, int row) {
        return Vector3(float(column) * map.cellSize - half,
                       float(map.heightData[std::size_t(row * map.width + column) * 3]) * map.heightScale,
                       half - float(row) * map.cellSize);
    };
    int shoreCells = 0;
    for (int row = 3; row < 61; ++row)
        for (int column = 3; column < 61; ++column) {
            if ((column >= 45 && column <= 48 && row >= 35 && row <= 36) ||
                (column >= 47 && column <= 48 && row >= 29 && row <= 30))
                continue; // the house and the lamp, which the areas leave out
            // Whatever the triangles, the ground in a cell lies between its corners' heights.
            const Vector3 a = corner(column, row), b = corner(column + 1, row), c = corner(column, row + 1),
                          d = corner(column + 1, row + 1);
            const float low = std::min({a.y, b.y, c.y, d.y}), high = std::max({a.y, b.y, c.y, d.y});
            if (low < water)
                continue; // the lake
            if (std::hypot(float(column - 24), float(row - 40)) < 13.0f)
                ++shoreCells;
            const float x = (a.x + b.x) / 2, z = (a.z + c.z) / 2;
            for (float ground : {low, high}) {
                // A soldier is looked up 1 above his centre, which stands 0 to 4 above the ground.
                for (float raise : {1.0f, 5.0f}) {
                    const WaypointGraphNode* node = graph.FindNearestNode(x, ground + raise, z);
                    ASSERT_NE(node, nullptr) << column << ", " << row << " raised " << raise;
                    EXPECT_LT(std::hypot(node->centre.x - x, node->centre.z - z), node->radius)
                        << column << ", " << row << " raised " << raise;
                }
            }
        }
    EXPECT_GT(shoreCells, 100) << "the bowl's dry ground counted";

    const auto dry = [&](const PtrList& route) {
        for (void* item : route) {
            const Vector3& at = static_cast<WaypointGraphNode*>(item)->centre;
            const int column = int(std::lround((at.x + half) / map.cellSize));
            const int row = int(std::lround((half - at.z) / map.cellSize));
            if (corner(column, row).y < water)
                return false;
        }
        return true;
    };
    const auto nodeAt = [&](int column, int row) {
        const Vector3 at = corner(column, row);
        return graph.FindNearestNode(at.x, at.y + 5.0f, at.z);
    };
    PtrList route;
    graph.FindRoute(nodeAt(4, 4), nodeAt(60, 60), route);
    EXPECT_GE(route.GetCount(), 28);
    graph.FindRoute(nodeAt(4, 60), nodeAt(60, 60), route);
    ASSERT_GE(route.GetCount(), 28);
    EXPECT_TRUE(dry(route));
    // From the north shore to the exit zone on the west shore.
    graph.FindRoute(nodeAt(28, 32), nodeAt(12, 40), route);
    ASSERT_GE(route.GetCount(), 2);
    EXPECT_LE(route.GetCount(), 12);
    EXPECT_TRUE(dry(route));

    CoverPoints cover;
    ASSERT_TRUE(cover.Load(Data("Maps/Demo/area.cvr").c_str(), &graph));
    EXPECT_GE(cover.GetCount(), 10u);
}

} // namespace
