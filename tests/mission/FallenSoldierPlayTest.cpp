// The controlled soldier killed in the real program: the screen tells the player who is down and
// which key takes command of the next living squad member; that key does, and the notice goes.
#include "tests/mission/DemoProgramFixture.h"

#include "app/framework/Options.h"
#include "mission/drawing/Hud.h"
#include "mission/rules/Squad.h"

#include <string>

namespace {

class FallenSoldierPlayTest : public DemoProgramFixture {
protected:
    // The notice the HUD draws under the screen's centre; empty when it draws none.
    std::string Hint() const
    {
        const MissionState& mission = *play.mission;
        return Hud::FallenSoldierHint(mission.level, mission.roster, mission.squads,
                                      !mission.session.IsNetworkGame() && mission.GetMissionResult() == MissionResult::Running,
                                      Options::Instance());
    }

};

TEST_F(FallenSoldierPlayTest, TheNoticeNamesTheFallenSoldierAndTheKeyThatTakesTheNextMember)
{
    play.Turn(30);
    Player* leader = play.Leader();
    ASSERT_NE(leader, nullptr);
    Squad* squad = play.mission->roster.localSquad;
    ASSERT_GE(squad->GetMemberCount(), 2);
    Player* second = squad->GetMember(1);
    EXPECT_EQ(Hint(), "");

    leader->TakeDamage(1000, leader->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, false);
    play.Turn(60);
    ASSERT_LE(leader->health, 0);
    ASSERT_EQ(play.mission->roster.controlledCharacter, leader);
    ASSERT_EQ(play.mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(Hint(), std::string(play.mission->level.nameEntries[0]) + " is down. Press Tab to take command of " +
                          play.mission->level.nameEntries[1] + ".");

    // The key the notice names does what it says.
    play.Tap(SDL_SCANCODE_TAB);
    play.Turn(5);
    EXPECT_EQ(play.mission->roster.controlledCharacter, second);
    EXPECT_EQ(Hint(), "");
}

// The whole squad shot down one after another: the last death loses the mission, and the end
// camera that circles over him shows him lying as his mates lie, not standing over the spot where
// he fell, for as long as it circles.
TEST_F(FallenSoldierPlayTest, TheSoldierWhoseDeathLosesTheMissionLiesOnTheEndCamera)
{
    play.Turn(30);
    Squad* squad = play.mission->roster.localSquad;
    ASSERT_GE(squad->GetMemberCount(), 2);
    const auto kill = [](Player* soldier) {
        soldier->TakeDamage(1000, soldier->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, false);
    };
    // The head's height over the feet: a standing soldier's head is high above them.
    const auto headHeight = [](Player* soldier) {
        Vector3 head;
        soldier->GetHeadPosition(&head);
        return head.y - (soldier->position.y - soldier->radii.y);
    };
    Player* last = squad->GetMember(squad->GetMemberCount() - 1);
    for (int i = 0; i + 1 < squad->GetMemberCount(); ++i)
        kill(squad->GetMember(i));
    play.Turn(90);
    ASSERT_EQ(play.mission->GetMissionResult(), MissionResult::Running);
    // The first to fall lies as his death laid him; the last still stands.
    const float lying = headHeight(squad->GetMember(0));
    const float standing = headHeight(last);
    ASSERT_LT(lying, standing - 1.0f);
    kill(last);
    play.Turn(5);
    ASSERT_EQ(play.mission->GetMissionResult(), MissionResult::Lost);
    // Past the five seconds of the camera before the game pauses on its end, and on.
    for (int second = 0; second < 12; ++second) {
        play.Turn(30);
        SCOPED_TRACE(second);
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            EXPECT_LT(headHeight(squad->GetMember(i)), (lying + standing) * 0.5f)
                << "member " << i << ": a head " << lying << " over the feet lying, " << standing << " standing";
    }
}

// Who fell, which key, or how to bind one when none is.
TEST(FallenSoldierHintTest, TheTextNamesTheFallenTheKeyAndTheNext)
{
    const struct {
        const char* fallen;
        const char* key;
        const char* text;
    } cases[] = {
        {"Sgt. Voss", "Tab", "Sgt. Voss is down. Press Tab to take command of Cpl. Quill."},
        {"", "F1", "Your soldier is down. Press F1 to take command of Cpl. Quill."},
        {"Sgt. Voss", nullptr,
         "Sgt. Voss is down. Bind a key to \"Change Active Player\" in the options to take command of Cpl. Quill."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hud::FallenSoldierHint(c.fallen, c.key, "Cpl. Quill"), c.text);
}

} // namespace
