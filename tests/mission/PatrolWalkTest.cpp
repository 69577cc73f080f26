// A patrol of the demo level: far from the squad it walks its round at heights that follow the
// waypoints, without a jump at each; when its leader falls, once the body lies still its newest
// member leads the others on along the round walked the other way, and the dead leave the group.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/ai/Formation.h"
#include "characters/player/Player.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

class PatrolWalkTest : public DemoLevelTest {
protected:
    // The demo level's patrol in the south, the squad far north of it.
    static Enemy* PatrolLeader(MissionState* mission)
    {
        if (!mission->roster.localSquad)
            return nullptr;
        SendSquadNorth(mission);
        Enemy* leader = NearestEnemy(mission, -55.0f, -252.0f);
        return leader && leader->LeadsFormation() ? leader : nullptr;
    }

    static std::vector<Vector3> PatrolPoints(const AI* ai)
    {
        std::vector<Vector3> points;
        for (void* item : *ai->patrolPath)
            points.push_back(static_cast<Waypoint*>(item)->position);
        return points;
    }

    static void Kill(Enemy* enemy)
    {
        enemy->TakeDamage(1000, enemy->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, false);
    }
};

} // namespace

TEST_F(PatrolWalkTest, TheNewestMemberLeadsOnAlongTheReversedRoundAndTheDeadLeaveTheGroup)
{
    MissionState* mission = Load(3);
    Enemy* leader = PatrolLeader(mission);
    ASSERT_NE(leader, nullptr);
    Formation* group = leader->formationLink->formation;
    const int size = leader->GetFormationSize();
    ASSERT_GE(size, 3) << "a leader and two followers";
    auto* heir = dynamic_cast<Enemy*>(PtrListOf<FormationMember>::ItemOf(group->members.GetHead())->character);
    auto* oldest = dynamic_cast<Enemy*>(PtrListOf<FormationMember>::ItemOf(group->members.GetTail())->character);
    ASSERT_TRUE(heir && oldest && heir != oldest);
    for (int i = 0; i < 60; ++i)
        Step(mission);
    ASSERT_EQ(leader->state, StatePatrol);
    ASSERT_EQ(heir->state, StateFollow);

    // The leader falls. While he dies the group waits on him; then the newest member leads.
    const std::vector<Vector3> round = PatrolPoints(leader);
    ASSERT_GE(round.size(), 2u);
    Kill(leader);
    ASSERT_LE(leader->health, 0);
    int frames = 0;
    for (; frames < 30 * 10 && !heir->LeadsFormation(); ++frames)
        Step(mission);
    ASSERT_TRUE(heir->LeadsFormation()) << "nobody took the lead";
    EXPECT_EQ(heir->formationLink->formation, group);
    EXPECT_EQ(leader->formationLink, nullptr);
    EXPECT_EQ(heir->GetFormationSize(), size - 1);
    EXPECT_EQ(oldest->GetFormationLeader(), heir);

    // His round, walked the other way.
    const std::vector<Vector3> reversed = PatrolPoints(heir);
    ASSERT_EQ(reversed.size(), round.size());
    for (std::size_t i = 0; i < round.size(); ++i)
        EXPECT_EQ(reversed[i], round[round.size() - 1 - i]) << i;

    // The heir patrols it, the others follow him; they leave the body behind.
    const Vector3 from = heir->position;
    for (int i = 0; i < 30 * 5; ++i)
        Step(mission);
    EXPECT_EQ(heir->state, StatePatrol);
    EXPECT_EQ(oldest->state, StateFollow);
    EXPECT_GT(Distance2D(heir, from.x, from.z), 10.0f) << "the new leader walks on";
    EXPECT_GT(Distance2D(oldest, leader->position.x, leader->position.z), 10.0f);

    // A follower who falls leaves the group too.
    Kill(oldest);
    for (int i = 0; i < 30 * 10 && oldest->formationLink; ++i)
        Step(mission);
    EXPECT_EQ(oldest->formationLink, nullptr);
    EXPECT_EQ(heir->GetFormationSize(), size - 2);
}

TEST_F(PatrolWalkTest, FarFromTheSquadTheLeaderClimbsAndDescendsAlongEachLegOfHisRound)
{
    MissionState* mission = Load(3);
    Enemy* leader = PatrolLeader(mission);
    ASSERT_NE(leader, nullptr);
    // The squad at the corner of the map farthest from the patrol's whole round: beyond the view
    // distance of every point of it, where the leader's height follows his path, not the ground.
    const World& world = *mission->level.world;
    const std::vector<Vector3> round = PatrolPoints(leader);
    const auto nearestOfRound = [&](const Vector3& at) {
        float nearest = Distance2D(at, leader->position.x, leader->position.z);
        for (const Vector3& point : round)
            nearest = std::min(nearest, Distance2D(at, point.x, point.z));
        return nearest;
    };
    Vector3 corner;
    float clearance = -1.0f;
    for (int column : {1, world.width - 2})
        for (int row : {1, world.height - 2}) {
            const Vector3 at = world.GetCornerPosition(column, row);
            if (nearestOfRound(at) > clearance)
                corner = at, clearance = nearestOfRound(at);
        }
    // Each soldier a step farther out along the edge, none nearer than the corner.
    const float outward = corner.x < 0.0f ? -4.0f : 4.0f;
    for (int i = 0; i < mission->roster.localSquad->GetMemberCount(); ++i)
        PlaceHoldingFire(mission, mission->roster.localSquad->GetMember(i), corner + Vector3(outward * float(i), 0.0f, 0.0f),
                         0.0f);
    Step(mission);
    ASSERT_GE(leader->squadDistanceSquared, leader->viewDistanceSquared) << "the squad is not far enough";
    float low = 1.0e9f, high = -1.0e9f;
    for (const Vector3& point : round) {
        low = std::min(low, point.y);
        high = std::max(high, point.y);
    }
    ASSERT_GT(high - low, 2.0f) << "a round over hills";

    // Half a minute of walking: the height moves along each leg, never leaps at a waypoint.
    float previous = leader->position.y, largestStep = 0.0f, lowest = previous, highest = previous;
    int legs = 0, sinceReached = 0;
    std::string where;
    const PtrListNode* leg = leader->pathFollower.currentNode;
    for (int i = 0; i < 30 * 30; ++i) {
        Step(mission);
        ASSERT_EQ(leader->state, StatePatrol);
        ASSERT_TRUE(leader->IsFollowingPatrol());
        ASSERT_GE(leader->squadDistanceSquared, leader->viewDistanceSquared) << "frame " << i << ": the squad came into view";
        if (leader->pathFollower.currentNode != leg) {
            leg = leader->pathFollower.currentNode;
            ++legs;
            sinceReached = 0;
        }
        ++sinceReached;
        // He set out from the middle of a leg, whose progress counts from there (his height
        // follows the leg he walked the frame before): the legs after it go from end to end.
        if (legs == 0 || (legs == 1 && sinceReached <= 2)) {
            previous = leader->position.y;
            continue;
        }
        if (std::fabs(leader->position.y - previous) > largestStep) {
            largestStep = std::fabs(leader->position.y - previous);
            where = "frame " + std::to_string(i) + " leg " + std::to_string(legs) + " progress " +
                    std::to_string(leader->segmentProgress) + " of " + std::to_string(leader->pathFollower.segmentLength) +
                    " from " + std::to_string(previous) + " to " + std::to_string(leader->position.y);
        }
        previous = leader->position.y;
        lowest = std::min(lowest, previous);
        highest = std::max(highest, previous);
    }
    EXPECT_GE(legs, 3) << "the leader walked past three waypoints";
    EXPECT_LT(largestStep, 1.0f) << "the height leapt at " << where;
    EXPECT_GT(highest - lowest, 1.0f) << "the height never changed";
}
