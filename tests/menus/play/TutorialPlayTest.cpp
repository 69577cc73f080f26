// The tutorials played through the real program: each loads its own map with nobody to fight and
// the triggers its objectives wait for; the first is met by walking to the post ahead and running
// to the post on the hill and ends in the exit zone.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "mission/MissionState.h"
#include "mission/props/TriggerProps.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TutorialPlayTest : public DemoProgramFixture {
protected:
    TutorialPlayTest() { commandLine = "-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Tutorials/tut01.mis"; }

    static bool Completed(int objective)
    {
        const auto& objectives = MissionState::Instance()->level.definition.objectives;
        return objective < int(objectives.size()) && objectives[std::size_t(objective)].completed != 0;
    }
};

TEST_F(TutorialPlayTest, WalkingAndRunningMeetTheFirstTutorialsObjectives)
{
    MissionState* mission = MissionState::Instance();
    ASSERT_EQ(mission->level.definition.objectives.size(), 2u);
    int enemies = 0;
    for (Character* character : mission->level.characters)
        enemies += character->kind != Character::SquadKind;
    EXPECT_EQ(enemies, 0);

    EXPECT_FALSE(Completed(0));
    ASSERT_TRUE(play.WalkTo(0.0f, 60.0f, false, 900));
    play.Turn(5);
    EXPECT_TRUE(Completed(0));
    EXPECT_FALSE(Completed(1));

    ASSERT_TRUE(play.WalkTo(90.0f, -30.0f, true, 900));
    play.Turn(5);
    EXPECT_TRUE(Completed(1));
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);

    // The mission ends as the soldier steps into the zone, short of its middle.
    play.WalkTo(-50.0f, 50.0f, true, 1200, 3.0f);
    play.Turn(5);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Won);
}

class TutorialLevelTest : public DemoProgramFixture, public testing::WithParamInterface<const char*> {
protected:
    TutorialLevelTest()
    {
        line = std::string("-win -w 400 -h 300 -nosound -skipmenu -straightin -map ") + GetParam();
        commandLine = line.c_str();
    }

    std::string line;
};

TEST_P(TutorialLevelTest, TheLevelHasItsTriggersAnExitAndNoEnemies)
{
    MissionState* mission = MissionState::Instance();
    const MissionLevel& level = mission->level;
    ASSERT_FALSE(level.definition.objectives.empty());
    for (const MissionObjective& objective : level.definition.objectives)
        for (int target : objective.targets) {
            if (target == -1)
                continue;
            bool found = false;
            for (const TriggerRecord& record : level.triggers)
                found = found || record.triggerID == target;
            EXPECT_TRUE(found) << objective.text << ": trigger " << target;
        }
    EXPECT_NE(level.exitZones[0], nullptr);
    for (Character* character : level.characters)
        EXPECT_EQ(character->kind, Character::SquadKind);
    // A tutorial spares its squad the knock-down of blasts.
    EXPECT_TRUE(mission->session.tutorial);
}

INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialLevelTest,
                         testing::Values("Maps/Tutorials/tut01.mis", "Maps/Tutorials/tut02.mis", "Maps/Tutorials/tut03.mis",
                                         "Maps/Tutorials/tut04.mis"),
                         [](const testing::TestParamInfo<const char*>& info) { return "tut0" + std::to_string(info.index + 1); });

} // namespace
