// A squad mate following his leader across open ground: one wide waypoint area holds the leader,
// the mate and every slot, so each route the mate plans is a single waypoint. A stand-in body walks
// the mate as far as his movement asks each frame, unless the test holds him.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "characters/ai/Soldier.h"
#include "characters/ai/WaypointGraph.h"
#include "world/World.h"
#include "tests/characters/LevelFake.h"
#include "tests/characters/ai/AIFixture.h"
#include "tools/demodata/writers/AIDataWriter.h"

namespace {

constexpr float kFrame = 1.0f / 30.0f;

class SquadFollowTest : public AIFixture {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        // One area 400 units across round the origin.
        std::vector<WaypointFileNode> nodes(1);
        nodes[0].radius = 200;
        WriteFile("open.wps", WriteWaypointFile(nodes, {}));
        ASSERT_TRUE(graph.Load("open.wps"));
        levelFake.graph = &graph;
        WriteFile("Formations/Wedge.for", WriteFormationText({{-5, -5, 0, 0, 0}, {5, -5, 0, 0, 0}}));
        Formation::LoadDirectory("Formations");

        leader.kind = mate.kind = Character::SquadKind;
        leader.SetFormation("Wedge.for");
        mate.JoinFormationOf(&leader);
        levelFake.player = &leader;
        squad = {&leader, &mate};
        levelFake.currentSquad = &squad;
        mate.position = Vector3(-5, 0, -5);
        mate.SetState(StateFollow, Soldier::kNoLimit);
    }

    void TearDown() override
    {
        // The soldiers leave their formation before the fixture frees it.
        soldiers.reset();
        AIFixture::TearDown();
    }

    // One frame: the leader walks north at the speed (standing when 0), the mate decides, and his
    // body carries out the move unless held.
    void Frame(float leaderSpeed, bool held = false)
    {
        leader.velocity = Vector3(0, 0, leaderSpeed);
        leader.position += leader.velocity * kFrame;
        leader.UpdateFormationLeader();
        mate.UpdateAI(kFrame);
        Matrix3 turn;
        turn.FromAxisAngle(mate.turnAngle, Vector3(0.0f, 1.0f, 0.0f));
        mate.rotation = turn * mate.rotation;
        mate.turnAngle = 0.0f;
        Vector3 move = held ? Vector3() : mate.rotation.Transform(mate.moveInput * kFrame);
        // A wall stops the body dead, as a house's side stops a soldier walking square into it.
        if (wall.blocks && (mate.position.z < wall.z) != (mate.position.z + move.z < wall.z) &&
            mate.position.x + move.x > wall.west && mate.position.x + move.x < wall.east)
            move = Vector3();
        mate.position += Vector3(move.x, 0.0f, move.z);
        mate.velocity = move * (1.0f / kFrame);
        mate.moveInput = Vector3();
        mate.SceneNode::UpdateTransform(kFrame);
    }

    static float FlatDistanceSquared(const Vector3& a, const Vector3& b)
    {
        return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
    }

    float Behind() const
    {
        return std::hypot(leader.position.x - mate.position.x, leader.position.z - mate.position.z);
    }

    // A wall along z from west to east that the waypoints know nothing of.
    struct Wall {
        bool blocks = false;
        float z = 0.0f, west = 0.0f, east = 0.0f;
    } wall;
    WaypointGraph graph;
    LevelFake levelFake;
    struct Pair {
        Soldier leader, mate;
    };
    std::unique_ptr<Pair> soldiers = std::make_unique<Pair>();
    Soldier& leader = soldiers->leader;
    Soldier& mate = soldiers->mate;
    std::vector<Character*> squad;
};

} // namespace

// The mate settles beside his standing leader (a route of one waypoint, walked to its end), then
// the leader sets off: the mate goes with him rather than standing where he settled.
TEST_F(SquadFollowTest, AMateWhoSettledInsideOneWaypointAreaSetsOffWithHisLeader)
{
    for (int i = 0; i < 3 * 30; ++i)
        Frame(0.0f);
    const Vector3 settled = mate.position;
    // Under way as soon as the leader is past his slack, not after standing as if held up.
    for (int i = 0; i < 2 * 30; ++i)
        Frame(8.0f);
    EXPECT_GT(mate.position.DistanceSquared(settled), 5.0f * 5.0f) << "two seconds after the leader set off";
    for (int i = 0; i < 6 * 30; ++i)
        Frame(8.0f);
    EXPECT_GT(mate.position.DistanceSquared(settled), 40.0f * 40.0f) << "the leader walked 64 units";
    EXPECT_LT(Behind(), 25.0f);
}

// Held where he stands (a body in the way) for longer than he waits on it, he stops; let go, he
// catches up with his leader again instead of standing there for good.
TEST_F(SquadFollowTest, AMateHeldUpForAMomentGoesOnOnceLetGo)
{
    for (int i = 0; i < 2 * 30; ++i)
        Frame(8.0f, true);
    EXPECT_LT(mate.position.DistanceSquared(Vector3(-5, 0, -5)), 0.01f) << "held";
    for (int i = 0; i < 10 * 30; ++i)
        Frame(8.0f);
    EXPECT_LT(Behind(), 25.0f) << "the leader walked 96 units; mate at " << mate.position.x << ", " << mate.position.z;
}

// A mate who stood and fought while his leader walked on comes along once he follows again, even
// where the leader has stopped: standing inside the same wide waypoint area as his slot does not
// make him arrived while the slot is still far off.
TEST_F(SquadFollowTest, AMateWhoFoughtWhileHisLeaderWalkedOnRejoinsHimWhereHeStopped)
{
    struct Case {
        const char* name;
        float walked; // how far the leader went north while the mate fought
    };
    for (const Case& c : {Case{"a short way", 40.0f}, Case{"far", 90.0f}, Case{"very far", 150.0f}}) {
        SCOPED_TRACE(c.name);
        leader.position = Vector3();
        leader.UpdateFormationAnchor();
        mate.position = Vector3(-5, 0, -5);
        mate.SetState(StateFollow, Soldier::kNoLimit);
        for (int i = 0; i < 30; ++i)
            Frame(0.0f);
        mate.SetState(StateStationaryAttack, Soldier::kNoLimit);
        const int frames = int(c.walked / 8.0f * 30.0f);
        for (int i = 0; i < frames; ++i)
            Frame(8.0f);
        for (int i = 0; i < 30; ++i)
            Frame(0.0f);
        ASSERT_GT(Behind(), c.walked - 10.0f) << "he stood while he fought";
        mate.SetState(StateFollow, Soldier::kNoLimit);
        for (int i = 0; i < 20 * 30; ++i)
            Frame(0.0f);
        EXPECT_LT(Behind(), 25.0f) << "mate at " << mate.position.x << ", " << mate.position.z << "; leader at "
                                   << leader.position.x << ", " << leader.position.z;
    }
}

// A wall the waypoints know nothing of stands between the mate and his standing leader: planning
// again leads him straight back into it, so he steps aside, farther each time and then to the
// other side, until he is round it.
TEST_F(SquadFollowTest, AMateHeldUpByAWallHisWaypointsDoNotKnowWalksRoundIt)
{
    struct Case {
        const char* name;
        float west, east;
    };
    for (const Case& c : {Case{"a wall across his way", -20.0f, 20.0f}, Case{"a wall reaching far east", -12.0f, 80.0f},
                          Case{"a wall reaching far west", -80.0f, 12.0f}}) {
        SCOPED_TRACE(c.name);
        wall = {true, 12.0f, c.west, c.east};
        leader.position = Vector3(0, 0, 40);
        leader.UpdateFormationAnchor();
        mate.SetState(StateIdle, Soldier::kNoLimit);
        mate.position = Vector3(0, 0, 0);
        mate.SetState(StateFollow, Soldier::kNoLimit);
        for (int i = 0; i < 90 * 30 && Behind() > 25.0f; ++i)
            Frame(0.0f);
        EXPECT_LT(Behind(), 25.0f) << "mate at " << mate.position.x << ", " << mate.position.z;
        EXPECT_GT(mate.position.z, wall.z) << "round the wall";
    }
}

// A mate held up by a wall that runs off both edges of a small map steps aside ever wider to find
// a way round, but never beyond the map's edge, where he would be put back at its middle.
TEST_F(SquadFollowTest, AMateSteppingAsideNearTheMapsEdgeStaysOnTheMap)
{
    World world; // 6 x 6 cells of 15 units: 45 units either way from the middle
    world.width = world.height = 6;
    world.cellSize = 15.0f;
    const float half = 45.0f;
    wall = {true, 12.0f, -200.0f, 200.0f};
    leader.position = Vector3(0, 0, 40);
    leader.UpdateFormationAnchor();
    mate.SetState(StateIdle, Soldier::kNoLimit);
    mate.position = Vector3(0, 0, 0);
    mate.SetState(StateFollow, Soldier::kNoLimit);
    float farthest = 0.0f;
    int steps = 0;
    for (int i = 0; i < 300 * 30; ++i) {
        Frame(0.0f);
        farthest = std::max({farthest, std::fabs(mate.position.x), std::fabs(mate.position.z)});
        steps = std::max(steps, mate.heldUpCount);
    }
    EXPECT_GE(steps, 10) << "the steps aside grew wider than the map";
    EXPECT_LE(farthest, half);
}

// Put on hold (the player took another of the squad in hand), the mates keep their places until
// their leader has set up a new anchor: walked on more than 5 units and stopped, whether or not
// he went past their slack.
TEST_F(SquadFollowTest, MatesOnHoldTakeTheirPlacesAgainOnceTheirLeaderStopsAtANewAnchor)
{
    struct Case {
        const char* name;
        int frames; // walked north at 8 units a second, then stood
        bool newPlaces;
    };
    for (const Case& c : {Case{"4 units: still on hold", 15, false}, Case{"6 units: a new anchor", 23, true},
                          Case{"9 units: past his slack as well", 34, true}}) {
        SCOPED_TRACE(c.name);
        leader.position = Vector3();
        leader.UpdateFormationAnchor();
        mate.SetState(StateIdle, Soldier::kNoLimit);
        mate.position = Vector3(-5, 0, -5);
        mate.SetState(StateFollow, Soldier::kNoLimit);
        Frame(0.0f);
        mate.followSlack = 2.5f; // not passed by 6 units of walking
        leader.formationLink->formation->holdPositions = 1;
        const Vector3 before = mate.goalPosition;
        for (int i = 0; i < c.frames; ++i)
            Frame(8.0f);
        for (int i = 0; i < 10; ++i)
            Frame(0.0f);
        if (c.newPlaces) {
            // His slot (5 left, 5 behind) round where the leader stopped, his slack ahead of it.
            const Vector3 place = leader.position + Vector3(-5.0f, 0.0f, -5.0f + mate.followSlack);
            EXPECT_LT(FlatDistanceSquared(mate.goalPosition, place), 0.01f)
                << "goal " << mate.goalPosition.x << ", " << mate.goalPosition.z << "; place " << place.x << ", "
                << place.z;
        } else {
            EXPECT_LT(FlatDistanceSquared(mate.goalPosition, before), 0.01f) << "the mate keeps his place";
        }
    }
}

// A follower that is no squad mate (a guard of a patrol) plans its way once its goal lies more
// than 40 units from where it last planned to; nearer, it makes straight for its goal.
TEST_F(SquadFollowTest, AGuardFollowingHisPatrolLeaderPlansOnlyForAGoalMovedOnMoreThan40Units)
{
    mate.kind = Character::EnemyKind;
    struct Case {
        const char* name;
        float ahead; // how far north of the last planned goal (the origin) the leader stands
        bool plans;
    };
    for (const Case& c : {Case{"30 units on", 30.0f, false}, Case{"50 units on", 50.0f, true}}) {
        SCOPED_TRACE(c.name);
        mate.SetState(StateIdle, Soldier::kNoLimit);
        mate.routePath->RemoveAll();
        mate.destination = SoldierDestination();
        leader.position = Vector3(0, 0, c.ahead);
        leader.UpdateFormationAnchor();
        mate.position = Vector3(-5, 0, c.ahead - 20.0f);
        mate.SetState(StateFollow, Soldier::kNoLimit);
        Frame(0.0f);
        EXPECT_EQ(!mate.routePath->IsEmpty(), c.plans);
    }
}
