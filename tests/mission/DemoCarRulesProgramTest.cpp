// The demo car's rules met through the real program: once the mission has its result the car
// stands still under its driver's held throttle; the use key on a squad mate at the car's wheel
// boards the leader when the car is his team's and stands, and not otherwise; a shot at the
// driven car strikes sparks off its body.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "items/projectiles/Bullet.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"

#include <cmath>
#include <string>

namespace {

class DemoCarRulesProgramTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        car = NamedVehicle("Demo Car");
        ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
        vehicles = play.mission->level.vehicles.get();
    }

    // The leader put down beside the car's flank, looking at its cabin.
    void StandBesideCar(float gap)
    {
        const Matrix3& turn = car->body->rotation;
        Vector3 side(turn(0, 0), 0.0f, turn(0, 2));
        side.Normalize();
        const Vector3 at = car->body->position + side * (3.1f + gap);
        World* world = play.mission->level.world;
        play.Leader()->SetPosition(at.x, world->GetFloorHeight(at + Vector3(0.0f, 30.0f, 0.0f), nullptr), at.z);
        play.Turn(2);
        play.LookAt(car->body->position + Vector3(0.0f, 1.5f, 0.0f), 60);
    }

    PassengerVehicleItem* car = nullptr;
    MissionVehicles* vehicles = nullptr;
};

} // namespace

TEST_F(DemoCarRulesProgramTest, TheCarStandsStillUnderHeldThrottleOnceTheMissionHasItsResult)
{
    Player* leader = play.Leader();
    ASSERT_TRUE(vehicles->Enter(*car, *leader));
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(45);
    ASSERT_GT(car->GetSpeed(), PassengerVehicleItem::kExitSpeed) << "the car did not drive off";
    play.mission->SetMissionResult(1);
    play.Turn();
    const Vector3 stopped = car->body->position;
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, false);
    EXPECT_LT(car->body->position.DistanceSquared(stopped), 1e-6f) << "the car drove on after the end";
}

TEST_F(DemoCarRulesProgramTest, TheUseKeyOnAMateAtTheWheelBoardsTheLeaderOnlyInHisTeamsStandingCar)
{
    Player* leader = play.Leader();
    Player* mate = play.mission->squads.GetSquadMember(1);
    ASSERT_NE(mate, nullptr);
    ASSERT_TRUE(vehicles->Enter(*car, *mate)) << "the mate did not take the wheel";
    play.Turn(30);

    // Rolling, the car takes nobody.
    car->SetControlBits(kControlForward);
    for (int i = 0; i < 120 && !(car->GetSpeed() > 2.0f * PassengerVehicleItem::kExitSpeed); ++i)
        play.Turn();
    ASSERT_GT(car->GetSpeed(), 2.0f * PassengerVehicleItem::kExitSpeed);
    EXPECT_FALSE(vehicles->Enter(*car, *leader)) << "he got into a moving car";
    car->SetControlBits(0);
    for (int i = 0; i < 300 && !(car->GetSpeed() < 0.5f); ++i)
        play.Turn();

    const std::uint8_t team = mate->team;
    struct Case {
        const char* name;
        std::uint8_t mateTeam;
        bool boards;
    };
    const Case cases[] = {{"the mate of another team", std::uint8_t(team + 1), false}, {"the mate of his team", team, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mate->team = c.mateTeam;
        StandBesideCar(3.0f);
        play.Tap(SDL_SCANCODE_E, 5);
        EXPECT_EQ(car->IsAboard(leader), c.boards);
        EXPECT_EQ(car->owner, mate);
    }
}

TEST_F(DemoCarRulesProgramTest, AShotAtTheDrivenCarStrikesSparksOffItsBodyAndTakesArmour)
{
    ASSERT_TRUE(vehicles->Enter(*car, *play.Leader()));
    play.Turn(5);
    const Matrix3& turn = car->body->rotation;
    const Vector3 ahead(turn(2, 0), turn(2, 1), turn(2, 2));
    const Vector3 side(turn(0, 0), turn(0, 1), turn(0, 2));
    // At the bonnet, well before the driver's seat, from beside the car and above it.
    const Vector3 bonnet = car->body->position + ahead * 5.0f + Vector3(0.0f, 0.5f, 0.0f);
    const Vector3 from = bonnet + side * 20.0f + Vector3(0.0f, 4.0f, 0.0f);
    Vector3 direction = bonnet - from;
    direction.Normalize();
    const int effects = play.mission->level.particleEffects.Count();
    const float armour = car->GetArmor();
    Bullet shot(from, direction, 100.0f, nullptr, 20.0f, 20.0f, false);
    EXPECT_LT(car->GetArmor(), armour) << "the shot missed the car";
    EXPECT_GT(play.mission->level.particleEffects.Count(), effects) << "no sparks off the body";
}
