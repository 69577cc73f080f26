// The AI's patrol paths, routes, waiting and chatting at waypoints, looking and the host's move
// messages.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MathConstants.h"
#include "tests/characters/LevelFake.h"
#include "tests/characters/SessionFake.h"
#include "engine/core/RandomMT.h"
#include "tests/characters/ai/AIFixture.h"
#include "tools/demodata/writers/AIDataWriter.h"

namespace {

// The positions of the follower's current and next nodes.
const Vector3& CurrentOf(const AI& ai) { return PathPosition(ai.pathFollower.currentNode); }
const Vector3& NextOf(const AI& ai) { return PathPosition(ai.pathFollower.nextNode); }

class AIPathTest : public AIFixture {};

} // namespace

TEST_F(AIPathTest, PatrolLoopsFromTheLastWaypointToTheFirst)
{
    AI ai;
    for (float x : {0.0f, 10.0f, 20.0f})
        ai.AddPatrolWaypoint(PatrolPoint(x, 0));
    // The AI is placed on the first waypoint, heading for the second.
    ai.PlaceAtPathStart();
    EXPECT_EQ(ai.position, Vector3(0, 0, 0));
    EXPECT_EQ(NextOf(ai).x, 10.0f);

    ai.position = Vector3(11, 0, 0); // beyond the second waypoint
    // Standing past the next waypoint advances the follower by one segment, here 10 long.
    ai.FollowPatrol(0.1f);
    EXPECT_EQ(CurrentOf(ai).x, 10.0f);
    EXPECT_EQ(NextOf(ai).x, 20.0f);
    EXPECT_FLOAT_EQ(ai.pathFollower.segmentLength, 10.0f);

    ai.position = Vector3(21, 0, 0);
    ai.FollowPatrol(0.1f);
    EXPECT_EQ(CurrentOf(ai).x, 20.0f);
    EXPECT_EQ(NextOf(ai).x, 0.0f) << "the path is a closed loop";
}

TEST_F(AIPathTest, EmptyAndSingleWaypointPathsLeaveTheAIStanding)
{
    AI empty;
    empty.position = Vector3(5, 6, 7);
    // With no waypoints, placing and following leave the AI where it was and give it no segment.
    empty.PlaceAtPathStart();
    EXPECT_EQ(empty.position, Vector3(5, 6, 7));
    empty.FollowPatrol(1.0f);
    EXPECT_EQ(empty.pathFollower.currentNode, nullptr);

    AI single;
    single.AddPatrolWaypoint(PatrolPoint(3, 4));
    // A single waypoint moves the AI onto it but gives no segment, so following never picks a next
    // node.
    single.PlaceAtPathStart();
    EXPECT_EQ(single.position, Vector3(3, 0, 4));
    EXPECT_EQ(single.pathFollower.currentNode, nullptr);
    EXPECT_EQ(single.pathFollower.nextNode, nullptr);
    single.position = Vector3(100, 0, 0);
    single.FollowPatrol(1.0f);
    EXPECT_EQ(single.pathFollower.nextNode, nullptr);
}

TEST_F(AIPathTest, WaitsAtWaypointsWithoutDrawingForAFixedWait)
{
    AI ai;
    ai.AddPatrolWaypoint(PatrolPoint(0, 0));
    ai.AddPatrolWaypoint(PatrolPoint(10, 0, 2.0f, 2.0f));
    ai.AddPatrolWaypoint(PatrolPoint(20, 0, 1.0f, 3.0f));
    ai.PlaceAtPathStart();
    // Seeding twice shows whether FollowPatrol drew a random number: if it drew none, the sequence
    // yields the same next value.
    seedMT(99);
    const std::uint32_t undisturbed = randomMT();
    seedMT(99);
    ai.position = Vector3(11, 0, 0);
    // Reaching the 2-to-2 waypoint sets the wait to exactly 2.
    ai.FollowPatrol(0.0f);
    EXPECT_EQ(ai.waitTimer, 2.0f);
    EXPECT_EQ(randomMT(), undisturbed) << "an equal minimum and maximum draws nothing";

    ai.FollowPatrol(1.5f);
    EXPECT_FLOAT_EQ(ai.waitTimer, 0.5f);
    // 2 - 1.5 - 1.5 stops at 0 instead of going to -1.
    ai.FollowPatrol(1.5f);
    EXPECT_EQ(ai.waitTimer, 0.0f);

    ai.position = Vector3(21, 0, 0);
    // A 1-to-3 wait draws a value in [1, 3).
    ai.FollowPatrol(0.0f);
    EXPECT_GE(ai.waitTimer, 1.0f);
    EXPECT_LT(ai.waitTimer, 3.0f);
}

TEST_F(AIPathTest, ChatsAtAChattingWaypointEveryTenSecondsWhenTheDrawAllows)
{
    LevelFake level;
    // References into the fake, read as FollowPatrol plays and stops chit-chat.
    const int& played = level.chitChatsPlayed;
    const std::vector<int>& stopped = level.chitChatsStopped;

    AI ai;
    ai.AddPatrolWaypoint(PatrolPoint(0, 0));
    // A fixed 25-second wait draws nothing, so the chat draws are the first ones after reseeding.
    ai.AddPatrolWaypoint(PatrolPoint(10, 0, 25.0f, 25.0f, true));
    ai.PlaceAtPathStart();
    ai.position = Vector3(11, 0, 0);
    ai.FollowPatrol(0.0f);
    // While waiting, a chat chance comes every 10 seconds.
    EXPECT_EQ(ai.chitChatTimer, 10.0f);

    // Draws made ahead with the same seed tell which chances are taken.
    seedMT(7);
    std::vector<bool> taken;
    // A chance is taken when the draw mod 100 is over 50.
    for (int i = 0; i < 2; ++i)
        taken.push_back(randomMT() % 100 > 50);
    seedMT(7);
    // 105 steps of 0.1 s pass the first 10-second mark; 100 more steps reach the second.
    for (int step = 0; step < 105; ++step) // 10.5 s
        ai.FollowPatrol(0.1f);
    EXPECT_EQ(played, taken[0] ? 1 : 0);
    if (!taken[0]) {
        for (int step = 0; step < 100; ++step)
            ai.FollowPatrol(0.1f);
        EXPECT_EQ(played, taken[1] ? 1 : 0);
    }
    const int handle = ai.chitChatHandle;
    // Walking on stops the voice.
    for (int step = 0; step < 60 && ai.waitTimer > 0.0f; ++step)
        ai.FollowPatrol(1.0f);
    // One step after the wait ends, the walk starts: any voice is stopped and the handle goes to
    // -1. A handle is recorded as stopped only if a chat played.
    ai.FollowPatrol(0.1f);
    EXPECT_EQ(ai.chitChatHandle, -1);
    if (handle != -1) {
        EXPECT_EQ(stopped, std::vector<int>{handle});
    }
}

TEST_F(AIPathTest, TheHostSendsMovesWithViewBytesHeldToTheirRange)
{
    // Pitch from -pi/2 to pi/2 and yaw from -pi to pi both map onto 0 to 255. The top end is held
    // at 255, values past the range are clamped, yaw 0 gives 128 and NaN gives 0.
    EXPECT_EQ(AI::QuantisePitch(-kPi / 2.0f), 0);
    EXPECT_EQ(AI::QuantisePitch(kPi / 2.0f), 255) << "256 would wrap to 0";
    EXPECT_EQ(AI::QuantisePitch(3.0f), 255);
    EXPECT_EQ(AI::QuantisePitch(-3.0f), 0);
    EXPECT_EQ(AI::QuantiseYaw(kPi), 255);
    EXPECT_EQ(AI::QuantiseYaw(-kPi), 0);
    EXPECT_EQ(AI::QuantiseYaw(0.0f), 128);
    EXPECT_EQ(AI::QuantiseYaw(std::nanf("")), 0);

    SessionFake network;
    network.hosting = true;
    network.now = 1234;
    const std::vector<SessionFake::Move>& sent = network.movesSent;

    AI ai;
    for (float x : {0.0f, 10.0f, 20.0f})
        ai.AddPatrolWaypoint(PatrolPoint(x, 0));
    ai.PlaceAtPathStart();
    // The AI is 10.5 units from where it last sent, so the host sends a move stamped with the
    // session time 1234.
    ai.lastSentPosition = ai.position;
    ai.position = Vector3(10.5f, 0, 0);
    ai.FollowPatrol(0.0f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].position, Vector3(10.5f, 0, 0));
    EXPECT_EQ(sent[0].pitch, AI::QuantisePitch(0.0f));
    EXPECT_EQ(ai.lastSendTime, 1234u);
    // Less than a unit since the last message: nothing more.
    ai.position = Vector3(20.5f, 0, 0);
    // The AI is only 0.5 from the last sent position, so no new message goes out.
    ai.lastSentPosition = Vector3(20.0f, 0, 0);
    ai.FollowPatrol(0.0f);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(AIPathTest, FacingAPointPitchesTheHeadAndKeepsThePitchAtTheHeadItself)
{
    AI ai;
    Vector3 head;
    // Pitch is measured from the head: 10 up and 10 across is 45 degrees up, -pi/4; 10 down and 10
    // across is pi/4.
    ai.GetHeadPosition(&head);
    ai.FacePoint(head + Vector3(10, 10, 0));
    EXPECT_NEAR(ai.GetPitch(), -kPi / 4.0f, 1e-5f) << "a point above looks up (negative pitch)";
    ai.FacePoint(head + Vector3(0, -10, 10));
    EXPECT_NEAR(ai.GetPitch(), kPi / 4.0f, 1e-5f);
    // A point at the head itself gives no direction, so the last pitch stays and no NaN appears.
    ai.FacePoint(head);
    EXPECT_NEAR(ai.GetPitch(), kPi / 4.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(ai.GetPitch()));
}

TEST_F(AIPathTest, RoutesThroughTheGraphAndReportsWhenThereIsNone)
{
    // Three nodes in a row and an island.
    std::vector<WaypointFileNode> nodes(4);
    // Node i's links are the linkTotal entries of links starting at firstLink: 0 links to 1, 1
    // links to 0 and 2, 2 links to 1, and 3 (x 200) has no links.
    const float xs[4] = {0, 30, 60, 200};
    std::vector<std::uint32_t> links = {1, 0, 2, 1};
    const int firsts[4] = {0, 1, 3, 0};
    const int totals[4] = {1, 2, 1, 0};
    for (int i = 0; i < 4; ++i) {
        nodes[std::size_t(i)].centre[0] = xs[i];
        nodes[std::size_t(i)].radius = 10;
        nodes[std::size_t(i)].firstLink = firsts[i];
        nodes[std::size_t(i)].linkTotal = std::uint8_t(totals[i]);
    }
    WriteFile("map.wps", WriteWaypointFile(nodes, links));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("map.wps"));
    auto level = std::make_unique<LevelFake>();
    level->graph = &graph;

    AI ai;
    // PlanRouteTo returns false when it finds a route; here the route covers all three nodes,
    // starting at 0.
    EXPECT_FALSE(ai.PlanRouteTo(Vector3(60, 0, 0), nullptr));
    EXPECT_TRUE(ai.IsFollowingRoute());
    EXPECT_EQ(ai.routePath->GetCount(), 3);
    EXPECT_EQ(CurrentOf(ai).x, 0.0f);
    EXPECT_EQ(NextOf(ai).x, 30.0f);
    ai.position = Vector3(31, 0, 0);
    // Standing past 30 moves the next node on to 60.
    ai.FollowRoute(0.5f);
    EXPECT_EQ(NextOf(ai).x, 60.0f);

    // A route of one node: both ends on it, passed at once, and advancing stays on it.
    EXPECT_FALSE(ai.PlanRouteTo(Vector3(30, 0, 0), graph.GetNodes() + 1));
    // Starting on node 1 with the target at its own x gives a route of one node.
    EXPECT_EQ(ai.pathFollower.currentNode, ai.pathFollower.nextNode);
    EXPECT_TRUE(ai.pathFollower.HasPassedNext(Vector3(-100, 0, 0)));
    ai.pathFollower.Advance();
    // Advance stays on that one node, the list's head.
    EXPECT_EQ(ai.pathFollower.currentNode, ai.routePath->GetHead());

    EXPECT_TRUE(ai.PlanRouteTo(Vector3(200, 0, 0), nullptr)) << "the island is out of reach";
    EXPECT_EQ(ai.routePath->GetCount(), 0);
    EXPECT_EQ(ai.pathFollower.nextNode, nullptr);

    // Without the level there is no graph, so planning fails.
    level.reset();
    EXPECT_TRUE(ai.PlanRouteTo(Vector3(60, 0, 0), nullptr)) << "no graph, no route";
}

TEST_F(AIPathTest, TheEndOfAOneWayWalkIsPassingTheLastWaypoint)
{
    AI ai;
    for (float x : {0.0f, 10.0f, 20.0f})
        ai.AddPatrolWaypoint(PatrolPoint(x, 0));
    ai.PlaceAtPathStart();
    // HasReachedEnd holds only on the last segment and once past its last waypoint; it then sets
    // endFlag, and Start clears the flag.
    EXPECT_FALSE(ai.pathFollower.HasReachedEnd(Vector3(50, 0, 0))) << "not on the last segment yet";
    ai.pathFollower.Advance();
    EXPECT_FALSE(ai.pathFollower.HasReachedEnd(Vector3(15, 0, 0)));
    EXPECT_EQ(ai.pathFollower.endFlag, 0);
    EXPECT_TRUE(ai.pathFollower.HasReachedEnd(Vector3(21, 0, 0)));
    EXPECT_EQ(ai.pathFollower.endFlag, 1);
    ai.pathFollower.Start(ai.patrolPath);
    EXPECT_EQ(ai.pathFollower.endFlag, 0);
}

TEST_F(AIPathTest, DebugTextIsBoundedAndOnlyPrintedWhenSwitchedOn)
{
    AI ai;
    // Nothing prints unless debugOutput is on.
    EXPECT_EQ(LogOf([&] { ai.DebugPrint(false, true, 0, "hidden %d", 1); }), "");
    ai.debugOutput = true;
    EXPECT_NE(LogOf([&] { ai.DebugPrint(false, true, 0, "shown %d", 2); }).find("shown 2"), std::string::npos);
    // A format longer than kMaxDebugFormat prints nothing, and so does an empty text.
    const std::string tooLong(AI::kMaxDebugFormat + 1, 'x');
    EXPECT_EQ(LogOf([&] { ai.DebugPrint(false, true, 0, "%s", ""); }), "") << "an empty text prints nothing";
    EXPECT_EQ(LogOf([&] { ai.DebugPrint(false, true, 0, tooLong.c_str()); }), "");
    const std::string big(5000, 'y');
    // Output is cut to kDebugTextSize - 1 characters: that many y's appear, and one more never
    // does.
    const std::string log = LogOf([&] { ai.DebugPrint(false, true, 0, "%s", big.c_str()); });
    EXPECT_NE(log.find(std::string(AI::kDebugTextSize - 1, 'y')), std::string::npos);
    EXPECT_EQ(log.find(std::string(AI::kDebugTextSize, 'y')), std::string::npos);

    LevelFake level;
    // A level that suppresses the log silences debug text even with debugOutput on.
    level.logSuppressed = true;
    EXPECT_EQ(LogOf([&] { ai.DebugPrint(false, true, 0, "quiet"); }), "");
}
