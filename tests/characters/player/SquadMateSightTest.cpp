// A computer-driven member on fire at will and a calm enemy: the member's keen sensor and scope
// must not let it pick off, unseen, a soldier who could not make the member out at that distance
// and whom no one of the squad has made out lately; once the enemy has noticed the squad, near
// enough to see each other, or seen by the squad, the member fights.
#include <cstring>

#include "characters/ai/Soldier.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/player/SquadSightings.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// A weapon named "Scoped" has a scope; every weapon reaches 300 units.
class ScopedWeapons : public NoLevel {
public:
    bool HasScope(CarriedItem& item) override { return std::strcmp(item.name, "Scoped") == 0; }
    float Range(CarriedItem&) override { return 300.0f; }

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

TEST_F(SniperSquadTest, AMemberFightsACalmEnemyOnlyWhereTheSquadHasMadeHimOut)
{
    Player& leader = Leader();
    Player& mate = Mate();

    // Who of the squad made the enemy out, and how long ago.
    enum Known { NoOne, LeaderNow, LeaderLongAgo, FallenLeader, MateNow };
    struct Case {
        float ahead;    // the enemy's distance straight in front of the member
        bool alerted;   // he has noticed the squad
        float sinceFoe; // seconds since he last had a foe in mind
        Known known;
        bool fights; // the member attacks him
    };
    // At 150 units the scope makes him out clearly (sight 32.4 over 12.5 %), while he would see
    // the member at 8.5 under 42.9 %: too far for him, so too far for a fight, unless he is in the
    // fight already (alerted, or calm again only because he dropped his target ten seconds ago),
    // or a living member of the squad made him out within the last ten seconds. At 20 units both
    // see.
    const Case cases[] = {
        {150.0f, false, Soldier::kWaryTime, NoOne, false},
        {150.0f, true, Soldier::kWaryTime, NoOne, true},
        {150.0f, false, 10.0f, NoOne, true},
        {20.0f, false, Soldier::kWaryTime, NoOne, true},
        {150.0f, false, Soldier::kWaryTime, LeaderNow, true},
        {150.0f, false, Soldier::kWaryTime, LeaderLongAgo, false},
        {150.0f, false, Soldier::kWaryTime, FallenLeader, false},
        {150.0f, false, Soldier::kWaryTime, MateNow, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " units ahead, alerted " << c.alerted << ", " << c.sinceFoe
                                        << " s since a foe, known " << int(c.known));
        Soldier enemy;
        PlaceEnemy(enemy, mate, c.ahead);
        enemy.alerted = c.alerted;
        enemy.sinceFoe = c.sinceFoe;
        everyone.push_back(&enemy);
        const auto id = std::uint16_t(enemy.GetID());
        leader.sightings.Clear();
        mate.sightings.Clear();
        if (c.known == LeaderNow || c.known == FallenLeader)
            leader.sightings.Note(id);
        if (c.known == LeaderLongAgo) {
            leader.sightings.Note(id);
            leader.sightings.Age(SquadSightings::kMemorySeconds + 1.0f);
        }
        if (c.known == MateNow)
            mate.sightings.Note(id);
        if (c.known == FallenLeader)
            leader.health = 0;

        mate.target.Clear();
        ExpectFights(enemy, c.fights);
        leader.health = 100;
        everyone.pop_back();
    }

    // An attack the player orders is his call: the member fires at the calm enemy far off.
    Soldier far;
    PlaceEnemy(far, mate, 150.0f);
    everyone.push_back(&far);
    leader.sightings.Clear();
    mate.sightings.Clear();
    mate.fireMode = AttackOrderedTarget;
    mate.SetTarget(&far, 0.0f, true);
    ExpectFights(far, true);
    everyone.pop_back();
}

// What the soldier the player drives makes out, his mates know of: the calm enemy far in front of
// the sniper is left alone until the leader comes near enough to make him out himself; the
// sniper then fights him from where she stands. Her own long sight alone never tells the squad.
TEST_F(SniperSquadTest, WhatThePlayersSoldierMakesOutHisMatesFight)
{
    Player& leader = Leader();
    Player& mate = Mate();
    SetSight(leader.sensor, 350.0f, 0.4f, 0.5f);
    leader.visibility = 37.0f;
    Soldier enemy;
    PlaceEnemy(enemy, mate, 150.0f);
    everyone.push_back(&enemy);
    const auto id = std::uint16_t(enemy.GetID());

    // The leader stays back beside the sniper, who makes the enemy out only through her scope.
    for (int frame = 0; frame < 20; ++frame) {
        leader.Update(0.05f);
        mate.Update(0.05f);
    }
    EXPECT_FALSE(leader.SquadMadeOut(&enemy));
    EXPECT_FALSE(mate.SquadMadeOut(&enemy));
    EXPECT_FALSE(mate.target.target == &enemy && mate.target.rating > 10000.0f);

    // The leader walks up to 20 units of him, facing him: now the squad has seen him.
    leader.SetPosition(enemy.position.x, enemy.position.y, enemy.position.z - 20.0f);
    leader.SetYaw(0.0f);
    for (int frame = 0; frame < 3; ++frame) {
        leader.GetHeadPosition(&leader.eyePosition);
        leader.Update(0.05f);
    }
    EXPECT_TRUE(leader.sightings.Recent(id));
    EXPECT_TRUE(mate.SquadMadeOut(&enemy));
    ExpectFights(enemy, true);
    everyone.pop_back();
}

// A member's list of sightings: fresh for ten seconds, a second note of the same enemy refreshes
// it, and a full list makes room by forgetting its oldest.
TEST(SquadSightingsTest, SightingsFadeAfterTenSecondsAndAFullListForgetsTheOldest)
{
    SquadSightings seen;
    seen.Note(7);
    seen.Age(6.0f);
    seen.Note(8);
    seen.Age(3.0f);
    EXPECT_TRUE(seen.Recent(7));
    seen.Note(7); // made out again
    seen.Age(2.0f);
    EXPECT_TRUE(seen.Recent(7));
    EXPECT_TRUE(seen.Recent(8));
    seen.Age(6.0f);
    EXPECT_TRUE(seen.Recent(7)) << "8 s since the second sighting";
    EXPECT_FALSE(seen.Recent(8)) << "11 s since the only sighting";
    EXPECT_FALSE(seen.Recent(9));

    seen.Note(SquadSightings::kNone);
    EXPECT_FALSE(seen.Recent(SquadSightings::kNone)) << "an object without an identifier is never noted";

    SquadSightings full;
    for (std::uint16_t enemy = 100; enemy < 100 + SquadSightings::kCapacity; ++enemy) {
        full.Note(enemy);
        full.Age(0.1f);
    }
    full.Note(500);
    EXPECT_TRUE(full.Recent(500));
    EXPECT_FALSE(full.Recent(100)) << "the oldest gave way";
    for (std::uint16_t enemy = 101; enemy < 100 + SquadSightings::kCapacity; ++enemy)
        EXPECT_TRUE(full.Recent(enemy)) << enemy;
}

// Whatever puts a foe in a soldier's mind keeps him out of calm for a while after it has gone: the
// alert (which dropping a target clears at once), a hostile target, an alarm to answer, his own
// fire or shots at him from one who has him in sight. A faint sighting that rates as no foe, or a
// shot-at mark from one who does not see him, leaves him calm.
TEST_F(PlayerTest, ASoldierWithAFoeInMindStaysWaryForAWhileAfterItHasGone)
{
    TestItem rifle("Rifle", -1, CarriedItem::Weapon);
    Soldier faint;
    struct Case {
        const char* what;
        void (*make)(Soldier&, CarriedItem&, GameObject&);
        bool wary;
    };
    const Case cases[] = {
        {"nothing", [](Soldier&, CarriedItem&, GameObject&) {}, false},
        {"alerted", [](Soldier& s, CarriedItem&, GameObject&) { s.alerted = true; }, true},
        {"a hostile target",
         [](Soldier& s, CarriedItem&, GameObject& foe) { s.SetTarget(&foe, 1000.0f, true); }, true},
        {"a faint target",
         [](Soldier& s, CarriedItem&, GameObject& foe) { s.SetTarget(&foe, 40.0f, false); }, false},
        {"an alarm to answer", [](Soldier& s, CarriedItem&, GameObject& foe) { s.alarmTarget = &foe; }, true},
        {"fired upon by one who has him in clear sight",
         [](Soldier& s, CarriedItem&, GameObject&) {
             s.shotAt = 1;
             s.underAttack = 1;
         },
         true},
        // A mate's rifle still cycling after the shot that felled her last target marks the next
        // one she picks, which she may not even see: no shot came his way.
        {"marked shot at by one who does not have him in sight",
         [](Soldier& s, CarriedItem&, GameObject&) { s.shotAt = 1; }, false},
        {"firing",
         [](Soldier& s, CarriedItem& weapon, GameObject&) {
             ASSERT_TRUE(s.PickUpItem(&weapon, true));
             s.SelectItem(&weapon);
             weapon.inUse = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Soldier soldier;
        soldier.kind = Character::EnemyKind;
        ASSERT_TRUE(soldier.IsCalm()) << "a soldier starts calm";
        c.make(soldier, rifle, faint);
        soldier.UpdateWariness(0.02f);
        EXPECT_EQ(!soldier.IsCalm(), c.wary);
        // The cause goes (a dropped target clears the alert too): wary still, until the time is up.
        soldier.alerted = false;
        soldier.shotAt = 0;
        soldier.underAttack = 0;
        soldier.alarmTarget = nullptr;
        soldier.target.Clear();
        rifle.inUse = false;
        soldier.UpdateWariness(0.02f);
        EXPECT_EQ(!soldier.IsCalm(), c.wary);
        soldier.UpdateWariness(Soldier::kWaryTime - 1.0f);
        EXPECT_EQ(!soldier.IsCalm(), c.wary);
        soldier.UpdateWariness(2.0f);
        EXPECT_TRUE(soldier.IsCalm());
        if (soldier.GetHeldItem() == &rifle)
            soldier.DropItem(&rifle, soldier.position);
    }
}
