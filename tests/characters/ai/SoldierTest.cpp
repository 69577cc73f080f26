// The soldier: its state changes, behaviours on scripted stimuli with a seeded generator,
// targeting and ratings, stimuli, and its saved block.
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "characters/level/NoLevel.h"
#include "characters/level/RunningLevel.h"
#include "characters/ai/Soldier.h"
#include "engine/core/RandomMT.h"
#include "engine/core/q3DError.h"
#include "media/Sound3D.h"
#include "tests/characters/LevelFake.h"
#include "tests/characters/ai/AIFixture.h"
#include "tools/demodata/writers/AIDataWriter.h"

namespace {

// A weapon as the soldier sees it: a carried item of the weapon category whose kind tests and
// range come through the weapon hooks.
class TestWeapon : public CarriedItem {
public:
    // The type name is copied at most kNameSize - 1 characters, so a longer name is cut short;
    // setting the category to Weapon together with IsWeapon is what lets the soldier treat the
    // item as a weapon.
    TestWeapon(const char* typeName, bool automaticFire) : automatic(automaticFire)
    {
        std::strncpy(name, typeName, kNameSize - 1);
        category = Weapon;
    }
    bool IsWeapon() override { return true; }
    // Each trigger pull is counted before the base class handles it, so a test can compare pulls
    // before and after a run of frames to prove that no new shot was started.
    bool BeginUse(bool forced) override
    {
        ++pulls;
        return CarriedItem::BeginUse(forced);
    }
    // Read by TestWeaponQueries::IsAutomatic; range is read by Range, and its default of 100 means
    // a squared distance above 10000 is out of reach.
    bool automatic;
    int pulls = 0;
    float range = 100.0f;
};

class SoldierTest : public AIFixture {
protected:
    // The level fake gets the everyone list here, so the tests that fill that list later
    // (AlertNearby) are seen by the level.
    void SetUp() override
    {
        AIFixture::SetUp();
        levelFake.characters = &everyone;
    }

    // Picking the weapon up and then selecting it makes it the held item that UseHeldItem and the
    // attack states fire. A failed ASSERT_TRUE here ends only this helper, not the calling test.
    void Arm(Soldier& soldier, TestWeapon& weapon)
    {
        ASSERT_TRUE(soldier.PickUpItem(&weapon, true));
        soldier.SelectItem(&weapon);
    }

    // Each test that arms a soldier calls this at its end, after returning the soldier to idle, so
    // the weapon is no longer carried when the test's locals are destroyed.
    void Disarm(Soldier& soldier, TestWeapon& weapon) { soldier.DropItem(&weapon, soldier.position); }

    // The test weapons answer for themselves.
    struct TestWeaponQueries : NoLevel {
        bool IsAutomatic(CarriedItem& item) override { return static_cast<TestWeapon&>(item).automatic; }
        float Range(CarriedItem& item) override { return static_cast<TestWeapon&>(item).range; }
    } weapons;
    // The level holds a pointer to weapons, which is declared first and so is constructed before
    // the level and destroyed after it.
    RunningLevel level{{.weapons = &weapons}};
    LevelFake levelFake;
    std::vector<Character*> everyone;
};

// Only sight and distancePercent are set; every other stimulus field keeps its default value.
Stimulus Seen(float sight, float percent)
{
    Stimulus s;
    s.sight = sight;
    s.distancePercent = percent;
    return s;
}

} // namespace

TEST_F(SoldierTest, SettingTheSameStateKeepsItsPhaseAndTimeAndLeavingReleasesAnAutomaticTrigger)
{
    Soldier soldier;
    TestWeapon rifle("Rifle", true);
    Arm(soldier, rifle);
    EXPECT_EQ(soldier.state, StateIdle);
    soldier.SetState(StateLookAround, 5.0f);
    soldier.phase = Soldier::Running;
    soldier.timeLeft = 2.0f;
    // Setting the state the soldier is already in changes nothing: the phase and time set by hand
    // on the lines above survive.
    soldier.SetState(StateLookAround, 5.0f);
    EXPECT_EQ(soldier.phase, Soldier::Running);
    EXPECT_EQ(soldier.timeLeft, 2.0f);

    soldier.UseHeldItem(true);
    ASSERT_TRUE(rifle.IsInUse());
    soldier.aiming = 1;
    // Leaving LookAround for Attack releases the held automatic trigger and resets aiming. It also
    // records LookAround as the previous state and starts the new state in its Entering phase.
    soldier.SetState(StateAttack, Soldier::kNoLimit);
    EXPECT_FALSE(rifle.IsInUse());
    EXPECT_EQ(soldier.aiming, 0);
    EXPECT_EQ(soldier.previousState, StateLookAround);
    EXPECT_EQ(soldier.phase, Soldier::Entering);
    EXPECT_NE(std::string(soldier.debugText).find("***Soldier::SetState(Attack) (GameObject: "), std::string::npos);
    // 42 is no known state, so the debug text takes the default label.
    soldier.SetState(42, 0.0f);
    EXPECT_NE(std::string(soldier.debugText).find("Default (BAD!!!)"), std::string::npos);
    soldier.SetState(StateIdle, 0.0f);
    Disarm(soldier, rifle);
}

TEST_F(SoldierTest, TimedStatesCountDownAndFinishOnlyOnce)
{
    Soldier soldier;
    soldier.SetState(StateLookAround, 1.0f);
    // Nine frames of 0.1 add up to 0.9 of the 1.0-second limit, so the state is not finished yet.
    // The next 0.15 brings the total to 1.05, and timeLeft is then expected at exactly 0 rather
    // than below it.
    for (int frame = 0; frame < 9; ++frame)
        soldier.UpdateAI(0.1f);
    EXPECT_FALSE(soldier.IsFinished(StateLookAround));
    soldier.UpdateAI(0.15f);
    EXPECT_TRUE(soldier.IsFinished(StateLookAround));
    EXPECT_EQ(soldier.timeLeft, 0.0f);
    soldier.UpdateAI(0.1f);
    EXPECT_TRUE(soldier.IsFinished(StateLookAround)) << "finished stays finished";

    soldier.SetState(StateIdle, Soldier::kNoLimit);
    for (int frame = 0; frame < 100; ++frame)
        soldier.UpdateAI(1.0f);
    EXPECT_FALSE(soldier.IsFinished(StateIdle)) << "no limit, no end";
}

TEST_F(SoldierTest, ZeroInTakesLongerFartherAwayAndOnEasierSettings)
{
    Soldier soldier;
    soldier.sensor.sightRange = 400.0f;
    Soldier enemy;
    enemy.position = Vector3(0, 0, 40);
    soldier.SetTarget(&enemy, 20000.0f, true);
    soldier.SetState(StateZeroIn, Soldier::kNoLimit);
    // A zero-length update runs the state's entry, which sets timeLeft. At 40 units the distance
    // rule on the later line would give 40 x 3 / 400 = 0.3, so the expected 0.8 shows that close
    // targets follow another rule.
    soldier.UpdateAI(0.0f);
    EXPECT_FLOAT_EQ(soldier.timeLeft, 0.8f) << "close and standing";

    soldier.SetState(StateIdle, 0.0f);
    enemy.position = Vector3(0, 0, 200);
    soldier.SetTarget(&enemy, 20000.0f, true);
    soldier.SetState(StateZeroIn, Soldier::kNoLimit);
    soldier.UpdateAI(0.0f);
    // Medium difficulty without a scope: 200 x 3 / 400.
    EXPECT_FLOAT_EQ(soldier.timeLeft, 1.5f);
}

TEST_F(SoldierTest, CowerRenewsWhileASquadMemberIsNearAndThenTakesItsWeaponBack)
{
    Soldier player;
    player.position = Vector3(0, 0, 100);
    std::vector<Character*> squad = {&player};
    levelFake.currentSquad = &squad;

    Soldier civilian;
    civilian.SetState(StateCower, 1.0f);
    // With a squad member 100 units away, cowering is renewed to more than 179 seconds, although
    // 1.1 seconds have passed on a 1-second limit.
    for (int frame = 0; frame < 11; ++frame)
        civilian.UpdateAI(0.1f);
    EXPECT_GT(civilian.timeLeft, 179.0f);
    EXPECT_FALSE(civilian.IsFinished(StateCower));

    // At 151 units the renewal stops, and the last 0.05 seconds run out within one 0.1-second
    // frame. The radius for renewal therefore lies between 100 and 151 units.
    player.position = Vector3(0, 0, 151);
    civilian.timeLeft = 0.05f;
    civilian.UpdateAI(0.1f);
    EXPECT_TRUE(civilian.IsFinished(StateCower));
}

TEST_F(SoldierTest, AnAutomaticWeaponFiresInBurstsWithPausesFromTheSeededGenerator)
{
    // The test draws the burst length (1 to 1.5 s) and the pause (0.7 to 0.9 s) in the same order
    // the soldier does. It then seeds again with the same value, so the soldier receives the same
    // two numbers.
    seedMT(2024);
    const float burst = 1.0f + 0.5f * frandomMT();
    const float pause = 0.7f + 0.2f * frandomMT();
    seedMT(2024);

    Soldier gunner;
    TestWeapon rifle("Rifle", true);
    Arm(gunner, rifle);
    Soldier enemy;
    enemy.position = Vector3(0, 0, 50);
    gunner.SetTarget(&enemy, 20000.0f, true);
    // 2500 is 50 squared, well inside the default range of 100.
    gunner.target.distanceSquared = 2500.0f;
    gunner.SetState(StateStationaryAttack, Soldier::kNoLimit);
    gunner.UpdateAI(0.0f);
    EXPECT_FLOAT_EQ(gunner.timerA, burst);
    EXPECT_FLOAT_EQ(gunner.timerB, pause);
    EXPECT_TRUE(rifle.IsInUse());

    float held = 0.0f;
    // The 5-second cap ends the loop even if the trigger is never released. The release must come
    // within one 0.05-second frame of the drawn burst length.
    while (rifle.IsInUse() && held < 5.0f) {
        gunner.UpdateAI(0.05f);
        held += 0.05f;
    }
    EXPECT_NEAR(held, burst, 0.06f);
    // Out of range: no more shots.
    gunner.target.distanceSquared = 1e6f;
    const int pulls = rifle.pulls;
    for (int frame = 0; frame < 100; ++frame)
        gunner.UpdateAI(0.05f);
    EXPECT_EQ(rifle.pulls, pulls);
    gunner.SetState(StateIdle, 0.0f);
    Disarm(gunner, rifle);
}

TEST_F(SoldierTest, RatingsCountStimuliSightHealthAndWhoElseTargets)
{
    Soldier observer, candidate, other1, other2;
    candidate.position = Vector3(0, 0, 50);
    // Seen above its distance mark, in clear sight (nothing in the empty world blocks), no item.
    const Stimulus seen = Seen(60.0f, 20.0f);
    // A sight of 60 above a mark of 20 at 2500 (50 squared) rates 60 + 50 + 15900 = 16010. A faint
    // stimulus, with a sight of 10 that is not above 20, rates only 60.
    const float r = 60.0f + 50.0f;
    EXPECT_FLOAT_EQ(candidate.GetTargetRating(&observer, &seen, 2500.0f), r + 15900.0f);
    const Stimulus faint = Seen(10.0f, 20.0f);
    EXPECT_FLOAT_EQ(candidate.GetTargetRating(&observer, &faint, 2500.0f), 60.0f) << "not above the distance mark";

    other1.SetTarget(&candidate, 1.0f, false);
    other2.SetTarget(&candidate, 1.0f, false);
    // Two other soldiers targeting the candidate lower its rating by 100 each: 16010 - 200 =
    // 15810.
    EXPECT_FLOAT_EQ(candidate.GetTargetRating(&observer, &seen, 2500.0f), r + 15900.0f - 200.0f);
    // The observer's choice raises the candidate's count to 3, yet the stored rating stays at
    // 15810 because the observer's own targeting is left out.
    observer.ConsiderTarget(&candidate, seen, 2500.0f);
    EXPECT_EQ(observer.target.target, &candidate);
    EXPECT_EQ(candidate.targetedByCount, 3);
    EXPECT_FLOAT_EQ(observer.target.rating, r + 15900.0f - 200.0f) << "its own targeting does not count";
    EXPECT_EQ(observer.target.hostile, 1);

    // A weaker candidate does not displace it; the target's own record follows the new stimulus.
    Soldier weaker;
    // A faint rating of 60 does not beat 15810, so the target stays and the weaker soldier's count
    // stays at 0. When the current target is considered again, its distance is updated to 400 and
    // it stays hostile.
    observer.ConsiderTarget(&weaker, faint, 100.0f);
    EXPECT_EQ(observer.target.target, &candidate);
    EXPECT_EQ(weaker.targetedByCount, 0);
    observer.ConsiderTarget(&candidate, faint, 400.0f);
    EXPECT_FLOAT_EQ(observer.target.distanceSquared, 400.0f);
    EXPECT_EQ(observer.target.hostile, 1) << "never cleared here";

    // Clearing the target gives back the observer's count (3 to 2) and resets the rating.
    observer.target.Clear();
    EXPECT_EQ(candidate.targetedByCount, 2);
    EXPECT_EQ(observer.target.rating, TargetInfo::kNoRating);
}

TEST_F(SoldierTest, ComradesAreAlertedOnceWithinTheRadius)
{
    Soldier caller, near, far, calm;
    // near lies 10 units away, inside the 100-unit radius. far lies 200 units away, outside it.
    // calm lies 5 units away but is of a different kind, so only the kind and the distance decide
    // who is alerted.
    caller.kind = near.kind = far.kind = Character::EnemyKind;
    calm.kind = Character::NeutralKind;
    near.position = Vector3(10, 0, 0);
    far.position = Vector3(200, 0, 0);
    calm.position = Vector3(5, 0, 0);
    everyone = {&caller, &near, &far, &calm};
    Soldier intruder;
    caller.AlertNearby(Character::EnemyKind, 100.0f, &intruder);
    EXPECT_TRUE(near.alerted);
    EXPECT_EQ(near.state, StateLookAround);
    // An alerted comrade looks around for 5 seconds, with the intruder as its target at a rating
    // of 1000.
    EXPECT_EQ(near.timeLeft, 5.0f);
    EXPECT_EQ(near.target.target, &intruder);
    EXPECT_EQ(near.target.rating, 1000.0f);
    EXPECT_FALSE(far.alerted);
    EXPECT_FALSE(calm.alerted);

    caller.roles = Character::Inactive;
    // far is moved inside the radius, so it stays calm here only because the caller is inactive.
    far.position = Vector3(20, 0, 0);
    caller.AlertNearby(Character::EnemyKind, 100.0f, &intruder);
    EXPECT_FALSE(far.alerted) << "an inactive soldier calls nobody";
}

TEST_F(SoldierTest, AFormationOfFourSharesVisibilityAndNoise)
{
    // The formation has four slots, filled by the leader and three members.
    WriteFile("Formations/Wedge.for", WriteFormationText({{-5, -5, 0, 0, 0}, {5, -5, 0, 0, 0}, {-10, -10, 0, 0, 0}, {10, -10, 0, 0, 0}}));
    Formation::LoadDirectory("Formations");
    Soldier lone;
    lone.velocity = Vector3(5, 0, 0);
    lone.UpdateStimuli();
    Soldier leader, a, b, c;
    leader.SetFormation("Wedge.for");
    a.JoinFormationOf(&leader);
    b.JoinFormationOf(&leader);
    c.JoinFormationOf(&leader);
    leader.velocity = Vector3(5, 0, 0);
    leader.UpdateStimuli();
    // In a formation of four, the leader's visibility and noise are a quarter of those of a lone
    // soldier moving at the same speed. A lone walker at speed 5 makes 1.5 x 30 = 45 noise.
    EXPECT_FLOAT_EQ(leader.visibility, lone.visibility / 4.0f);
    EXPECT_FLOAT_EQ(leader.noise, lone.noise / 4.0f);
    EXPECT_FLOAT_EQ(lone.noise, 1.5f * 30.0f);
    EXPECT_FLOAT_EQ(lone.size, 20.0f);
    // Day, standing, no statistics table: 300 units of recognition.
    EXPECT_FLOAT_EQ(lone.visibility, 100.0f * 300.0f / 100.0f);
}

TEST_F(SoldierTest, APlayingSoundMakesTheSoldierLouderUntilItFades)
{
    Soldier soldier;
    soldier.UpdateStimuli();
    EXPECT_FLOAT_EQ(soldier.noise, 0.0f) << "still and silent";
    // A brushed object's sound is playing (a play handle with no sound object behind it).
    soldier.proximityHandle = 4;
    soldier.proximityLevel = 1.0f;
    ASSERT_TRUE(soldier.IsPlayingSound());
    soldier.UpdateStimuli();
    EXPECT_FLOAT_EQ(soldier.noise, 1.5f * 40.0f) << "heard even while still";
    soldier.velocity = Vector3(5, 0, 0);
    soldier.running = true;
    soldier.UpdateStimuli();
    EXPECT_FLOAT_EQ(soldier.noise, 1.5f * (30.0f + 20.0f + 40.0f));

    // Nothing renews it: it fades out within half a second and the soldier is quieter again.
    soldier.UpdateMapObjectContacts(0.2f);
    soldier.UpdateMapObjectContacts(0.2f);
    EXPECT_TRUE(soldier.IsPlayingSound());
    EXPECT_NEAR(soldier.proximityLevel, 0.2f, 1e-6f);
    soldier.UpdateMapObjectContacts(0.2f);
    EXPECT_FALSE(soldier.IsPlayingSound());
    EXPECT_EQ(soldier.proximityLevel, 0.0f);
    soldier.UpdateStimuli();
    EXPECT_FLOAT_EQ(soldier.noise, 1.5f * 50.0f);

    // A sound that cannot play leaves no handle behind.
    Sound3D silent;
    // A default Sound3D cannot play, so no handle is kept and proximitySound stays null.
    soldier.PlayProximitySound(&silent, Vector3(1, 2, 3));
    EXPECT_FALSE(soldier.IsPlayingSound());
    EXPECT_EQ(soldier.proximitySound, nullptr);
}

TEST_F(SoldierTest, FollowersTurnAtMostThreeRadiansASecond)
{
    WriteFile("Formations/Wedge.for", WriteFormationText({{-5, -5, 0, 0, 0}, {5, -5, 0, 0, 0}}));
    Formation::LoadDirectory("Formations");
    Soldier leader, follower;
    leader.SetFormation("Wedge.for");
    follower.JoinFormationOf(&leader);
    follower.position = Vector3(0, 0, 100);
    follower.SetState(StateFollow, Soldier::kNoLimit);
    for (int frame = 0; frame < 10; ++frame) {
        follower.UpdateAI(0.1f);
        // 3 radians a second over a 0.1-second frame allows at most 0.3 radians; the 1e-6 allows
        // for float rounding.
        EXPECT_LE(std::fabs(follower.turnAngle), 0.3f + 1e-6f);
    }
}

TEST_F(SoldierTest, SoldierBlockGoldenBytesRoundTripAndHostileBlocks)
{
    Soldier soldier;
    soldier.goalPosition = Vector3(1, 2, 3);
    soldier.destination.destination = Vector3(4, 5, 6);
    soldier.destination.lastGoal = Vector3(7, 8, 9);
    soldier.destination.value = 11;
    soldier.destination.run = 1;
    soldier.SetState(StateMoveToDestination, 12.5f);
    soldier.phase = Soldier::Running;
    soldier.timerA = 0.5f;
    soldier.followDelay = 0.25f;
    soldier.aiming = 1;
    Soldier enemy;
    soldier.SetTarget(&enemy, 9000.0f, true);

    const std::vector<std::uint8_t> bytes = SaveToMemory(soldier);
    // The base AI part is saved alone into a 64 KiB buffer, and the buffer is cut to the written
    // length. That gives the head the Soldier block follows in the full save.
    std::vector<std::uint8_t> head(1 << 16);
    SaveStream stream = SaveStream::OnMemory(head.data(), std::uint32_t(head.size()));
    soldier.AI::Save(&stream);
    head.resize(stream.position);
    ExpectedBytes expected;
    expected.bytes(head.data(), head.size());
    // Counting bytes from the version at head.size(): goal, destination and last goal take 36
    // bytes and the value 4 more, then four single bytes. The state therefore starts at offset 45,
    // the phase ends at 56, and the follow delay ends at 68.
    expected.u8(1).v3(1, 2, 3).v3(4, 5, 6).v3(7, 8, 9).i32(11).u8(1).u8(1).u8(0).u8(0);
    expected.i32(StateMoveToDestination).i32(StateIdle).i32(1).f32(12.5f).f32(0.5f).f32(0.25f).u8(1).u8(1);
    EXPECT_EQ(bytes, expected.data);

    Soldier copy;
    // Before loading, the enemy is targeted by both soldiers (count 2). Loading clears the copy's
    // target and gives its count back, leaving 1.
    copy.SetTarget(&enemy, 50.0f, false);
    LoadFromMemory(copy, bytes);
    EXPECT_EQ(copy.target.target, nullptr) << "targets are not saved";
    EXPECT_EQ(enemy.targetedByCount, 1);
    EXPECT_EQ(copy.state, StateMoveToDestination);
    EXPECT_EQ(copy.timeLeft, 12.5f);
    EXPECT_EQ(copy.destination.lastGoal, Vector3(7, 8, 9));
    // Saving the loaded copy again yields the same bytes, so every saved field round-trips.
    EXPECT_EQ(SaveToMemory(copy), bytes);

    const std::size_t at = head.size();
    struct Case {
        std::size_t offset;
        std::uint8_t value;
        const char* message;
    };
    for (const Case& c : {Case{at, 2, "Incorrect version number in Soldier block"},
                          Case{at + 45, 0x40, "out of range"}, Case{at + 56, 0x80, "out of range"},
                          Case{at + 68, 0x7F, "not a number"}}) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[c.offset] = c.value;
        // This case writes two bytes at the end of the follow delay, not one.
        if (c.value == 0x7F)
            damaged[c.offset - 1] = 0xC0;
        Soldier victim;
        try {
            LoadFromMemory(victim, damaged);
            ADD_FAILURE() << c.message << " loaded";
        } catch (const q3DError& error) {
            EXPECT_NE(std::string(error.GetText()).find(c.message), std::string::npos) << error.GetText();
        }
        // A block rejected with an error leaves the new soldier in Idle.
        EXPECT_EQ(victim.state, StateIdle);
    }
}

TEST_F(SoldierTest, AfterABurstAtCloseRangeTheSoldierMovesAsideNeverAhead)
{
    // A centre node with one neighbour to the left, one to the right and one ahead.
    const float xs[4] = {0, -25, 25, 0};
    const float zs[4] = {0, 0, 0, 25};
    std::vector<WaypointFileNode> nodes(4);
    // Node 0 links to nodes 1, 2 and 3 (links 0 to 2). Each outer node links back to node 0
    // through its single link at 3, 4 or 5.
    std::vector<std::uint32_t> links = {1, 2, 3, 0, 0, 0};
    const int firsts[4] = {0, 3, 4, 5};
    const int totals[4] = {3, 1, 1, 1};
    for (std::size_t i = 0; i < 4; ++i) {
        nodes[i].centre[0] = xs[i];
        nodes[i].centre[2] = zs[i];
        nodes[i].radius = 10;
        nodes[i].firstLink = firsts[i];
        nodes[i].linkTotal = std::uint8_t(totals[i]);
    }
    WriteFile("map.wps", WriteWaypointFile(nodes, links));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("map.wps"));
    levelFake.graph = &graph;

    // Where the soldier heads after its first burst at a target at the distance: -1 left, 1 right,
    // 0 ahead.
    const auto moveAfterBurst = [&](std::uint32_t seed, float distance) {
        seedMT(seed);
        Soldier gunner;
        TestWeapon rifle("Rifle", false);
        rifle.range = 500.0f;
        Arm(gunner, rifle);
        Soldier enemy;
        enemy.position = Vector3(0, 0, distance);
        gunner.SetTarget(&enemy, 20000.0f, true);
        gunner.SetState(StateBurstAttack, Soldier::kNoLimit);
        int side = 99;
        for (int frame = 0; frame < 200 && side == 99; ++frame) {
            // The distance is set again on every frame so that the target stays at exactly the
            // chosen distance.
            gunner.target.distanceSquared = distance * distance;
            gunner.UpdateAI(0.05f);
            if (const PtrListNode* tail = gunner.routePath->GetTail()) {
                const Vector3& end = PathPosition(tail);
                side = end.x < 0 ? -1 : end.x > 0 ? 1 : 0;
            }
        }
        gunner.SetState(StateIdle, 0.0f);
        Disarm(gunner, rifle);
        return side;
    };
    std::set<int> close, far;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // 40 units is 0.08 of the 500 range, and 480 is 0.96 of it. Across 12 seeds, the close
        // runs must give both sides and never ahead, and the far runs must give only ahead.
        close.insert(moveAfterBurst(seed, 40.0f));
        far.insert(moveAfterBurst(seed, 480.0f));
    }
    EXPECT_EQ(close, (std::set<int>{-1, 1}));
    EXPECT_EQ(far, std::set<int>{0}) << "beyond 0.9 of the range it moves ahead";
}

TEST_F(SoldierTest, TheFightingPostureFollowsTheDistanceOfAThingThatIsNoPerson)
{
    GameObject crate; // not a character
    struct Case {
        float distance;
        int posture;
    };
    // A standing soldier takes its one step towards the posture (prone is the short way round).
    for (const Case& c : {Case{150.0f, Character::Crouching}, Case{99.0f, Character::Prone},
                          Case{250.0f, Character::Standing}, Case{20.0f, Character::Standing}}) {
        Soldier soldier;
        crate.position = Vector3(0, 0, c.distance);
        soldier.SetTarget(&crate, 1000.0f, true);
        soldier.ChooseAttackPosture();
        EXPECT_EQ(soldier.posture, c.posture) << c.distance;
        // The crate is shared across cases, so each soldier clears its target before it is
        // destroyed at the end of the iteration.
        soldier.target.Clear();
    }
}

TEST_F(SoldierTest, GunfireIsHeardFromThePeopleLedSquadsOrWhenShotAt)
{
    class Person : public Soldier {
    public:
        // A controller of 0 makes this soldier the person-led leader whose gunfire counts.
        int GetController() override { return 0; }
    };
    Person leader;
    TestWeapon rifle("Rifle", true);
    Arm(leader, rifle);
    levelFake.squads = {{&leader}};
    Soldier listener;
    // At 399 units the listener hears the firing leader; at 401 he does not. Being shot at
    // (shotAt) makes him hear it at any distance tested.
    listener.position = Vector3(0, 0, 399);
    EXPECT_FALSE(listener.HearsGunfire());
    leader.UseHeldItem(true);
    EXPECT_TRUE(listener.HearsGunfire());
    listener.position = Vector3(0, 0, 401);
    EXPECT_FALSE(listener.HearsGunfire());
    listener.shotAt = 1;
    EXPECT_TRUE(listener.HearsGunfire());
    leader.StopUsingHeldItem();
    Disarm(leader, rifle);
}

TEST_F(SoldierTest, ALeaderMovingOffItsAnchorTellsItsMembersToReform)
{
    WriteFile("Formations/Wedge.for", WriteFormationText({{-5, -5, 0, 0, 0}, {5, -5, 0, 0, 0}}));
    Formation::LoadDirectory("Formations");
    Soldier leader, member;
    leader.SetFormation("Wedge.for");
    member.JoinFormationOf(&leader);
    member.SetState(StateFollow, Soldier::kNoLimit);
    Formation* formation = leader.formationLink->formation;

    leader.velocity = Vector3(0, 0, 5);
    leader.position = Vector3(0, 0, 4);
    // Moving at 4 units does not mark a reform; at 6 units, past 5, the member is flagged. After
    // the flag is reset by hand, a further update at the same spot does not raise it again.
    leader.UpdateFormationLeader();
    EXPECT_EQ(member.reformFlag, 0);
    leader.position = Vector3(0, 0, 6);
    leader.UpdateFormationLeader();
    EXPECT_EQ(member.reformFlag, 1) << "the first frame beyond 5 units";
    member.reformFlag = 0;
    leader.UpdateFormationLeader();
    EXPECT_EQ(member.reformFlag, 0) << "only that frame";

    // Turned away from the anchored facing: the orientation moves on and followers wait a moment.
    leader.SetYaw(1.5f);
    // After the turn, the formation's orientation takes the leader's rotation, and the member's
    // follow delay falls in [0, 1.5).
    leader.UpdateFormationLeader();
    EXPECT_EQ(formation->orientation.m[6], leader.rotation.m[6]);
    EXPECT_GE(member.followDelay, 0.0f);
    EXPECT_LT(member.followDelay, 1.5f);

    // Standing more than 5 units from the anchor: the anchor comes to the leader.
    leader.velocity = Vector3();
    // With the leader standing still more than 5 units from the anchor, the anchor moves to the
    // leader and the distance moved is reset to 0.
    leader.UpdateFormationLeader();
    EXPECT_EQ(formation->anchor, leader.position);
    EXPECT_EQ(formation->movedSquared, 0.0f);
}

// A soldier fading back after a burst runs the retreat it planned to its end, even when the
// retreat takes its target out of range; only then does the range count again.
TEST_F(SoldierTest, AFadingSoldierFinishesItsRetreatWhenItTakesTheTargetOutOfRange)
{
    // A line of nodes behind the soldier, who faces along +z.
    std::vector<WaypointFileNode> nodes(3);
    // Node 0 links to node 1, node 1 links to nodes 0 and 2, and node 2 links to node 1: a line
    // running back along -z.
    std::vector<std::uint32_t> links = {1, 0, 2, 1};
    const int firsts[3] = {0, 1, 3};
    const int totals[3] = {1, 2, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        nodes[i].centre[2] = -25.0f * float(i);
        nodes[i].radius = 10;
        nodes[i].firstLink = firsts[i];
        nodes[i].linkTotal = std::uint8_t(totals[i]);
    }
    WriteFile("fade.wps", WriteWaypointFile(nodes, links));
    WaypointGraph graph;
    ASSERT_TRUE(graph.Load("fade.wps"));
    levelFake.graph = &graph;

    seedMT(7);
    Soldier gunner;
    TestWeapon rifle("Rifle", false);
    rifle.range = 100.0f;
    Arm(gunner, rifle);
    Soldier enemy;
    enemy.position = Vector3(0, 0, 60);
    gunner.SetTarget(&enemy, 20000.0f, true);
    gunner.SetState(StateFadeAttack, Soldier::kNoLimit);
    int frame = 0;
    // The loop runs for up to 400 frames (20 seconds) until the burst leaves a route, with the
    // target held at 60, inside the range of 100.
    for (; frame < 400 && !gunner.routePath->GetTail(); ++frame) {
        gunner.target.distanceSquared = 60.0f * 60.0f;
        gunner.UpdateAI(0.05f);
    }
    ASSERT_NE(gunner.routePath->GetTail(), nullptr) << "the burst ends in a planned retreat";
    EXPECT_LT(PathPosition(gunner.routePath->GetTail()).z, 0.0f) << "behind the soldier";

    // The same retreat must hold both at 60 units and at 200 units, which is out of range: for 5
    // frames each, the action stays 3 and the trigger stays released.
    for (const float distance : {60.0f, 200.0f}) {
        SCOPED_TRACE(distance);
        for (int step = 0; step < 5; ++step) {
            gunner.target.distanceSquared = distance * distance;
            gunner.UpdateAI(0.05f);
            EXPECT_EQ(gunner.currentAction, 3) << "runs along its retreat";
            EXPECT_FALSE(rifle.IsInUse());
        }
    }
    gunner.SetState(StateIdle, 0.0f);
    Disarm(gunner, rifle);
}
