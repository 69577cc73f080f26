// The demo campaign's own missions as the level loads them: each objective mission and landing
// zone on a map of its own, short, with a few enemies at most, an exit zone to leave by and a
// briefing that speaks of the player's own squad rather than of somebody else's soldiers.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/props/TriggerProps.h"
#include "mission/rules/Squad.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

class CampaignMissionsTest : public DemoLevelTest {};

struct CampaignMission {
    const char* path;
    int enemiesAtMost;
    int objectives;
};

constexpr CampaignMission kMissions[] = {
    {"Maps/Campaign1/Objective.mis", 3, 1},     {"Maps/Campaign2/Objective.mis", 2, 2},
    {"Maps/Campaign3/Objective.mis", 3, 1} /* two guards and the guard tank's crewman */,
    {"Maps/coptermaps/LZhot_01.mis", 2, 0},
    {"Maps/coptermaps/LZclear_01.mis", 0, 0},
};

} // namespace

TEST_F(CampaignMissionsTest, EachMissionIsShortOnAMapOfItsOwnAndBriefsThePlayersOwnSquad)
{
    std::set<std::string> maps;
    for (const CampaignMission& expected : kMissions) {
        SCOPED_TRACE(expected.path);
        seedMT(5);
        MissionState* mission = StartMission(expected.path);
        ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
        const MissionDefinition& definition = mission->level.definition;
        const std::string map = definition.mapPath;
        EXPECT_NE(map, "Maps/Demo/area.mpb");
        EXPECT_TRUE(maps.insert(map).second) << map << " serves two missions";
        EXPECT_EQ(int(definition.objectives.size()), expected.objectives);

        const std::string briefing = definition.briefingTexts[0];
        EXPECT_NE(briefing.find("your squad"), std::string::npos) << briefing;
        for (const char* stranger : {"Voss", "Quill"})
            EXPECT_EQ(briefing.find(stranger), std::string::npos) << briefing;

        int enemies = 0;
        for (Enemy* enemy : Enemies(mission))
            enemies += enemy->health > 0;
        EXPECT_LE(enemies, expected.enemiesAtMost);
        EXPECT_EQ(enemies > 0, expected.enemiesAtMost > 0);

        // Everything the squad goes to lies a short walk from where it starts.
        MapObject* exit = mission->level.exitZones[0];
        ASSERT_NE(exit, nullptr);
        ASSERT_NE(mission->roster.localSquad, nullptr);
        const Vector3 start = mission->roster.localSquad->GetMember(0)->position;
        EXPECT_LT(Distance2D(exit->GetPosition(), start.x, start.z), 300.0f);
        for (const MissionObjective& objective : definition.objectives) {
            TriggerProp* trigger = FindTrigger(objective.targets[0]);
            ASSERT_NE(trigger, nullptr);
            EXPECT_LT(Distance2D(trigger->object->GetPosition(), start.x, start.z), 250.0f);
        }
        mission->UnloadLevel();
    }
}

// A landing zone the campaign starts at night (or at dusk, or in the rain) has a sky of that time:
// the clear colour darkens with the ground's light, and the dome is the night's, not the day's.
TEST_F(CampaignMissionsTest, TheLandingZonesSkyDarkensWithItsGround)
{
    MissionState* mission = StartMission("Maps/coptermaps/LZclear_01.mis");
    ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
    const MapDescription& map = *mission->level.map;
    const auto brightness = [&](int first, int set) {
        return map.lighting[first][set] + map.lighting[first + 1][set] + map.lighting[first + 2][set];
    };
    for (const int night : {1, 4}) {
        SCOPED_TRACE(night);
        EXPECT_LT(brightness(1, night), 0.5f) << "the night's clear colour";
        EXPECT_LT(brightness(1, night), brightness(4, 0)) << "the night's sky is darker than the day's ground";
        EXPECT_STRNE(map.skyModels[night], map.skyModels[0]);
    }
    mission->UnloadLevel();
}
