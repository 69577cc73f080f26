// The squad mate told to follow, played through the real program on the demo mission: the leader
// runs a course over the valley by keys and mouse, and the mate keeps up with him all the way, on
// the map's waypoint graph and on the same map without one.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "mission/rules/Squad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The farthest the mate may fall behind a running leader, and how near she stands once he has
// stopped for two seconds.
constexpr float kRunningLag = 55.0f;
constexpr float kSquadStandingLag = 30.0f;

class SquadFollowPlayTest : public DemoProgramFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        mission = play.mission;
        mission->level.waypointsPresent = mission->level.waypointsPresent && GetParam();
        play.Turn(45);
    }

    float Apart() const
    {
        const Vector3 a = play.Leader()->position, b = mate->position;
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    MissionState* mission = nullptr;
    Player* mate = nullptr;
};

TEST_P(SquadFollowPlayTest, TheMateToldToFollowKeepsUpWithTheRunningLeader)
{
    Squad* squad = mission->roster.localSquad;
    ASSERT_EQ(squad->GetMemberCount(), 2);
    mate = squad->GetMember(1);
    play.PushKey(SDL_SCANCODE_F, true);
    play.Turn();
    play.PushKey(SDL_SCANCODE_F, false);
    play.Turn();
    EXPECT_EQ(mate->order, OrderFollow);
    // She holds her fire: a mate free to fire stops to fight the guards she sees on the way, and
    // this run is about her keeping up.
    play.Tap(SDL_SCANCODE_J);
    ASSERT_EQ(mate->fireMode, HoldFire);

    // North past the tank, the truck and the tree, west and back south-east: the run keeps out of
    // the enemies' sight and clear of the mine field. Shot at, a mate on hold fire fires back and
    // stands to fight whatever she sees clearly, however far the leader runs; the truck's driver on
    // the road to the south-east sees a squad at the lamp.
    const float course[][2] = {{20.0f, 70.0f}, {-20.0f, 150.0f}, {-50.0f, 100.0f}, {0.0f, 60.0f}};
    float worst = 0.0f;
    for (const auto& corner : course) {
        play.PushKey(SDL_SCANCODE_W, true);
        play.PushKey(SDL_SCANCODE_LSHIFT, true);
        for (int i = 0; i < 600; ++i) {
            play.FrameTowards(Vector3(corner[0], 0.0f, corner[1]), false);
            // The first second and a half of each leg the mate is still getting going.
            if (i > 45)
                worst = std::max(worst, Apart());
            const Vector3 at = play.Leader()->position;
            if (std::hypot(at.x - corner[0], at.z - corner[1]) < 5.0f)
                break;
        }
        play.PushKey(SDL_SCANCODE_W, false);
        play.PushKey(SDL_SCANCODE_LSHIFT, false);
        play.Turn(60);
        EXPECT_LT(Apart(), kSquadStandingLag) << "the leader stopped at (" << corner[0] << ", " << corner[1] << ")";
    }
    EXPECT_LT(worst, kRunningLag);
    EXPECT_EQ(mate->order, OrderFollow) << "the mate gave up following";
    EXPECT_EQ(mate->fireMode, HoldFire) << "the squad was fired upon on the way";
    EXPECT_GT(mate->health, 0);
}

INSTANTIATE_TEST_SUITE_P(WaypointGraph, SquadFollowPlayTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "OnTheGraph" : "WithoutAGraph"; });

} // namespace
