// The first tutorial played through the real program: its objectives are met by doing what it
// teaches (walking to the post ahead, finding and running to the post on the hill), and the
// mission ends in the exit zone; its valley has nobody to fight.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "mission/MissionState.h"

#include <gtest/gtest.h>

namespace {

class TutorialPlayTest : public DemoProgramFixture {
protected:
    TutorialPlayTest() { commandLine = "-win -w 400 -h 300 -nosound -skipmenu -map Maps/Tutorials/tut01.mis"; }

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
    EXPECT_EQ(mission->GetMissionResult(), MissionState::Running);

    // The mission ends as the soldier steps into the zone, short of its middle.
    play.WalkTo(-50.0f, 50.0f, true, 1200, 3.0f);
    play.Turn(5);
    EXPECT_EQ(mission->GetMissionResult(), MissionState::Won);
}

} // namespace
