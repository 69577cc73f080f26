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
        bool fights;      // the member attacks him
    };
    // At 150 units the scope makes him out clearly (sight 32.4 over 12.5 %), while he would see
    // the member at 8.5 under 42.9 %: too far for him, so too far for a fight. At 20 units both see.
    const Case cases[] = {{150.0f, false, false}, {150.0f, true, true}, {20.0f, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " units ahead, alerted " << c.alerted);
        Soldier enemy;
        enemy.kind = Character::EnemyKind;
        enemy.SetPosition(mate.position.x, mate.position.y, mate.position.z + c.ahead);
        enemy.GetHeadPosition(&enemy.eyePosition);
        enemy.visibility = 74.0f;
        enemy.alerted = c.alerted;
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
