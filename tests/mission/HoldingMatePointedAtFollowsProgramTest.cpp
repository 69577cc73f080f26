// The real program: the player points at a mate who holds his position and presses the key of
// "Command: Move To Point"; the mate is told to follow, and does: he walks after his leader as
// the leader walks off, where a mate left holding stays put.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "characters/player/SquadCommandView.h"
#include "engine/core/HitResult.h"
#include "mission/rules/MissionRoster.h"

#include <cmath>

namespace {

float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class HoldingMatePointedAtFollowsProgramTest : public DemoProgramFixture {};

} // namespace

TEST_F(HoldingMatePointedAtFollowsProgramTest, AHoldingMatePointedAtFollowsHisLeaderAgain)
{
    // The map's enemies go: a mate who sees one fights it rather than follow.
    play.mission->RemoveMapPopulation();
    play.Turn(30); // the view settles on the leader
    MissionRoster& roster = play.mission->roster;
    ASSERT_GE(roster.localSquad->GetMemberCount(), 2) << "orders need a squad";
    Player* leader = play.Leader();
    Player* mate = AsPlayer(roster.localSquad->GetMember(1));
    ASSERT_NE(mate, nullptr);

    play.Tap(SDL_SCANCODE_H);
    ASSERT_EQ(mate->order, OrderHoldPosition);
    // The mate stands 15 units ahead on the view's line, under the crosshair.
    HitResult ray;
    ASSERT_TRUE(play.mission->GetCenterRay(ray));
    const Vector3 at = ray.origin + ray.direction * 15.0f;
    mate->MoveTo(at.x, play.mission->GetGroundHeight(at + Vector3(0.0f, 4.0f, 0.0f)), at.z);
    play.Turn(3);
    ASSERT_EQ(RunningLevel::Command().CharacterUnderCrosshair(Character::SquadKind), mate);

    play.Tap(SDL_SCANCODE_LCTRL);
    EXPECT_EQ(mate->order, OrderFollow);
    EXPECT_EQ(mate->GetFormationLeader(), leader);

    // The leader walks off back the way he looks from; the mate comes after him.
    const Vector3 stood = mate->position;
    play.PushKey(SDL_SCANCODE_S, true);
    play.Turn(90);
    play.PushKey(SDL_SCANCODE_S, false);
    play.Turn(60);
    EXPECT_GT(Flat(mate->position, stood), 5.0f) << "the mate left where he held";
    EXPECT_LT(Flat(mate->position, leader->position), Flat(stood, leader->position) - 5.0f) << "and came after";
}
