// A computer-driven member whose weapon has nothing left to fire lets its target go (and an
// attack order with it) instead of standing to fire with an empty gun, and picks no new one.
#include "characters/ai/Soldier.h"
#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "tests/characters/player/PlayerFixture.h"

namespace {

// Every weapon reaches 300 units; whether it is empty is the test's to say.
class EmptyableWeapons : public NoLevel {
public:
    bool IsOutOfAmmunition(CarriedItem&) override { return empty; }
    float Range(CarriedItem&) override { return 300.0f; }

    bool empty = false;

private:
    RunningLevel level{{.weapons = this}};
};

class SquadMateEmptyWeaponTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        MakeSquad(2);
        ASSERT_TRUE(Mate().PickUpItem(&rifle, true));
        Mate().SelectItem(&rifle);
        Mate().sensor.sightRange = 400.0f;
        Mate().sensor.sightWeight = 0.5f;
        Mate().sensor.viewConeCos = 0.3f;
        Mate().GetHeadPosition(&Mate().eyePosition);
    }

    void TearDown() override
    {
        Mate().DropItem(&rifle, Mate().position);
        PlayerTest::TearDown();
    }

    Player& Mate() { return *members[1]; }

    EmptyableWeapons weapons;
    TestItem rifle{"Rifle", -1, CarriedItem::Weapon};
};

} // namespace

TEST_F(SquadMateEmptyWeaponTest, AnEmptyWeaponEndsTheTargetAndTheAttackOrder)
{
    struct Case {
        bool empty;
        FireMode mode;
        bool keeps;      // the enemy stays the member's target and she stands to fire
        FireMode after;  // the fire mode after the frame
    };
    const Case cases[] = {
        {false, FireAtWill, true, FireAtWill},
        {true, FireAtWill, false, FireAtWill},
        {false, AttackOrderedTarget, true, AttackOrderedTarget},
        {true, AttackOrderedTarget, false, FireAtWill},
        {true, HoldFire, false, HoldFire},
    };
    Player& mate = Mate();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "empty " << c.empty << ", fire mode " << int(c.mode));
        // An alerted enemy 20 units straight ahead: in sight and in range.
        Soldier enemy;
        enemy.kind = Character::EnemyKind;
        enemy.SetPosition(mate.position.x, mate.position.y, mate.position.z + 20.0f);
        enemy.GetHeadPosition(&enemy.eyePosition);
        enemy.visibility = 74.0f;
        enemy.alerted = true;
        everyone.push_back(&enemy);

        weapons.empty = c.empty;
        mate.fireMode = c.mode;
        mate.SetTarget(&enemy, 20000.0f, true);
        mate.sightTimer = 0.0f;
        mate.Update(0.02f);

        EXPECT_EQ(mate.target.target == &enemy, c.keeps) << "rating " << mate.target.rating;
        if (!c.keeps)
            EXPECT_EQ(mate.target.target, nullptr) << "no other target picked";
        EXPECT_EQ(mate.state == StateStationaryAttack, c.keeps && c.mode != HoldFire);
        EXPECT_EQ(mate.fireMode, c.after);

        mate.target.Clear();
        mate.SetState(StateIdle, Soldier::kNoLimit);
        everyone.pop_back();
    }
}
