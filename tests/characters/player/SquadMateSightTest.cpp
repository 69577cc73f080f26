// A computer-driven member on fire at will fights the enemy its own sensor and scope make out,
// whether or not he has noticed the squad and whoever else saw him; one it cannot make out it
// leaves alone, and an ordered attack is fired wherever the target stands in range.
#include <cstring>

#include "characters/ai/Soldier.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "tests/characters/SessionFake.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// A weapon named "Scoped" has a scope; every weapon reaches 300 units.
class ScopedWeapons : public NoLevel {
public:
    bool HasScope(CarriedItem& item) override { return std::strcmp(item.name, "Scoped") == 0; }
    float Range(CarriedItem&) override { return 300.0f; }
    int VehicleType(CarriedItem&) override { return vehicleType; }

    int vehicleType = -1; // of every vehicle

private:
    RunningLevel level{{.weapons = this}};
};

void SetSight(AISensor& sensor, float range, float weight, float cone)
{
    sensor.sightRange = range;
    sensor.sightWeight = weight;
    sensor.viewConeCos = cone;
}

// An enemy soldier straight in front of the member, as the rifleman of the table below.
void PlaceEnemy(Soldier& enemy, const Player& mate, float ahead)
{
    enemy.kind = Character::EnemyKind;
    enemy.SetPosition(mate.position.x, mate.position.y, mate.position.z + ahead);
    enemy.GetHeadPosition(&enemy.eyePosition);
    enemy.visibility = 74.0f;
    SetSight(enemy.sensor, 350.0f, 0.4f, 0.5f);
}

// The mate armed with a scoped rifle and a keener sensor than the enemy's, half as visible as a
// lone rifleman (by night).
void ArmSniper(Player& mate, TestItem& rifle)
{
    ASSERT_TRUE(mate.PickUpItem(&rifle, true));
    mate.SelectItem(&rifle);
    SetSight(mate.sensor, 400.0f, 0.5f, 0.3f);
    mate.visibility = 37.0f;
    mate.GetHeadPosition(&mate.eyePosition);
}

// A squad of two: the leader the player drives and the sniper mate beside him.
class SniperSquadTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        MakeSquad(2);
        ArmSniper(Mate(), rifle);
    }

    void TearDown() override
    {
        Mate().DropItem(&rifle, Mate().position);
        PlayerTest::TearDown();
    }

    Player& Leader() { return *members[0]; }
    Player& Mate() { return *members[1]; }

    // The mate takes a fresh look round; whether she then attacks the enemy (rated to engage and
    // standing to fire) is as expected. Her target is dropped afterwards.
    void ExpectFights(Soldier& enemy, bool fights)
    {
        Player& mate = Mate();
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        EXPECT_EQ(mate.target.target == &enemy && mate.target.rating > 10000.0f, fights)
            << "rating " << mate.target.rating;
        EXPECT_EQ(mate.state == StateStationaryAttack, fights);
        mate.target.Clear();
        mate.state = StateIdle;
    }

    ScopedWeapons weapons;
    TestItem rifle{"Scoped", -1, CarriedItem::Weapon};
};

} // namespace

TEST_F(SniperSquadTest, AMemberFightsTheEnemyItsOwnSensorMakesOut)
{
    Player& mate = Mate();
    struct Case {
        float ahead;  // the enemy's distance straight in front of the member
        bool alerted; // he has noticed the squad
        bool fights;  // the member attacks him
    };
    // At 150 units the scope makes him out clearly (sight 32.4 over 12.5 %), though he would not
    // see the member that far; at 20 units both see; at 380 he is beyond the rifle's 300 units.
    const Case cases[] = {
        {150.0f, false, true},
        {150.0f, true, true},
        {20.0f, false, true},
        {380.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " units ahead, alerted " << c.alerted);
        Soldier enemy;
        PlaceEnemy(enemy, mate, c.ahead);
        enemy.alerted = c.alerted;
        everyone.push_back(&enemy);
        mate.target.Clear();
        ExpectFights(enemy, c.fights);
        everyone.pop_back();
    }

    // An attack the player orders is fired at the target as soon as it is in range.
    Soldier far;
    PlaceEnemy(far, mate, 150.0f);
    everyone.push_back(&far);
    mate.fireMode = AttackOrderedTarget;
    mate.SetTarget(&far, 0.0f, true);
    ExpectFights(far, true);
    everyone.pop_back();
}

// With nothing in hand a member takes no weapon out by himself: he neither fights the enemy
// right in front of him nor the one the player orders him onto, until a weapon is in his hand.
// (So the squad starts a level with its weapons drawn.)
TEST_F(SniperSquadTest, AMemberWithNothingInHandFightsNobodyUntilHeHoldsAWeapon)
{
    Player& mate = Mate();
    Soldier enemy;
    PlaceEnemy(enemy, mate, 20.0f);
    everyone.push_back(&enemy);
    struct Case {
        bool armed;   // the rifle is in his hand
        bool ordered; // the player ordered the attack
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "armed " << c.armed << ", ordered " << c.ordered);
        mate.SelectItem(c.armed ? &rifle : nullptr);
        mate.fireMode = c.ordered ? AttackOrderedTarget : FireAtWill;
        if (c.ordered)
            mate.SetTarget(&enemy, 10000.0f, true);
        ExpectFights(enemy, c.armed);
        EXPECT_EQ(mate.GetHeldItem(), c.armed ? &rifle : nullptr);
    }
    mate.fireMode = FireAtWill;
    everyone.pop_back();
}

// A soldier riding a tank is out of sight inside its hull, so the members pass him over; one on a
// passenger vehicle's seat, or on foot, is in the open.
TEST_F(SniperSquadTest, ATankHidesItsCrewButAPassengerVehicleDoesNot)
{
    TestItem vehicle("Jeep", -1, CarriedItem::Vehicle);
    Player rider(1, Player::kComputer, nullptr, nullptr, "GameData/Models/us01");
    struct Case {
        const char* name;
        int type; // of the vehicle he rides, -1 none
        bool hidden;
    };
    for (const Case& c : {Case{"on foot", -1, false}, Case{"riding a passenger vehicle", 0, false},
                          Case{"riding a tank", 1, true}}) {
        levelFake.vehicle = c.type < 0 ? nullptr : &vehicle;
        weapons.vehicleType = c.type;
        EXPECT_EQ(rider.IsHiddenInVehicle(), c.hidden) << c.name;
    }
    levelFake.vehicle = nullptr;
}

// The host decides whom a client's copies of the members fight: there the sensor keeps what it
// gathered from look to look, where the host and a game alone take it each look.
TEST_F(SniperSquadTest, OnlyTheHostOrAGameAloneTakesTheMembersStimuli)
{
    Player& mate = Mate();
    Soldier enemy;
    PlaceEnemy(enemy, mate, 150.0f);
    everyone.push_back(&enemy);
    for (const bool client : {false, true}) {
        SCOPED_TRACE(client ? "client" : "alone");
        SessionFake session;
        session.connected = client;
        mate.sensor.TakeStimulus();
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        const float gathered = mate.sensor.sightAccumulator + mate.sensor.soundAccumulator + mate.sensor.thirdAccumulator;
        if (client)
            EXPECT_GT(gathered, 30.0f);
        else
            EXPECT_EQ(gathered, 0.0f);
        mate.target.Clear();
    }
    everyone.pop_back();
}

// A member weighs a candidate on all his sensor holds, as every soldier does, not on that
// candidate's stimulus alone. On a client, whose copies keep what they gathered from look to
// look, an enemy made out only faintly is weighed once a loud one (gone since) has filled the
// member's ears; where each look's stimulus is taken, he is not.
TEST_F(SniperSquadTest, AFaintEnemyIsWeighedOnWhatTheSensorHolds)
{
    Player& mate = Mate();
    Soldier faint;
    PlaceEnemy(faint, mate, 250.0f);
    faint.visibility = 10.0f;
    Soldier loud;
    PlaceEnemy(loud, mate, -15.0f);
    loud.noise = 100.0f;
    struct Case {
        bool client;
        bool faintWeighed;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.client ? "client" : "alone");
        SessionFake session;
        session.connected = c.client;
        mate.sensor.TakeStimulus();
        // A look with only the faint one: alone he is not enough.
        everyone.push_back(&faint);
        mate.target.Clear();
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        EXPECT_EQ(mate.target.target, nullptr);
        everyone.pop_back();
        // The loud one is heard, and goes.
        everyone.push_back(&loud);
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        everyone.pop_back();
        // The faint one again.
        everyone.push_back(&faint);
        mate.target.Clear();
        mate.state = StateIdle;
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        EXPECT_EQ(mate.target.target == &faint, c.faintWeighed) << "rating " << mate.target.rating;
        everyone.pop_back();
        mate.target.Clear();
        mate.state = StateIdle;
    }
}
