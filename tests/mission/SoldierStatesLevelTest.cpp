// The soldiers' states on the demo level: squad soldiers sent to one point stop short of it once
// others stand there, a gunman chasing a target out of his reach turns to it as he runs, and a
// burst goes on while its gunman steps back to change his posture.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/ai/AILevelView.h"
#include "characters/ai/WaypointGraph.h"
#include "characters/level/LevelScene.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/Player.h"
#include "mission/rules/Squad.h"
#include "mission/rules/SquadSetup.h"
#include "items/Item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class SoldierStatesLevelTest : public DemoLevelTest {
protected:
    // How squarely the character faces the point, flat: 1 straight at it, -1 away from it.
    static float Facing(const Character* character, const Vector3& point)
    {
        Vector3 ahead(character->rotation.m[6], 0.0f, character->rotation.m[8]);
        Vector3 towards(point.x - character->position.x, 0.0f, point.z - character->position.z);
        ahead.Normalize();
        towards.Normalize();
        return ahead.Dot(towards);
    }

    // A node a soldier standing on the ground there finds as his nearest.
    static bool OnTheGround(const WaypointGraphNode& node)
    {
        const float ground = RunningLevel::Scene().GroundHeight(node.centre + Vector3(0.0f, 50.0f, 0.0f));
        return node.centre.y < ground + 4.0f && node.centre.y > ground - 8.0f;
    }

    // Two nodes of the map's waypoint graph 60 to 120 units apart with a route of three or more
    // nodes between them; false when there are none.
    static bool NodesApart(const WaypointGraphNode*& from, const WaypointGraphNode*& to)
    {
        WaypointGraph* graph = RunningLevel::AI().Waypoints();
        if (!graph)
            return false;
        const WaypointGraphNode* nodes = graph->GetNodes();
        PtrList route;
        for (std::uint32_t i = 0; i < graph->GetNodeCount(); ++i)
            for (std::uint32_t j = 0; j < graph->GetNodeCount(); ++j) {
                const float apart = Distance2D(nodes[i].centre, nodes[j].centre.x, nodes[j].centre.z);
                if (nodes[i].radius <= 5.0f || nodes[j].radius <= 5.0f || apart < 60.0f || apart > 120.0f ||
                    !OnTheGround(nodes[i]) || !OnTheGround(nodes[j]))
                    continue;
                graph->FindRoute(&nodes[i], &nodes[j], route);
                const bool linked = route.GetCount() >= 3;
                route.RemoveAll();
                if (linked) {
                    from = &nodes[i];
                    to = &nodes[j];
                    return true;
                }
            }
        return false;
    }

    // The enemy alerted on the target, rated in clear sight, in the state given.
    static void Engage(Enemy* enemy, Character* target, int state)
    {
        enemy->alerted = true;
        enemy->firstSight = 0;
        enemy->SetTarget(target, 20000.0f, true);
        enemy->target.distanceSquared = enemy->position.DistanceSquared(target->position);
        enemy->SetState(state, Soldier::kNoLimit);
        // Blind and deaf for the test: the rating given stays.
        enemy->senseTimer = 1.0e6f;
    }
};

} // namespace

TEST_F(SoldierStatesLevelTest, SoldiersSentToOnePointStopShortOfItOnceOthersStandThere)
{
    MissionState* mission = Load(3);
    ASSERT_NE(mission->roster.localSquad, nullptr);
    SendSquadNorth(mission);
    // A second squad of four on the player's side, its leader and three to send.
    SquadSetup setup;
    for (int i = 0; i < SquadSetup::MemberCount; ++i)
        setup.members[i] = std::uint8_t(i);
    setup.team = mission->roster.localSquad->GetMember(0)->team;
    Squad* created = mission->squads.CreatePlayerSquad(false, setup, 1);
    ASSERT_NE(created, nullptr);
    SquadRoster& squad = *created;
    ASSERT_EQ(squad.GetMemberCount(), SquadSetup::MemberCount);
    Player* leader = squad.GetMember(0);
    // Nobody disturbs them.
    for (Enemy* enemy : Enemies(mission))
        enemy->roles |= Character::Inactive;
    // The point is a node of the waypoint graph; the others set out from another beside each other.
    const WaypointGraphNode* from = nullptr;
    const WaypointGraphNode* to = nullptr;
    ASSERT_TRUE(NodesApart(from, to));
    const Vector3 point = to->centre;
    Vector3 across = to->centre - from->centre;
    across = Vector3(across.z, 0.0f, -across.x);
    across.Normalize();
    std::vector<Player*> sent;
    for (int i = 1; i < squad.GetMemberCount(); ++i) {
        Player* member = squad.GetMember(i);
        const Vector3 at = from->centre + across * (5.0f * float(i - 2));
        member->SetPosition(at.x, from->centre.y + 4.0f, at.z);
        member->PlaceAt(at.x, from->centre.y + 4.0f, at.z);
        member->fireMode = HoldFire;
        sent.push_back(member);
    }
    leader->SetPosition(from->centre.x, from->centre.y + 4.0f, from->centre.z);
    leader->PlaceAt(from->centre.x, from->centre.y + 4.0f, from->centre.z);
    // Sent one after the other, a second and a half apart, so that they arrive in turn. Each stops
    // where it meets the end of its route or, once k others have arrived, within 10 x k units of
    // its last waypoint.
    std::vector<float> stoppedAt;
    std::vector<bool> arrived(sent.size(), false);
    for (int frame = 0; frame < 30 * 30 && stoppedAt.size() < sent.size(); ++frame) {
        if (frame % 45 == 0 && std::size_t(frame / 45) < sent.size()) {
            Player* member = sent[std::size_t(frame / 45)];
            ASSERT_TRUE(member->OrderMoveTo(point)) << "no route to the point";
            ASSERT_EQ(member->order, OrderMoveToPoint);
        }
        Step(mission);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (arrived[i] || sent[i]->order != OrderMoveFinished)
                continue;
            arrived[i] = true;
            const PtrListNode* last = sent[i]->routePath->GetTail();
            ASSERT_NE(last, nullptr);
            const Vector3 end = PathPosition(last);
            stoppedAt.push_back(std::hypot(sent[i]->position.x - end.x, sent[i]->position.z - end.z));
        }
    }
    // The first two at least (the last may find its way round the others long).
    ASSERT_GE(stoppedAt.size(), 2u) << "the first two did not arrive";
    for (std::size_t k = 0; k < stoppedAt.size(); ++k)
        EXPECT_LT(stoppedAt[k], 10.0f * float(k) + 2.0f) << "arrival " << k;
    EXPECT_GT(*std::max_element(stoppedAt.begin() + 1, stoppedAt.end()), 4.0f)
        << "the later ones walked onto the point as well";
}

TEST_F(SoldierStatesLevelTest, AGunmanChasingATargetOutOfReachTurnsToItAsHeRuns)
{
    const int states[] = {StateAttack, StateChargeAttack};
    for (int state : states) {
        SCOPED_TRACE(Soldier::StateName(state));
        MissionState* mission = Load(3);
        SendSquadNorth(mission);
        const WaypointGraphNode* from = nullptr;
        const WaypointGraphNode* to = nullptr;
        ASSERT_TRUE(NodesApart(from, to));
        Enemy* gunman = LoneEnemy(mission, from->centre.x, from->centre.z);
        ASSERT_NE(gunman, nullptr);
        gunman->roles &= ~Character::Stationary;
        // At one node, his back to the other.
        Vector3 away = from->centre - to->centre;
        gunman->SetPosition(from->centre.x, mission->GetGroundHeight(from->centre + Vector3(0.0f, 20.0f, 0.0f)),
                            from->centre.z);
        gunman->SetYaw(std::atan2(away.x, away.z));
        if (Facing(gunman, to->centre) > 0.0f)
            gunman->SetYaw(std::atan2(away.x, away.z) + 3.1415927f);
        // A knife: everything beyond arm's reach is out of it.
        CarriedItem* knife = gunman->FindItemByName("Knife");
        if (!knife) {
            knife = mission->CreateItem("Knife");
            ASSERT_NE(knife, nullptr);
            ASSERT_TRUE(gunman->PickUpItem(knife, true));
        }
        gunman->SelectItem(knife);
        // The target at the other node, behind him.
        Player* quarry = mission->roster.localSquad->GetMember(1);
        PlaceHoldingFire(mission, quarry, to->centre, 0.0f);
        ASSERT_LT(Facing(gunman, quarry->position), -0.9f);
        Engage(gunman, quarry, state);
        for (int frame = 0; frame < 45 && gunman->state == state; ++frame)
            Step(mission);
        EXPECT_EQ(gunman->state, state) << "route flag " << int(gunman->behaviourFlag) << " roles " << gunman->roles;
        EXPECT_GT(Facing(gunman, quarry->position), 0.9f);
        mission->UnloadLevel();
    }
}

TEST_F(SoldierStatesLevelTest, ABurstGoesOnWhileTheGunmanStepsBack)
{
    MissionState* mission = Load(3);
    SendSquadNorth(mission);
    Enemy* gunman = LoneEnemy(mission, -55.0f, -252.0f);
    ASSERT_NE(gunman, nullptr);
    ASSERT_TRUE(gunman->GetHeldItem() && gunman->GetHeldItem()->category == CarriedItem::Weapon);
    gunman->SetPosture(Character::Standing);
    Player* target = mission->roster.localSquad->GetMember(1);
    Vector3 ahead(gunman->rotation.m[6], 0.0f, gunman->rotation.m[8]);
    ahead.Normalize();
    PlaceHoldingFire(mission, target, gunman->position + ahead * 40.0f, 3.1415927f);
    Engage(gunman, target, StateBurstAttack);
    for (int frame = 0; frame < 5; ++frame)
        Step(mission);
    ASSERT_EQ(gunman->state, StateBurstAttack);
    ASSERT_GT(gunman->timerA, 0.3f) << "the burst is under way";

    // The step back of a posture change plays on the body (action 18), not the reload on the
    // hands.
    bool stepped = false;
    for (int frame = 0; frame < 3; ++frame) {
        gunman->StartAction(18, true);
        Step(mission);
        stepped = stepped || gunman->previousAction == 18;
        EXPECT_GT(gunman->timerA, 0.0f) << "the step cut the burst short, frame " << frame;
    }
    EXPECT_TRUE(stepped);
    EXPECT_EQ(gunman->state, StateBurstAttack);
}
