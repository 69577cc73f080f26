// What a neutral and a guard dog choose on scripted stimuli (a target set by hand, the sensor's
// sound accumulator filled before the frame), their damage rules and their warnings, with the
// shared generator seeded.
#include <vector>

#include "engine/core/RandomMT.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/body/CompanionFixture.h"

namespace {

// Fixture for decisions that depend on random choices.
class CompanionDecisionTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        // Seeds the shared generator after the base SetUp, so random-driven choices repeat on
        // every run.
        seedMT(7);
    }

    Neutral& Villager(const Vector3& at = Vector3())
    {
        Neutral& neutral = MakeNeutral(at);
        Give(neutral, "Binoculars", CarriedItem::PlainItem, true);
        return neutral;
    }

    // The vehicleType of this table is switched by the look test and put back to -1 afterwards.
    NamedWeapons weapons{7.0f};
};

} // namespace

TEST_F(CompanionDecisionTest, ANeutralNoticesCowersWarnsAndRaisesTheAlarmOnce)
{
    Character intruder;
    intruder.kind = Character::SquadKind;
    // 40 units away, which is inside the 150-unit alarm radius checked below.
    intruder.position = Vector3(0, 0, 40);
    struct Case {
        const char* name;
        int roles;
        float rating;
        bool hostile;
        float sound;
        bool alerted;      // after the frame
        int state;
        int eventsRaised;  // by the alarm
    };
    for (const Case& c : std::vector<Case>{
             {"quiet: nothing noticed", 0, 50, false, 0, false, StateIdle, 0},
             {"heard: notices and cowers", 0, 50, false, 40, true, StateCower, 0},
             {"hostile and heard: cowers, no alarm of its own", 0, 1000, true, 40, true, StateCower, 0},
             {"an alarmer raises the alarm", Character::Alarmer, 1000, true, 40, true, StateCower, 1},
             {"an alarmer that heard a friendly stays quiet", Character::Alarmer, 50, false, 40, true, StateCower, 0}}) {
        // Cleared for each case, so only this case's alarm is counted.
        levelFake.events.clear();
        Neutral& neutral = Villager();
        neutral.roles = c.roles;
        neutral.SetTarget(&intruder, c.rating, c.hostile);
        // Filled before the frame, so the frame's sensing hears the intruder without any real
        // sound.
        neutral.sensor.soundAccumulator = c.sound;
        neutral.Update(0.05f);
        EXPECT_EQ(neutral.alerted, c.alerted) << c.name;
        EXPECT_EQ(neutral.state, c.state) << c.name << ": " << Soldier::StateName(neutral.state);
        ASSERT_EQ(int(levelFake.events.size()), c.eventsRaised) << c.name;
        if (c.eventsRaised) {
            EXPECT_FLOAT_EQ(levelFake.events[0].radius, 150.0f);
            EXPECT_EQ(levelFake.events[0].source, &neutral);
            // At most once.
            neutral.sensor.soundAccumulator = 40.0f;
            neutral.Update(0.05f);
            EXPECT_EQ(levelFake.events.size(), 1u) << c.name;
        }
        // The alarm permission is spent whenever the neutral noticed a target rated over 100 or
        // marked hostile, whether or not it is an alarmer. For example, case 3 (rating 1000, not
        // an alarmer) expects 0, and case 5 (rating 50, friendly) expects 1.
        EXPECT_EQ(neutral.mayRaiseAlarm, c.alerted && (c.rating > 100 || c.hostile) ? 0 : 1) << c.name;
        neutral.LoseTarget();
        // Drops this case's characters, so the next case starts without them.
        everyone.clear();
    }
}

TEST_F(CompanionDecisionTest, ACowerHasNoLimitATimedOneEndsWhenTheSquadHasGoneAndTheNextNoticeWarnsTheOthers)
{
    Character intruder;
    intruder.kind = Character::SquadKind;
    intruder.position = Vector3(0, 0, 100);
    std::vector<Character*> squad = {&intruder};
    // Points at a local vector, so it is reset to nullptr before the test returns.
    levelFake.currentSquad = &squad;
    Neutral& neutral = Villager();
    // Placed at 30 and 70 units, one on each side of the 50-unit warning radius.
    Neutral& near = Villager(Vector3(30, 0, 0));
    Neutral& far = Villager(Vector3(70, 0, 0));
    neutral.SetTarget(&intruder, 1000.0f, true);
    neutral.sensor.soundAccumulator = 40.0f;
    neutral.Update(0.05f);
    ASSERT_EQ(neutral.state, StateCower);
    EXPECT_EQ(neutral.timeLeft, Soldier::kNoLimit) << "it cowers without a limit of its own";
    // 400 units is beyond the 150-unit range that keeps a timed cower going.
    intruder.position = Vector3(0, 0, 400);
    for (int frame = 0; frame < 3; ++frame)
        neutral.Update(0.05f);
    EXPECT_EQ(neutral.state, StateCower) << "even with the squad gone";

    // A cower with a time (the host's) renews for 180 s while the squad is within 150 units...
    intruder.position = Vector3(0, 0, 100);
    // Setting the time to 0 turns this into a timed cower. With the squad at 100 units it renews
    // to 180 s, and 180 minus one frame is still above 170.
    neutral.timeLeft = 0.0f;
    neutral.Update(0.05f);
    EXPECT_GT(neutral.timeLeft, 170.0f);
    EXPECT_EQ(neutral.state, StateCower);

    // ...and ends once it has gone.
    intruder.position = Vector3(0, 0, 400);
    neutral.timeLeft = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
        neutral.Update(0.05f);
    EXPECT_FALSE(neutral.alerted) << "it gets up and forgets the squad";
    EXPECT_EQ(neutral.target.target, nullptr);
    EXPECT_EQ(neutral.warn, 1);
    // Still quiet here, so the later check proves that the new notice is what warns it.
    EXPECT_FALSE(near.alerted);

    // Noticing again it warns the neutrals within 50 units.
    intruder.position = Vector3(0, 0, 40);
    neutral.SetTarget(&intruder, 50.0f, false);
    neutral.sensor.soundAccumulator = 40.0f;
    neutral.Update(0.05f);
    EXPECT_TRUE(neutral.alerted);
    EXPECT_EQ(neutral.warn, 0);
    EXPECT_TRUE(near.alerted);
    EXPECT_EQ(near.target.target, &intruder);
    EXPECT_FALSE(far.alerted);
    levelFake.currentSquad = nullptr;
}

// A neutral looks every fifth of a second, aboard a passenger vehicle once a second; each look
// takes in the mission's events, the one it raised itself too.
TEST_F(CompanionDecisionTest, ANeutralLooksOnceASecondAboardAPassengerVehicleAndSensesItsOwnEvent)
{
    Character lookout; // the squad, far behind it: near enough for it to look
    lookout.kind = Character::SquadKind;
    lookout.position = Vector3(0, 0, -2000);
    std::vector<Character*> squad = {&lookout};
    levelFake.currentSquad = &squad;
    struct Case {
        const char* name;
        int category; // of what it holds
        int type;     // of the vehicle
        float next;   // until the next look
    };
    for (const Case& c : std::vector<Case>{{"on foot", CarriedItem::PlainItem, -1, 0.2f},
                                           {"aboard a passenger vehicle", CarriedItem::Vehicle, 0, 1.0f},
                                           {"in a tank", CarriedItem::Vehicle, 1, 0.2f}}) {
        Neutral& neutral = MakeNeutral();
        // The held item's category decides whether the neutral is aboard something at all.
        Give(neutral, "Ride", c.category, true).health = 100;
        // Type 0 is the passenger vehicle and type 1 is the tank, as the case names say.
        weapons.vehicleType = c.type;
        neutral.Update(0.05f);
        // One frame sets the timer to the full interval: 0.2 on foot and in a tank, 1.0 aboard a
        // passenger vehicle.
        EXPECT_FLOAT_EQ(neutral.lookTimer, c.next) << c.name;
    }
    weapons.vehicleType = -1;

    Neutral& neutral = Villager();
    GameObject shout;
    shout.position = shout.eyePosition = Vector3(0, 0, 5);
    shout.noise = 100.0f;
    MissionEventView entry;
    entry.object = &shout;
    // The event's source is the neutral itself, and the check shows such an event is still sensed.
    entry.source = &neutral;
    entry.countdown = 3.0f;
    levelFake.eventList = {entry};
    neutral.Update(0.05f);
    EXPECT_GT(neutral.awareness, 0.0f) << "it heard its own shout";
    levelFake.eventList.clear();
    levelFake.currentSquad = nullptr;
}

TEST_F(CompanionDecisionTest, DamageFollowsDifficultyRealismAndToughnessAndProtection)
{
    struct Case {
        int difficulty;
        int realism;
        float toughness;
        bool protectedNeutrals;
        // Health lost from 100 by a 30-point hit. Against the base case of 27, turning realism off
        // or raising the difficulty to 2 gives 13, difficulty 0 gives 54, and toughness 5 or
        // protected neutrals give 0.
        int expected; // of 30
    };
    for (const Case& c : std::vector<Case>{{1, 1, 0.5f, false, 27},
                                           {1, 0, 0.5f, false, 13},
                                           {0, 1, 0.5f, false, 54},
                                           {2, 1, 0.5f, false, 13},
                                           {1, 1, 5.0f, false, 0},
                                           {1, 1, 0.5f, true, 0}}) {
        options->SetOption(Options::Difficulty, c.difficulty);
        options->SetOption(Options::DamageRealism, c.realism);
        levelFake.neutralsIgnoreDamage = c.protectedNeutrals;
        Neutral& neutral = Villager();
        neutral.toughness = c.toughness;
        neutral.TakeDamage(30, Vector3(), Vector3(), nullptr, -1, -1, false);
        EXPECT_EQ(100 - neutral.health, c.expected)
            << "difficulty " << c.difficulty << " realism " << c.realism << " toughness " << c.toughness
            << (c.protectedNeutrals ? " protected" : "");
    }
    // Reset so the protection does not carry into later tests.
    levelFake.neutralsIgnoreDamage = false;
}

TEST_F(CompanionDecisionTest, ADogChargesSearchesAndGivesUpByRatingAndAwareness)
{
    Character intruder;
    intruder.kind = Character::SquadKind;
    struct Case {
        const char* name;
        int roles;
        float rating;
        float sound;
        int startState;
        int startPhase;
        // When non-zero, a zero-in is asked for. Every case expects this request to be cleared to
        // 0 by the frame.
        std::uint8_t zeroIn;
        int expected;
    };
    // The phase that marks the move to the target as done.
    const int finished = Soldier::Finished;
    for (const Case& c : std::vector<Case>{
             {"in clear sight: charges", 0, 20000, 0, StateIdle, 0, 0, StateChargeAttack},
             {"a zero-in asked for first", 0, 20000, 0, StateIdle, 0, 1, StateZeroIn},
             {"heard: runs to the target", 0, 500, 40, StateIdle, 0, 0, StateMoveToTarget},
             {"there and nothing heard: looks around", 0, 500, 0, StateMoveToTarget, finished, 0, StateLookAround},
             {"lost it while charging: runs after it", 0, 500, 0, StateChargeAttack, 0, 0, StateMoveToTarget},
             {"chained, in reach: attacks where it stands", Character::Stationary, 20000, 0, StateIdle, 0, 0,
              StateStationaryAttack},
             {"chained, out of reach: looks around", Character::Stationary, 500, 0, StateIdle, 0, 0,
              StateLookAround}}) {
        Animal& dog = MakeDog();
        Give(dog, "Dog Bite", CarriedItem::Weapon, true);
        dog.roles = c.roles;
        dog.alerted = true;
        // Cleared so the frame starts from the state each case sets.
        dog.firstContact = 0;
        dog.savedBytes[1] = c.zeroIn;
        dog.SetState(c.startState, Soldier::kNoLimit);
        dog.phase = c.startPhase;
        // Close to the dog, so the rating alone separates clear sight (20000) from a target it has
        // only heard of (500).
        intruder.position = Vector3(0, 0, 5);
        dog.SetTarget(&intruder, c.rating, true);
        dog.sensor.soundAccumulator = c.sound;
        dog.Update(0.05f);
        EXPECT_EQ(dog.state, c.expected) << c.name << ": " << Soldier::StateName(dog.state);
        EXPECT_EQ(dog.savedBytes[1], 0) << c.name;
        dog.ClearTarget();
        // Drops this case's characters, so the next case starts without them.
        everyone.clear();
    }
}

TEST_F(CompanionDecisionTest, AHurtDogTurnsOnItsAttackerAndCallsTheEnemiesNear)
{
    Character attacker;
    attacker.kind = Character::SquadKind;
    // The attacker is 60 units away, and the enemies are at 40 and 80, so only one falls within
    // reach of the dog's call.
    attacker.position = Vector3(0, 0, 60);
    Animal& dog = MakeDog();
    Give(dog, "Dog Bite", CarriedItem::Weapon, true);
    Enemy& near = MakeEnemy(Vector3(40, 0, 0));
    Enemy& far = MakeEnemy(Vector3(80, 0, 0));
    TestItem& rifle = Give(attacker, "Rifle", CarriedItem::Weapon, true);
    // The weapon and attacker IDs let the damage be traced back to the attacker, who becomes the
    // dog's target.
    dog.TakeDamage(10, Vector3(), Vector3(), nullptr, rifle.GetID(), attacker.GetID(), false);
    EXPECT_TRUE(dog.alerted);
    EXPECT_EQ(dog.target.target, &attacker);
    // A hit gives the attacker the high rating of 1000, whatever it was before.
    EXPECT_FLOAT_EQ(dog.target.rating, 1000.0f);
    EXPECT_EQ(dog.state, StateLookAround);
    EXPECT_TRUE(near.alerted);
    EXPECT_FALSE(far.alerted);

    // Killed, it lies still and drops its target.
    dog.TakeDamage(500, Vector3(), Vector3(), nullptr, rifle.GetID(), attacker.GetID(), false);
    EXPECT_LE(dog.health, 0);
    dog.Update(0.05f);
    EXPECT_EQ(dog.target.target, nullptr);
}
