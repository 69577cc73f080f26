// The enemy's rules one at a time: lives and posture on and off the network, the skill ramp and
// accuracy, damage scaling and the reaction to a hit, the attack choice on a seeded generator,
// the alarm and the first contact, what a dead enemy drops and how its fire burns out.
#include <cmath>
#include <string>
#include <vector>

#include "characters/enemy/EnemyAlarm.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/SessionFake.h"
#include "engine/core/RandomMT.h"
#include "engine/particle/qParticle.h"
#include "tests/characters/body/EnemyFixture.h"

namespace {

class EnemyRulesTest : public EnemyTest {};

// An alarm prop as the mission lists it: an object of type 5 with a position and health.
class TestAlarm : public GameObject {
public:
    // Only the type and the position are set; the alarm tests find the prop by its type and
    // measure distances from the position.
    explicit TestAlarm(const Vector3& at)
    {
        objectType = kAlarmObjectType;
        position = at;
    }
};

} // namespace

TEST_F(EnemyRulesTest, LivesAndPostureFollowTheNetworkRole)
{
    struct Case {
        const char* name;
        bool server, client;
        int lives;
        int sentPosture; // -1: nothing sent
        int posture;     // after asking for crouching
    };
    // Without a network the enemy gets 255 lives and crouches locally. The host takes 3 lives from
    // the settings and sends the posture. A client takes the same 3 lives but sends nothing and
    // stays Standing.
    for (const Case& c : std::vector<Case>{{"no network", false, false, 255, -1, Character::Crouching},
                                           {"host", true, true, 3, Character::Crouching, Character::Crouching},
                                           {"client", false, true, 3, -1, Character::Standing}}) {
        Enemy& enemy = MakeEnemy();
        SessionFake session;
        session.hosting = c.server;
        session.connected = c.client;
        session.settings.enemyLives = 3;
        // The fake session is set up before ResetLives, so the lives are read from this case's
        // role and settings.
        enemy.ResetLives();
        EXPECT_EQ(enemy.GetLives(), c.lives) << c.name;
        enemy.SetPosture(Character::Crouching);
        if (c.sentPosture == -1) {
            EXPECT_TRUE(session.posturesSent.empty()) << c.name;
        } else {
            ASSERT_EQ(session.posturesSent.size(), 1u) << c.name;
            // Each sent posture is paired with the enemy's identifier, so the receiver knows which
            // enemy it belongs to.
            EXPECT_EQ(session.posturesSent[0], std::make_pair(enemy.GetID(), c.sentPosture)) << c.name;
        }
        EXPECT_EQ(enemy.posture, c.posture) << c.name;
    }
}

TEST_F(EnemyRulesTest, WeaponSkillsRampOverThirtySecondsOfEngagementAndAccuracyFollowsTheDifficulty)
{
    Enemy& enemy = MakeEnemy();
    enemy.engagementTime = 45.0f;
    // An engagement time of 45 s is capped at 30 s. The ramp factor is 30 × 0.03333 = 0.9999, so
    // skill 2 rises from its base of 0.2 almost to its top of 0.70: 0.2 + 0.9999 × 0.5 ≈ 0.69995.
    EXPECT_FLOAT_EQ(enemy.GetSkill(2), 0.2f + 30.0f * 0.03333f * (0.70f - 0.2f));
    EXPECT_FLOAT_EQ(enemy.engagementTime, 30.0f) << "the cap is written back";
    // GetSkill records the value it returned in lastSkill.
    EXPECT_FLOAT_EQ(enemy.lastSkill, enemy.GetSkill(2));

    enemy.engagementTime = 0.0f;
    struct Case {
        int index;
        float expected;
    };
    // With no engagement, each skill is at its base value; indices 10 and -1, outside 0..9, give
    // 0.5.
    for (const Case& c : std::vector<Case>{{0, 0.40f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {4, 0.30f}, {5, 0.35f},
                                           {6, 0.5f}, {7, 0.25f}, {8, 0.40f}, {9, 0.40f}, {10, 0.5f}, {-1, 0.5f}}) {
        EXPECT_FLOAT_EQ(enemy.GetSkill(c.index), c.expected) << "skill " << c.index;
        EXPECT_FLOAT_EQ(enemy.lastSkill, c.expected) << "skill " << c.index;
    }
    enemy.engagementTime = 15.0f;
    // At 15 s the factor is 15 × 0.03333 = 0.49995, giving skill 3 about 0.2 + 0.5 × 0.6 = 0.5.
    // The small shortfall is why this check uses a tolerance.
    EXPECT_NEAR(enemy.GetSkill(3), 0.2f + 0.5f * (0.80f - 0.2f), 1e-3f);
    enemy.toughnessOverride = 0.9f;
    // A non-zero toughnessOverride is returned for skill 7 as it stands, with no ramp applied.
    EXPECT_FLOAT_EQ(enemy.GetSkill(7), 0.9f);

    // Difficulties 0, 1 and 2 give 0.5, 0.75 and 1.25; the out-of-range 5 gives 1.0.
    for (auto [difficulty, expected] : std::vector<std::pair<int, float>>{{0, 0.5f}, {1, 0.75f}, {2, 1.25f}, {5, 1.0f}}) {
        options->SetOption(Options::Difficulty, difficulty);
        EXPECT_FLOAT_EQ(enemy.GetAccuracyAdjustment(), expected) << "difficulty " << difficulty;
    }
}

TEST_F(EnemyRulesTest, DamageIsScaledByDifficultyRealismAndToughness)
{
    Enemy& enemy = MakeEnemy();
    struct Case {
        int difficulty, realism;
        float toughness;
        int expected;
    };
    // From a base of 40: difficulty 0 doubles the damage to 80, 1 leaves it, and 2 halves it;
    // realism 0 halves it again. Toughness 1 gives 32 and 2.5 gives 20, a factor that falls by 0.2
    // per unit. Toughness 9 would go negative and gives 0. Huge negative or infinite toughness
    // stops at 40000, and NaN gives 0.
    for (const Case& c : std::vector<Case>{{0, 1, 0.0f, 80}, {0, 0, 0.0f, 40}, {1, 1, 0.0f, 40}, {1, 0, 0.0f, 20},
                                           {2, 1, 0.0f, 20}, {2, 0, 0.0f, 10}, {1, 1, 1.0f, 32}, {1, 1, 2.5f, 20},
                                           {1, 1, 9.0f, 0}, {1, 1, -1e30f, 40000}, {1, 1, -HUGE_VALF, 40000},
                                           {1, 1, std::nanf(""), 0}}) {
        options->SetOption(Options::Difficulty, c.difficulty);
        options->SetOption(Options::DamageRealism, c.realism);
        enemy.toughnessOverride = c.toughness;
        EXPECT_EQ(enemy.ScaleDamage(40), c.expected)
            << "difficulty " << c.difficulty << " realism " << c.realism << " toughness " << c.toughness;
    }
    options->SetOption(Options::Difficulty, 1);
    options->SetOption(Options::DamageRealism, 1);
    enemy.toughnessOverride = 0.0f;
    // Difficulty 1, realism 1 and no toughness leave the 30 points whole, so health goes from 100
    // to 70.
    enemy.TakeDamage(30, enemy.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(enemy.health, 70);

    // With the mission's flag set, the second hit leaves health at 70.
    levelFake.ignoreDamage = true;
    enemy.TakeDamage(30, enemy.position, Vector3(0, 0, 1), nullptr, -1, -1, true);
    EXPECT_EQ(enemy.health, 70) << "the mission's flag makes enemies ignore damage";
}

TEST_F(EnemyRulesTest, AHitAlertsTheEnemyAndItsComradesWithin50UnitsUnlessAnExplosiveDidIt)
{
    Enemy& enemy = MakeEnemy(Vector3(0, 0, 0));
    Enemy& near = MakeEnemy(Vector3(40, 0, 0));
    Enemy& far = MakeEnemy(Vector3(60, 0, 0));
    Character attacker;
    attacker.kind = Character::SquadKind;
    attacker.position = Vector3(0, 0, 200);
    TestItem& grenade = Give(attacker, "Grenade", CarriedItem::Weapon, true);
    grenade.explosive = true;

    // The hit comes from a weapon marked explosive, so the enemy takes no target and stays calm.
    enemy.TakeDamage(10, enemy.position, Vector3(0, 0, 1), nullptr, grenade.GetID(), attacker.GetID(), true);
    EXPECT_FALSE(enemy.alerted) << "an explosive's victim does not take the thrower as its target";
    EXPECT_EQ(enemy.target.target, nullptr);

    TestItem& rifle = Give(attacker, "Rifle", CarriedItem::Weapon, true);
    enemy.TakeDamage(10, enemy.position, Vector3(0, 0, 1), nullptr, rifle.GetID(), attacker.GetID(), true);
    EXPECT_TRUE(enemy.alerted);
    EXPECT_EQ(enemy.target.target, &attacker);
    // Any other weapon's hit makes the attacker a hostile target rated 1000 and starts a 5-second
    // LookAround.
    EXPECT_FLOAT_EQ(enemy.target.rating, 1000.0f);
    EXPECT_EQ(enemy.target.hostile, 1);
    EXPECT_EQ(enemy.state, StateLookAround);
    EXPECT_FLOAT_EQ(enemy.timeLeft, 5.0f);
    // Comrades 40 units away are alerted to the same attacker; those 60 units away are not.
    EXPECT_TRUE(near.alerted);
    EXPECT_EQ(near.target.target, &attacker);
    EXPECT_FALSE(far.alerted);
    enemy.DropTarget();
    near.DropTarget();
}

TEST_F(EnemyRulesTest, TheAttackStateFollowsTheWeaponTheDistanceAndTheSeededDraw)
{
    NamedWeapons weapons(500.0f);
    Character victim;
    victim.position = Vector3(0, 0, 50);

    // Mirrors the draw m (0..99). SMG: close range bursts below 80 and otherwise attacks; far
    // range bursts below 50, attacks from 90, and fades in between. LMG uses 50 and 40 as its
    // burst limits. Every other weapon always attacks.
    const auto expected = [](const std::string& weapon, bool close, std::uint32_t m) {
        if (weapon == "SMG")
            return close ? (m < 80 ? StateBurstAttack : StateAttack)
                         : (m < 50 ? StateBurstAttack : m >= 90 ? StateAttack : StateFadeAttack);
        if (weapon == "LMG")
            return close ? (m < 50 ? StateBurstAttack : StateAttack)
                         : (m < 40 ? StateBurstAttack : m >= 90 ? StateAttack : StateFadeAttack);
        return StateAttack;
    };
    int seen[SoldierStateCount] = {};
    for (const char* weapon : {"SMG", "LMG", "Rifle"}) {
        Enemy& enemy = MakeEnemy();
        Give(enemy, weapon, CarriedItem::Weapon, true);
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            // Even seeds put the target at distance 50 (2500 squared) and odd seeds at 200 (40000
            // squared).
            const bool close = seed % 2 == 0;
            enemy.SetState(StateIdle, Soldier::kNoLimit);
            enemy.SetTarget(&victim, 20000.0f, true);
            enemy.target.distanceSquared = close ? 2500.0f : 40000.0f;
            // The generator is seeded, one draw is taken to predict the state, then it is
            // reseeded, so ChooseAttackState's first draw is the same m.
            seedMT(seed);
            const std::uint32_t m = randomMT() % 100;
            seedMT(seed);
            enemy.ChooseAttackState();
            const int want = expected(weapon, close, m);
            EXPECT_EQ(enemy.state, want) << weapon << " seed " << seed;
            ++seen[want];
            // A second call while in an attack state must keep that state, not draw again.
            enemy.ChooseAttackState();
            EXPECT_EQ(enemy.state, want) << "an attack state in progress is kept";
        }
        enemy.DropTarget();
    }
    // Across the 40 seeds both burst and fade must appear, so both branches of the table are
    // exercised.
    EXPECT_GT(seen[StateBurstAttack], 0);
    EXPECT_GT(seen[StateFadeAttack], 0);

    Enemy& charger = MakeEnemy();
    Give(charger, "SMG", CarriedItem::Weapon, true);
    charger.SetTarget(&victim, 20000.0f, true);
    // A charging enemy goes to ChargeAttack whatever the weapon and distance would choose.
    charger.charge = 1;
    charger.ChooseAttackState();
    EXPECT_EQ(charger.state, StateChargeAttack);
    charger.DropTarget();

    // A target riding in a vehicle that is not a tank is fought from where the enemy stands.
    Enemy& gunner = MakeEnemy();
    Give(gunner, "SMG", CarriedItem::Weapon, true);
    // The victim's moveMode 2 marks it as riding a vehicle, which leads to StationaryAttack.
    victim.moveMode = 2;
    gunner.SetTarget(&victim, 20000.0f, true);
    gunner.ChooseAttackState();
    EXPECT_EQ(gunner.state, StateStationaryAttack);
    gunner.DropTarget();
}

TEST_F(EnemyRulesTest, DroppingTheTargetCalmsTheEnemyAndOnlyASquadFarAwayRearmsFirstContact)
{
    Character squadMember;
    squadMember.kind = Character::SquadKind;
    squads = {{&squadMember}};
    Enemy& enemy = MakeEnemy();
    TestItem& pistol = Give(enemy, "Pistol", CarriedItem::Weapon, false);
    enemy.defaultPosture = Character::Crouching;
    // The squad member at 250 units does not rearm firstContact and firstSight; the one at 350
    // does.
    for (auto [distance, rearmed] : std::vector<std::pair<float, bool>>{{250.0f, false}, {350.0f, true}}) {
        squadMember.position = Vector3(distance, 0, 0);
        enemy.SetTarget(&squadMember, 20000.0f, true);
        enemy.alerted = true;
        // All three flags are cleared first, so their values after DropTarget show what it sets.
        enemy.firstContact = enemy.firstSight = enemy.mayAlertComrades = 0;
        enemy.DropTarget();
        EXPECT_FALSE(enemy.alerted);
        EXPECT_EQ(enemy.target.target, nullptr);
        EXPECT_EQ(squadMember.targetedByCount, 0);
        // The pistol was given without being held; DropTarget brings it out as the default item.
        EXPECT_EQ(enemy.GetHeldItem(), &pistol) << "the default item comes out";
        EXPECT_EQ(enemy.posture, Character::Crouching);
        EXPECT_EQ(enemy.mayAlertComrades, 1);
        EXPECT_EQ(enemy.firstContact, rearmed ? 1 : 0) << distance;
        EXPECT_EQ(enemy.firstSight, rearmed ? 1 : 0) << distance;
    }
}

TEST_F(EnemyRulesTest, AReinforcementCalledInByItsTriggerGoesForTheNearestSquadMemberAtAnyDistance)
{
    Character nearMember, farMember;
    nearMember.kind = farMember.kind = Character::SquadKind;
    nearMember.position = Vector3(0, 0, 900);
    farMember.position = Vector3(0, 0, -950);
    // The farther member is listed first, so choosing the first in the list would fail: 900 units
    // is nearer than 950.
    squads = {{&farMember, &nearMember}};
    Enemy& enemy = MakeEnemy();
    Give(enemy, "Rifle", CarriedItem::Weapon, true);
    enemy.roles = Character::Inactive | Character::Reinforcements;
    enemy.activationTrigger = 3;
    bool fired = false;
    // The enemy asks this callback about trigger 3; it reports fired only after the test sets the
    // flag.
    enemy.isTriggerFired = [&fired](int trigger) { return fired && trigger == 3; };
    enemy.Update(0.05f);
    EXPECT_EQ(enemy.target.target, nullptr) << "waiting for its trigger";
    fired = true;
    enemy.Update(0.05f);
    EXPECT_EQ(enemy.roles & Character::Inactive, 0);
    EXPECT_TRUE(enemy.alerted);
    EXPECT_EQ(enemy.target.target, &nearMember);
    EXPECT_EQ(enemy.state, StateMoveToTarget);
    enemy.DropTarget();

    Enemy& late = MakeEnemy();
    // Both members are beyond 1000 units; CallAsReinforcement still picks the nearer one.
    nearMember.position = Vector3(0, 0, 1100);
    farMember.position = Vector3(0, 0, -1200);
    late.CallAsReinforcement();
    EXPECT_EQ(late.target.target, &nearMember) << "the squad beyond 1000 units is still marched on";
    EXPECT_EQ(late.state, StateMoveToTarget);

    Enemy& alone = MakeEnemy();
    squads = {};
    alone.CallAsReinforcement();
    EXPECT_EQ(alone.target.target, nullptr) << "no squad member at all";
}

TEST_F(EnemyRulesTest, TheAlarmCallsTheEnemiesWithin250UnitsAndIsToldToTheOthers)
{
    TestAlarm alarm(Vector3(0, 0, 0));
    // The enemy at 240 units is inside the 250-unit call; the one at 260 is outside it.
    Enemy& near = MakeEnemy(Vector3(240, 0, 0));
    Enemy& far = MakeEnemy(Vector3(260, 0, 0));
    near.roles = far.roles = Character::AlarmResponder;

    SessionFake session;
    session.connected = true;
    std::vector<std::pair<std::int16_t, bool>>& sent = session.alarmsSent;
    // The host's alarm sounds at once and goes to its clients; a client's only goes to the host,
    // and sounds when the host's word comes back (as it does on every other machine).
    for (const bool hosting : {false, true}) {
        SCOPED_TRACE(hosting ? "host" : "client");
        session.hosting = hosting;
        near.alarmTarget = nullptr;
        near.roles = Character::AlarmResponder;
        sounded.clear();
        sent.clear();
        TriggerAlarm(&alarm, true);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, alarm.GetID());
        // The second field says whether the alarm was sent as the host: true for the host, false
        // for a client's request.
        EXPECT_EQ(sent[0].second, hosting);
        if (!hosting) {
            EXPECT_EQ(near.alarmTarget, nullptr) << "not before the host's word";
            EXPECT_EQ(near.roles, Character::AlarmResponder);
            EXPECT_TRUE(sounded.empty());
            sent.clear();
            // A false argument is the alarm arriving from the host; it sounds locally and is not
            // sent again.
            TriggerAlarm(&alarm, false); // the host's word
            EXPECT_TRUE(sent.empty());
        }
        EXPECT_EQ(near.alarmTarget, &alarm);
        EXPECT_EQ(near.roles & Character::AlarmResponder, 0);
        EXPECT_EQ(far.alarmTarget, nullptr);
        EXPECT_EQ(far.roles, Character::AlarmResponder);
        ASSERT_EQ(sounded.size(), 1u);
        EXPECT_EQ(sounded[0], &alarm);
    }
}

TEST_F(EnemyRulesTest, AtFirstContactAnAlarmerRunsToANearAlarmPullsItAndOtherwiseRaisesAnEvent)
{
    struct Case {
        const char* name;
        float alarmDistance;
        int roles;
        bool takesAlarm;
    };
    // A stationary alarmer takes an alarm 9 units away but not one 50 away; a mobile one takes an
    // alarm at 50 but not at 120. An enemy that is not an alarmer never takes one.
    for (const Case& c : std::vector<Case>{
             {"stationary at 9", 9.0f, Character::Alarmer | Character::Stationary, true},
             {"stationary at 50", 50.0f, Character::Alarmer | Character::Stationary, false},
             {"mobile at 50", 50.0f, Character::Alarmer, true},
             {"mobile at 120", 120.0f, Character::Alarmer, false},
             {"no alarmer at 9", 9.0f, 0, false}}) {
        Character intruder;
        intruder.kind = Character::SquadKind;
        intruder.position = Vector3(0, 0, 300);
        TestAlarm alarm(Vector3(c.alarmDistance, 0, 0));
        alarms = {&alarm};
        events.clear();
        sounded.clear();
        Enemy& enemy = MakeEnemy(Vector3(0, 0, 0));
        Give(enemy, "Rifle", CarriedItem::Weapon, true);
        enemy.roles = c.roles;
        enemy.alerted = true;
        enemy.SetTarget(&intruder, 500.0f, true);
        enemy.Update(0.05f);
        EXPECT_EQ(enemy.target.target == &alarm, c.takesAlarm) << c.name;
        EXPECT_EQ(enemy.firstContact, 0) << c.name;
        // Only an alarmer that does not take an alarm raises an event, with radius 150 and value
        // 0.5.
        const bool raises = (c.roles & Character::Alarmer) && !c.takesAlarm;
        EXPECT_EQ(events.size(), raises ? 1u : 0u) << c.name;
        if (raises) {
            EXPECT_EQ(events[0].source, &enemy);
            EXPECT_FLOAT_EQ(events[0].radius, 150.0f);
            EXPECT_FLOAT_EQ(events[0].value, 0.5f);
        }
        if (c.takesAlarm) {
            // The enemy reaches the alarm (the stationary one already stands there), uses it for
            // a second and sounds it.
            for (int frame = 0; frame < 400 && sounded.empty(); ++frame) {
                // While a mobile enemy moves to the alarm, it is placed 2 units short of it, so
                // the test does not depend on walking there.
                if (!(c.roles & Character::Stationary) && enemy.state == StateMoveToTarget)
                    enemy.SetPosition(alarm.position.x - 2.0f, enemy.position.y, alarm.position.z);
                enemy.Update(0.05f);
            }
            ASSERT_EQ(sounded.size(), 1u) << c.name;
            EXPECT_EQ(enemy.target.target, nullptr) << c.name << ": the target is dropped once the alarm sounds";
        }
        enemy.DropTarget();
        everyone.clear();
        alarms.clear();
    }
}

TEST_F(EnemyRulesTest, ADeadEnemyKeepsItsKnifeAndDropsTheRestThreeUnitsToItsRight)
{
    NamedWeapons weapons(0.0f, 1);
    Enemy& enemy = MakeEnemy(Vector3(10, 0, 20));
    // At yaw 0, the first row of the rotation is the enemy's right-hand direction used below.
    enemy.SetYaw(0.0f);
    TestItem& knife = Give(enemy, "Knife", CarriedItem::Weapon, false);
    TestItem& rifle = Give(enemy, "Rifle", CarriedItem::Weapon, true);
    // The rifle starts with 6 magazines; after the drop it has 1.
    rifle.magazines = 6;
    TestItem& medkit = Give(enemy, "Medkit", CarriedItem::PlainItem, false);
    enemy.health = 0;
    enemy.Update(0.05f);
    EXPECT_TRUE(enemy.OwnsItem(&knife));
    EXPECT_FALSE(enemy.OwnsItem(&rifle));
    EXPECT_FALSE(enemy.OwnsItem(&medkit));
    EXPECT_EQ(rifle.magazines, 1) << "a dropped weapon keeps its share of the ammunition";
    // Only the rifle and the medkit go loose; the knife stays with the body.
    ASSERT_EQ(loose.size(), 2u);
    const Vector3 right(enemy.rotation(0, 0), enemy.rotation(0, 1), enemy.rotation(0, 2));
    for (CarriedItem* item : loose) {
        const Vector3 offset = item->position - enemy.position;
        EXPECT_NEAR(offset.x, right.x * 3.0f, 0.5f) << item->name;
        EXPECT_NEAR(offset.z, right.z * 3.0f, 0.5f) << item->name;
    }
    // Over 200 frames (10 s), the death timer settles at -0.0001, the value a saved still body
    // carries.
    for (int frame = 0; frame < 200; ++frame)
        enemy.Update(0.05f);
    EXPECT_FLOAT_EQ(enemy.deathTimer, -0.0001f);
    // ResetHealth restores health to 100 and sets the death timer back to 0.
    enemy.ResetHealth();
    EXPECT_EQ(enemy.health, 100);
    EXPECT_FLOAT_EQ(enemy.deathTimer, 0.0f);
}

TEST_F(EnemyRulesTest, ABurningBodyStopsFeedingItsFireAndGoesOutOnceTheLastSmokeHasRisen)
{
    Enemy& enemy = MakeEnemy(Vector3(10, 0, 20));
    enemy.health = 0;
    // The loop waits until the death timer turns negative, meaning the body lies still and the
    // smoke effect exists.
    for (int frame = 0; frame < 200 && enemy.deathTimer >= 0.0f; ++frame)
        enemy.Update(0.05f);
    ASSERT_LT(enemy.deathTimer, 0.0f) << "the body lies still";
    ASSERT_NE(enemy.GetSmokeEffect(), nullptr);
    // SetOnFire(1.0f, 0) makes the body burn. After 10 frames (0.5 s) it is still burning; after
    // 12 more (1.1 s in all), burnTime has reached 0.
    enemy.SetOnFire(1.0f, 0);
    for (int frame = 0; frame < 10; ++frame)
        enemy.Update(0.05f);
    EXPECT_TRUE(enemy.IsBurning());
    EXPECT_GT(enemy.GetSmokeEffect()->GetLiveCount(), 0) << "the body's fire burns while it lies still";
    EXPECT_FALSE(enemy.GetSmokeEffect()->emissionPaused);

    for (int frame = 0; frame < 12; ++frame)
        enemy.Update(0.05f);
    EXPECT_FLOAT_EQ(enemy.burnTime, 0.0f);
    EXPECT_TRUE(enemy.GetFireEffect()->emissionPaused);
    EXPECT_TRUE(enemy.GetSmokeEffect()->emissionPaused);
    // Both emitters are paused, but live smoke particles keep IsBurning true.
    EXPECT_TRUE(enemy.IsBurning()) << "the smoke in the air rises on";
    EXPECT_TRUE(enemy.GetSmokeEffect()->active);
    EXPECT_GT(enemy.GetSmokeEffect()->GetLiveCount(), 0);

    int frames = 0;
    // The 2000-frame cap stops the loop if the smoke never clears.
    while (enemy.IsBurning() && frames < 2000) {
        enemy.Update(0.05f);
        ++frames;
        if (enemy.IsBurning())
            EXPECT_GT(enemy.GetSmokeEffect()->GetLiveCount(), 0) << "burns on only while smoke is left";
    }
    EXPECT_FALSE(enemy.IsBurning());
    // More than one frame must pass, which shows the fire goes out when the smoke has gone, not
    // when it stops being fed.
    EXPECT_GT(frames, 1) << "out when the smoke has gone, not at once";
    EXPECT_FALSE(enemy.GetFireEffect()->active);
    EXPECT_FALSE(enemy.GetSmokeEffect()->active);

    // Set on fire again, it burns afresh.
    enemy.SetOnFire(1.0f, 0);
    // Setting the body on fire again resumes smoke emission and makes the effect active again.
    enemy.Update(0.05f);
    EXPECT_FALSE(enemy.GetSmokeEffect()->emissionPaused);
    EXPECT_TRUE(enemy.GetSmokeEffect()->active);
}
