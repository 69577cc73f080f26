// A computer-driven member on fire at will and a calm enemy: the member's keen sensor and scope
// must not let it pick off, unseen, a soldier who could not make the member out at that distance;
// once the enemy has noticed the squad, or near enough to see each other, the member fights.
#include <cstring>

#include "characters/ai/Soldier.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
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

} // namespace

TEST_F(PlayerTest, AMemberFightsACalmEnemyOnlyWhereThatEnemyCouldSeeIt)
{
    ScopedWeapons weapons;
    MakeSquad(2);
    Player& mate = *members[1];
    TestItem rifle("Scoped", -1, CarriedItem::Weapon);
    ASSERT_TRUE(mate.PickUpItem(&rifle, true));
    mate.SelectItem(&rifle);
    // The squad's sensor sees farther and more keenly than the enemy's; a member of a squad of two
    // is half as visible as a lone rifleman (by night).
    SetSight(mate.sensor, 400.0f, 0.5f, 0.3f);
    mate.visibility = 37.0f;
    mate.GetHeadPosition(&mate.eyePosition);

    struct Case {
        float ahead;      // the enemy's distance straight in front of the member
        bool alerted;     // he has noticed the squad
        float sinceFoe;   // seconds since he last had a foe in mind
        bool fights;      // the member attacks him
    };
    // At 150 units the scope makes him out clearly (sight 32.4 over 12.5 %), while he would see
    // the member at 8.5 under 42.9 %: too far for him, so too far for a fight, unless he is in the
    // fight already: alerted, or calm again only because he dropped his target (his alert goes
    // with it) ten seconds ago. At 20 units both see.
    const Case cases[] = {{150.0f, false, Soldier::kWaryTime, false},
                          {150.0f, true, Soldier::kWaryTime, true},
                          {150.0f, false, 10.0f, true},
                          {20.0f, false, Soldier::kWaryTime, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " units ahead, alerted " << c.alerted << ", " << c.sinceFoe
                                        << " s since a foe");
        Soldier enemy;
        enemy.kind = Character::EnemyKind;
        enemy.SetPosition(mate.position.x, mate.position.y, mate.position.z + c.ahead);
        enemy.GetHeadPosition(&enemy.eyePosition);
        enemy.visibility = 74.0f;
        enemy.alerted = c.alerted;
        enemy.sinceFoe = c.sinceFoe;
        SetSight(enemy.sensor, 350.0f, 0.4f, 0.5f);
        everyone.push_back(&enemy);

        mate.target.Clear();
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);
        EXPECT_EQ(mate.target.target == &enemy && mate.target.rating > 10000.0f, c.fights)
            << "rating " << mate.target.rating;
        EXPECT_EQ(mate.state == StateStationaryAttack, c.fights);

        if (mate.target.target == &enemy)
            mate.target.Clear();
        mate.state = StateIdle;
        everyone.pop_back();
    }

    // An attack the player orders is his call: the member fires at the calm enemy far off.
    Soldier far;
    far.kind = Character::EnemyKind;
    far.SetPosition(mate.position.x, mate.position.y, mate.position.z + 150.0f);
    far.GetHeadPosition(&far.eyePosition);
    far.visibility = 74.0f;
    SetSight(far.sensor, 350.0f, 0.4f, 0.5f);
    everyone.push_back(&far);
    mate.fireMode = AttackOrderedTarget;
    mate.SetTarget(&far, 0.0f, true);
    mate.sightTimer = 0.0f;
    mate.Update(0.02f);
    EXPECT_GT(mate.target.rating, 10000.0f);
    EXPECT_EQ(mate.state, StateStationaryAttack);
    mate.target.Clear();
    everyone.pop_back();
    mate.DropItem(&rifle, mate.position);
}

// Whatever puts a foe in a soldier's mind keeps him out of calm for a while after it has gone: the
// alert (which dropping a target clears at once), a hostile target, an alarm to answer, his own
// fire or shots at him. A faint sighting that rates as no foe leaves him calm.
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
        {"shot at", [](Soldier& s, CarriedItem&, GameObject&) { s.shotAt = 1; }, true},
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
