// A squad's soldiers as orders, the hand-over, the camera's distance and the network meet them:
// the move order's attack only on the other side, the new soldier's path, route markers, the
// level of detail, the key gate, the height far from the camera, a fight far from the leader, and
// when a client's view goes out with its ping.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "characters/ai/Formation.h"
#include "protocol/MovementRecords.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/SessionFake.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// The fixture adds nothing to PlayerTest; each test builds its own squad.
class SquadMemberRulesTest : public PlayerTest {};

// Only the position is set; every other waypoint field keeps its default.
Waypoint RoutePoint(float x, float y, float z)
{
    Waypoint w;
    w.position = Vector3(x, y, z);
    return w;
}

// Two waypoints 50 units apart, north from 10 units east of the squad's start.
void GiveRoute(Player& soldier)
{
    soldier.AddPatrolWaypoint(RoutePoint(10, 0, 0));
    soldier.AddPatrolWaypoint(RoutePoint(10, 0, 50));
}

bool NoticeShown(const std::vector<std::string>& texts, const std::string& text)
{
    // The match is exact and linear; a notice worded any other way does not count.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST_F(SquadMemberRulesTest, MoveToPointAttacksOnlyALivingCharacterOfTheOtherSide)
{
    MakeSquad(2);
    Player& leader = *members[0];
    Player& mate = *members[1];
    struct Case {
        const char* what;
        int kind;
        int health;
        bool attacked;
        bool deadMessage;
    };
    // Only the living enemy is attacked; the dead enemy gets the notice and no attack, and the
    // villager gets neither.
    const Case cases[] = {
        {"an enemy", Character::EnemyKind, 100, true, false},
        {"a villager", Character::NeutralKind, 100, false, false},
        {"a dead enemy", Character::EnemyKind, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages are cleared first so a notice from an earlier case cannot satisfy this case's
        // check.
        Application::Instance()->ClearMessages();
        mate.target.Clear();
        mate.fireMode = FireAtWill;
        Character picked;
        picked.kind = c.kind;
        picked.health = c.health;
        picked.SetPosition(40.0f, 0.0f, 0.0f);
        // The fake level hands picked to the leader's action as the point's character, standing 40
        // units along x.
        squadLevel.moveTargetKind = 1;
        squadLevel.moveTargetCharacter = &picked;
        leader.HandleAction(27);
        // An attack counts only if the mate both switched to AttackOrderedTarget and took picked
        // as its target.
        EXPECT_EQ(mate.fireMode == AttackOrderedTarget && mate.target.target == &picked, c.attacked);
        EXPECT_EQ(NoticeShown(Notices(), "Sir! He is already dead, Sir!"), c.deadMessage);
        // picked is local to the iteration, so the target is cleared before it is destroyed.
        mate.target.Clear();
    }
}

TEST_F(SquadMemberRulesTest, TheSoldierHandedControlLeavesTheRouteTheComputerWalkedHim)
{
    MakeSquad(2);
    Player& mate = *members[1];
    GiveRoute(mate);
    // The mate starts on routePath; after the hand-over the follower must be on patrolPath
    // instead.
    mate.pathFollower.Start(mate.routePath);
    ASSERT_TRUE(members[0]->SwitchToSquadMember(1, roster.get(), false));
    EXPECT_EQ(current, &mate);
    EXPECT_EQ(mate.pathFollower.current, mate.patrolPath);
}

TEST_F(SquadMemberRulesTest, WithRoutesShownASoldierMarksEachWaypointOfItsRouteAUnitAbove)
{
    MakeSquad(2);
    Player& mate = *members[1];
    GiveRoute(mate);
    mate.pathFollower.Start(mate.patrolPath);
    // This first Draw, with routeDebug off, must add no markers.
    mate.Draw(device);
    EXPECT_TRUE(levelFake.routeMarkers.empty()) << "hidden unless the mission shows routes";
    levelFake.routeDebug = true;
    mate.Draw(device);
    ASSERT_EQ(levelFake.routeMarkers.size(), 2u);
    // Each marker sits at its waypoint's x and z with y raised from 0 to 1.
    EXPECT_EQ(levelFake.routeMarkers[0], Vector3(10, 1, 0));
    EXPECT_EQ(levelFake.routeMarkers[1], Vector3(10, 1, 50));
}

TEST_F(SquadMemberRulesTest, TheLevelOfDetailFollowsTheCameraDistanceWhileTheMissionUsesThem)
{
    MakeSquad(2);
    Player& mate = *members[1];
    // Without a second model level, lod 1 could never be chosen, so the test stops here.
    ASSERT_NE(mate.GetLevelModel(1), nullptr) << "the model has a second level";
    // The camera is 60 units along z: far enough for level 1 once the switch is on, while at 20
    // units level 0 comes back.
    levelFake.cameraAt = mate.position + Vector3(0.0f, 0.0f, 60.0f);
    mate.Update(0.02f);
    EXPECT_EQ(mate.lod, 0) << "the mission's switch is off";
    levelFake.levelOfDetail = true;
    mate.Update(0.02f);
    EXPECT_EQ(mate.lod, 1);
    mate.Draw(device);
    EXPECT_EQ(mate.lod, 1) << "drawing keeps the update's choice";
    levelFake.cameraAt = mate.position + Vector3(0.0f, 0.0f, 20.0f);
    mate.Update(0.02f);
    EXPECT_EQ(mate.lod, 0);
}

TEST_F(SquadMemberRulesTest, BehindTheKeyGateTheMouseTurnsNothing)
{
    MakeSquad(1);
    Player& leader = *members[0];
    squadLevel.pointerOffset = std::make_pair(40, 0);
    leader.Update(0.02f);
    // Pointer movement may turn the torso, the body or both, so the sum measures the whole turn.
    const float turned = leader.torsoYaw + leader.GetYaw();
    EXPECT_NE(turned, 0.0f);
    squadLevel.keyGated = true;
    leader.Update(0.02f);
    EXPECT_FLOAT_EQ(leader.torsoYaw + leader.GetYaw(), turned);
}

TEST_F(SquadMemberRulesTest, FarFromTheCameraAMemberKeepsTheHeightOfItsRoute)
{
    MakeSquad(2);
    Player& mate = *members[1];
    // Collision and gravity are off, and the mate is marked Stationary, before the route sets its
    // height.
    mate.collides = mate.gravity = false;
    mate.roles |= Character::Stationary;
    mate.AddPatrolWaypoint(RoutePoint(10, 10, 0));
    mate.AddPatrolWaypoint(RoutePoint(10, 30, 100));
    mate.pathFollower.Start(mate.patrolPath);
    mate.pathFollower.UpdateSegmentLength();
    // The segment from (10,10,0) to (10,30,100) rises 20 units. The expected height is 10 plus
    // that rise times the fraction along it, 25 over segmentLength, plus 3.
    mate.segmentProgress = 25.0f;
    levelFake.far = 50.0f;
    // The camera is 500 units behind on z while far is 50, so the mate is well beyond the far
    // distance.
    levelFake.cameraAt = Vector3(0.0f, 0.0f, -500.0f);
    levelFake.ground = 0.0f;
    const float along = 25.0f / mate.pathFollower.segmentLength;
    mate.Update(0.02f);
    EXPECT_NEAR(mate.position.y, 10.0f + 20.0f * along + 3.0f, 0.01f);
    // Near the camera it stands on the ground.
    levelFake.cameraAt = mate.position;
    mate.Update(0.02f);
    EXPECT_NEAR(mate.position.y, 0.0f, 0.01f);
}

TEST_F(SquadMemberRulesTest, AFollowerFightsATargetInClearSightHoweverFarItsLeaderHasGone)
{
    // The formation files are loaded before SetFormation looks one up by name.
    Formation::LoadDirectory("GameData/Formations");
    MakeSquad(2);
    Player& leader = *members[0];
    Player& mate = *members[1];
    NamedWeapons weapons(300.0f);
    TestItem rifle("Rifle", -1, CarriedItem::Weapon);
    ASSERT_TRUE(mate.PickUpItem(&rifle, true));
    mate.SelectItem(&rifle);
    leader.SetFormation("Ranger File.for");
    mate.JoinFormationOf(&leader);
    ASSERT_EQ(mate.GetFormationLeader(), &leader);
    // The leader is moved 200 units along x after the mate has joined, so the mate is far from its
    // leader.
    leader.SetPosition(200.0f, 0.0f, 0.0f);
    Character enemy;
    enemy.kind = Character::EnemyKind;
    enemy.SetPosition(10.0f, 0.0f, 40.0f);
    mate.order = OrderFollow;
    mate.SetTarget(&enemy, 20000.0f, true);
    mate.Update(0.02f);
    EXPECT_EQ(mate.state, StateStationaryAttack);
    // The rifle and enemy are locals, so the target, the item and the formation are all released
    // before they go out of scope.
    mate.target.Clear();
    mate.DropItem(&rifle, mate.position);
    mate.LeaveFormation();
}

TEST_F(SquadMemberRulesTest, AClientsTurningViewGoesOutSoonerTheLongerItsPing)
{
    MakeSquad(2);
    Player& leader = *members[0];
    SessionFake session;
    session.connected = true;
    levelFake.playShown = true;
    // Each call resets the clock, yaw and sent records, so the two pings are measured from the
    // same start.
    const auto sendsAfterTurnStopped = [&](int ping) {
        session.ping = ping;
        session.sent.clear();
        session.now = 10000;
        leader.SetYaw(0.0f);
        leader.torsoYaw = 0.0f;
        // Last sent turning at 1 rad/s; 100 ms on the view stands where that turn had it, and has
        // stopped turning.
        leader.RecordSentView(leader.pitch, 0.0f, 1.0f, 0.0f, session.now);
        session.now += 100;
        leader.SetYaw(0.1f);
        leader.Update(0.35f);
        // Either a standing or a moving record counts as the view having been sent.
        return !session.SentOf<protocol::PlayerStandingRecord>().empty() ||
               !session.SentOf<protocol::PlayerMovingRecord>().empty();
    };
    EXPECT_FALSE(sendsAfterTurnStopped(0)) << "what the others see is still right";
    // With a 500 ms ping the update sends, and with 0 it does not; the yaw is 0.1 in both cases.
    EXPECT_TRUE(sendsAfterTurnStopped(500)) << "by the time it arrives they would see it turned on";
}
