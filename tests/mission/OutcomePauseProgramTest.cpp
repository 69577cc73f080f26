// A mission played alone pauses on its outcome only once the squad's actions under way have ended:
// a soldier kneeling when the mission is won finishes kneeling before the game stands still.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "mission/session/MissionResult.h"

#include <gtest/gtest.h>

namespace {

class OutcomePauseProgramTest : public DemoProgramFixture {};

TEST_F(OutcomePauseProgramTest, AWonMissionPausesOnceTheKneelingLeaderIsDown)
{
    MissionState* mission = play.mission;
    play.Turn(45);
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    // The player kneels, and in that moment the mission is won.
    play.PushKey(SDL_SCANCODE_X, true);
    play.Turn();
    play.PushKey(SDL_SCANCODE_X, false);
    ASSERT_TRUE(leader->actionLocked) << "kneeling is no action under way";
    mission->SetMissionResult(MissionResult::Won);
    play.Turn();
    ASSERT_TRUE(leader->actionLocked);
    EXPECT_FALSE(mission->match.IsPaused()) << "paused while the leader was still kneeling";
    int frames = 0;
    for (; leader->actionLocked && frames < 300; ++frames)
        play.Turn();
    ASSERT_FALSE(leader->actionLocked);
    EXPECT_GT(frames, 0);
    play.Turn();
    EXPECT_TRUE(mission->match.IsPaused());
    EXPECT_EQ(leader->posture, Character::Crouching);
}

} // namespace
