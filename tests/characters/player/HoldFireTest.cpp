// A computer-driven member told to hold fire pulls no trigger, whatever it sees and whatever it
// was doing when the order came: an enemy in clear sight in front of it is left alone, and a burst
// it had begun ends with the order. Only being fired upon frees it to fire again.
#include <cstring>

#include "characters/ai/Soldier.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// A weapon named "Automatic" fires while its trigger is held; every weapon reaches 300 units.
class HoldFireWeapons : public NoLevel {
public:
    bool IsAutomatic(CarriedItem& item) override { return std::strcmp(item.name, "Automatic") == 0; }
    float Range(CarriedItem&) override { return 300.0f; }

private:
    RunningLevel level{{.weapons = this}};
};

// A loaded weapon that counts the pulls of its trigger and the frames it is held down.
class CountingWeapon : public TestItem {
public:
    explicit CountingWeapon(const char* name) : TestItem(name, -1, CarriedItem::Weapon) { magazines = 5; }
    bool BeginUse(bool forced) override
    {
        ++pulls;
        return TestItem::BeginUse(forced);
    }
    int pulls = 0;
};

class HoldFireTest : public PlayerTest {
protected:

    // The mate armed, with an alerted enemy rifleman in clear sight 20 units in front of her.
    void Arm(Player& mate, CountingWeapon& weapon, Soldier& enemy)
    {
        ASSERT_TRUE(mate.PickUpItem(&weapon, true));
        mate.SelectItem(&weapon);
        mate.sensor.sightRange = 400.0f;
        mate.sensor.sightWeight = 0.5f;
        mate.sensor.viewConeCos = 0.3f;
        mate.GetHeadPosition(&mate.eyePosition);
        enemy.kind = Character::EnemyKind;
        enemy.SetPosition(mate.position.x, mate.position.y, mate.position.z + 20.0f);
        enemy.GetHeadPosition(&enemy.eyePosition);
        enemy.visibility = 74.0f;
        enemy.sensor.sightRange = 350.0f;
        enemy.sensor.sightWeight = 0.4f;
        enemy.sensor.viewConeCos = 0.5f;
        enemy.alerted = true;
        everyone.push_back(&enemy);
    }

    HoldFireWeapons weapons;
};

} // namespace

TEST_F(HoldFireTest, AMateOnHoldFirePullsNoTriggerFromTheOrderOn)
{
    struct Case {
        const char* weapon;
        float fightFirst; // seconds she fights at will before the order (her first shot within it)
    };
    const Case cases[] = {
        {"Automatic", 0.0f}, {"Automatic", 0.5f}, {"Automatic", 1.0f}, {"Rifle", 0.0f}, {"Rifle", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weapon << ", fighting " << c.fightFirst << " s first");
        CountingWeapon weapon(c.weapon);
        Soldier enemy;
        MakeSquad(2);
        Player& mate = *members[1];
        Arm(mate, weapon, enemy);
        mate.fireMode = c.fightFirst > 0.0f ? FireAtWill : HoldFire;
        for (float t = 0.0f; t < c.fightFirst; t += 0.02f)
            mate.Update(0.02f);
        if (c.fightFirst > 0.0f) {
            ASSERT_EQ(mate.state, StateStationaryAttack) << "she fights the enemy she sees";
            ASSERT_GT(weapon.pulls, 0);
            mate.fireMode = HoldFire; // the order
        }
        const int pulls = weapon.pulls;
        for (float t = 0.0f; t < 5.0f; t += 0.02f) {
            mate.Update(0.02f);
            if (std::strcmp(c.weapon, "Automatic") == 0)
                ASSERT_FALSE(weapon.IsInUse()) << "a burst ends with the order, at " << t << " s";
        }
        EXPECT_EQ(weapon.pulls, pulls) << "no trigger pulled on hold fire";
        EXPECT_NE(mate.state, StateStationaryAttack);
        EXPECT_EQ(mate.fireMode, HoldFire);
        mate.StopUsingHeldItem();
        mate.DropItem(&weapon, mate.position);
        ReleaseSquad();
    }
}
