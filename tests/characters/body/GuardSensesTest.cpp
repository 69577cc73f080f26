// Where an enemy's and a guard dog's eye looks when they sense the squad: at ease along the head
// bone (the idle and patrol animations sweep it), in a tank along the turret, otherwise along the
// body from 3 units behind the head; and a charging dog runs its route to the target, straight at
// the target only where the route ends.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "characters/ai/WaypointGraph.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/body/CompanionFixture.h"
#include "tools/demodata/writers/AIDataWriter.h"

namespace {

// "Tank" is a tank whose turret looks half right of the hull; "Dog Bite" reaches 7 units.
class TurretWeapons : public NamedWeapons {
public:
    TurretWeapons() : NamedWeapons(7.0f) {}
    int VehicleType(CarriedItem& item) override { return std::strcmp(item.name, "Tank") == 0 ? 1 : -1; }
    bool VehicleTurretOrientation(CarriedItem& item, Matrix3& out) override
    {
        if (std::strcmp(item.name, "Tank") != 0)
            return false;
        out = turret;
        return true;
    }
    Matrix3 turret = Matrix3().FromAxisAngle(0.7853982f, Vector3(0.0f, 1.0f, 0.0f));
};

Vector3 ForwardRow(const Matrix3& m) { return Vector3(m(2, 0), m(2, 1), m(2, 2)); }

class GuardSensesTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        // A soldier of the squad far ahead, so that the guards sense every update.
        soldier.kind = Character::SquadKind;
        soldier.SetPosition(0.0f, 0.0f, 400.0f);
        squads = {{&soldier}};
    }

    // One sensing pass in the state: the guard's head is turned a quarter right of its body.
    void SenseIn(Soldier& guard, int state, float& senseTimer)
    {
        guard.SetModelOrientation(Matrix3().FromAxisAngle(1.5707964f, Vector3(0.0f, 1.0f, 0.0f)));
        guard.Update(0.02f);
        guard.state = state;
        senseTimer = 0.0f;
        guard.Update(0.02f);
    }

    TurretWeapons weapons;
    Character soldier;
};

} // namespace

TEST_F(GuardSensesTest, AtEaseTheEyeFollowsTheHeadInAFightTheBodyFromBehind)
{
    struct Guard {
        const char* what;
        std::function<Soldier&(float*&)> make;
    };
    const Guard guards[] = {
        {"enemy",
         [this](float*& timer) -> Soldier& {
             Enemy& enemy = MakeEnemy();
             timer = &enemy.senseTimer;
             return enemy;
         }},
        {"dog",
         [this](float*& timer) -> Soldier& {
             Animal& dog = MakeDog();
             timer = &dog.senseTimer;
             return dog;
         }},
    };
    const int atEase[] = {StateIdle, StateLookAround, StatePatrol, StateResumePatrol};
    const int fighting[] = {StateChargeAttack, StateMoveToTarget, StateAttack};
    for (const Guard& g : guards) {
        for (int state : atEase) {
            SCOPED_TRACE(testing::Message() << g.what << " in state " << Soldier::StateName(state));
            float* timer = nullptr;
            Soldier& guard = g.make(timer);
            SenseIn(guard, state, *timer);
            Matrix3 head;
            ASSERT_TRUE(guard.GetHeadOrientation(head));
            Vector3 headForward = ForwardRow(head);
            headForward.Normalize();
            const Vector3 seen = ForwardRow(guard.sensor.orientation);
            EXPECT_NEAR(seen.Length(), 1.0f, 1e-4f);
            EXPECT_GT(seen.Dot(headForward), 0.95f);
            EXPECT_LT(std::fabs(seen.Dot(ForwardRow(guard.rotation))), 0.3f) << "not along the body";
            Vector3 eye;
            guard.GetHeadPosition(&eye);
            EXPECT_LT((guard.sensor.eyePosition - (eye + Vector3(0.0f, 1.0f, 0.0f))).Length(), 0.5f)
                << "the eye stays at the head";
        }
        for (int state : fighting) {
            SCOPED_TRACE(testing::Message() << g.what << " in state " << Soldier::StateName(state));
            float* timer = nullptr;
            Soldier& guard = g.make(timer);
            SenseIn(guard, state, *timer);
            EXPECT_EQ(guard.sensor.orientation, guard.rotation);
            Vector3 eye;
            guard.GetHeadPosition(&eye);
            const Vector3 expected = eye + Vector3(0.0f, 1.0f, 0.0f) - ForwardRow(guard.rotation) * 3.0f;
            EXPECT_LT((guard.sensor.eyePosition - expected).Length(), 0.5f) << "3 units behind the head";
        }
    }

    // In a tank the crew looks where the turret points, from the head, whatever the state.
    Enemy& crew = MakeEnemy();
    Give(crew, "Tank", CarriedItem::Vehicle, true);
    for (int state : {StateIdle, StateVehicleAttack}) {
        SCOPED_TRACE(Soldier::StateName(state));
        SenseIn(crew, state, crew.senseTimer);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(crew.sensor.orientation.m[i], weapons.turret.m[i], 1e-5f) << i;
        Vector3 eye;
        crew.GetHeadPosition(&eye);
        EXPECT_LT((crew.sensor.eyePosition - (eye + Vector3(0.0f, 1.0f, 0.0f))).Length(), 0.5f);
    }
}

TEST_F(GuardSensesTest, AChargingDogRunsItsRouteAndGoesStraightAtTheTargetOnlyWhereItEnds)
{
    // The target 30 units straight ahead; the only way there bends out 40 units to the right.
    std::vector<WaypointFileNode> nodes(3);
    const float at[3][2] = {{0, 0}, {40, 15}, {0, 30}};
    const int firsts[3] = {0, 1, 3};
    const int totals[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        nodes[std::size_t(i)].centre[0] = at[i][0];
        nodes[std::size_t(i)].centre[2] = at[i][1];
        nodes[std::size_t(i)].radius = 8;
        nodes[std::size_t(i)].firstLink = firsts[i];
        nodes[std::size_t(i)].linkTotal = std::uint8_t(totals[i]);
    }
    WriteFile("bend.wps", WriteWaypointFile(nodes, {1, 0, 2, 1}));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("bend.wps"));
    levelFake.graph = &graph;

    Animal& dog = MakeDog();
    Give(dog, "Dog Bite", CarriedItem::Weapon, true);
    Character& runner = soldier;
    runner.SetPosition(0.0f, 0.0f, 30.0f);
    dog.SetTarget(&runner, 20000.0f, true);
    dog.SetState(StateChargeAttack, Soldier::kNoLimit);
    dog.UpdateAI(0.05f);
    ASSERT_TRUE(dog.IsFollowingRoute());
    ASSERT_EQ(dog.routePath->GetCount(), 3);
    EXPECT_EQ(dog.currentAction, 3) << "it runs";
    const float alongTheRoute = dog.turnAngle;
    EXPECT_GT(std::fabs(alongTheRoute), 0.05f) << "it turns off towards the bend, not at the target ahead";

    // At the route's end it runs straight at the target.
    dog.pathFollower.endFlag = 1;
    dog.UpdateAI(0.05f);
    EXPECT_LT(std::fabs(dog.turnAngle), 0.01f);
    levelFake.graph = nullptr;
}

// A guard at the wheel of a car looks about once a second: as it sits in and again a second
// later, not between. A dog at the wheel looks as an enemy does.
TEST_F(GuardSensesTest, AGuardAtTheWheelOfACarLooksAboutOnceASecond)
{
    struct Guard {
        const char* what;
        std::function<Soldier&()> make;
    };
    const Guard guards[] = {{"enemy", [this]() -> Soldier& { return MakeEnemy(); }},
                            {"dog", [this]() -> Soldier& { return MakeDog(); }}};
    const Vector3 nowhere(-1000.0f, -1000.0f, -1000.0f);
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.what);
        Soldier& guard = g.make();
        Give(guard, "Jeep", CarriedItem::Vehicle, true).health = 100;
        struct Step {
            float elapsed;
            bool looks;
        };
        const Step steps[] = {{0.02f, true}, {0.5f, false}, {0.4f, false}, {0.2f, true}, {0.3f, false}};
        float clock = 0.0f;
        for (const Step& s : steps) {
            clock += s.elapsed;
            guard.sensor.eyePosition = nowhere;
            guard.Update(s.elapsed);
            EXPECT_EQ(guard.sensor.eyePosition != nowhere, s.looks) << "at " << clock << " s";
        }
    }
}

// With the AI's debug output on, a guard's frame shows its line in that frame's text, and leaves
// nothing over to show at the head of the next frame's.
TEST_F(GuardSensesTest, AGuardsDebugLineShowsInItsOwnFrame)
{
    struct Guard {
        const char* what;
        std::function<Soldier&()> make;
    };
    const Guard guards[] = {{"enemy", [this]() -> Soldier& { return MakeEnemy(); }},
                            {"dog", [this]() -> Soldier& { return MakeDog(); }}};
    for (const Guard& g : guards) {
        SCOPED_TRACE(g.what);
        Soldier& guard = g.make();
        guard.debugOutput = true;
        guard.Update(0.02f);
        guard.Update(0.02f);
        EXPECT_EQ(std::string(guard.debugText), "") << "left over for the next frame";
    }
}
