// What an alerted guard dog chooses against a target on foot, in a tank or in another vehicle,
// chained or free, on land or in water, with the shared generator seeded.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "characters/enemy/EnemyAlarm.h"
#include "engine/core/RandomMT.h"
#include "renderer/Device.h"
#include "tests/engine/mesh/RecordingDevice.h"
#include "tests/characters/NamedWeapons.h"
#include "tests/characters/body/CompanionFixture.h"

namespace {

// By name: "Tank" is a tank and "Jeep" a passenger vehicle; "RPG" harms tanks; "LMG" fires in
// bursts.
class DogArmoury : public NamedWeapons {
public:
    // Built with the same 7.0f that CompanionRulesTest passes to its NamedWeapons.
    DogArmoury() : NamedWeapons(7.0f) {}
    bool IsAntiTank(CarriedItem& item) override { return std::strcmp(item.name, "RPG") == 0; }
    bool IsAutomatic(CarriedItem& item) override { return std::strcmp(item.name, "LMG") == 0; }
    // Any other name gives -1. For example, "Dog Bite" or "RPG" counts as no vehicle.
    int VehicleType(CarriedItem& item) override
    {
        if (std::strcmp(item.name, "Tank") == 0)
            return 1;
        return std::strcmp(item.name, "Jeep") == 0 ? 0 : -1;
    }
};

// An alarm prop as the mission lists it.
class DogTestAlarm : public GameObject {
public:
    explicit DogTestAlarm(const Vector3& at)
    {
        // Setting objectType is what makes any check against kAlarmObjectType see this object as
        // an alarm.
        objectType = kAlarmObjectType;
        position = at;
    }
};

class DogTargetChoiceTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        seedMT(11);
    }

    DogArmoury armoury;
};

} // namespace

TEST_F(DogTargetChoiceTest, TheStateFollowsWhatTheTargetRidesAndWhereTheDogStands)
{
    struct Case {
        const char* name;
        const char* ridden;  // what the target holds: nullptr on foot
        const char* weapon;  // what the dog holds
        int roles;
        bool swimming;
        float rating;
        float sound;         // awareness above 30 with 40
        int startState;
        int startPhase;
        int expected;        // -1: not checked
        float timeLeft;      // < 0: not checked
        bool keepsTarget;
    };
    // Used as the start phase in the last case, where the search has already finished before the
    // update.
    const int finished = Soldier::Finished;
    const int chained = Character::Stationary;
    for (const Case& c : std::vector<Case>{
             {"on foot in clear sight: charges", nullptr, "Dog Bite", 0, false, 20000, 0, StateIdle, 0,
              StateChargeAttack, -1, true},
             {"in a tank: lies down and waits", "Tank", "Dog Bite", 0, false, 20000, 0, StateChargeAttack, 0,
              StateIdle, -1, true},
             {"in a tank, heard: still waits", "Tank", "Dog Bite", 0, false, 500, 40, StateIdle, 0, StateIdle, -1,
              true},
             {"chained, a tank in reach: waits", "Tank", "Dog Bite", chained, false, 20000, 0, StateIdle, 0,
              StateIdle, -1, true},
             {"in a tank, an anti-tank weapon: charges", "Tank", "RPG", 0, false, 20000, 0, StateIdle, 0,
              StateChargeAttack, -1, true},
             {"in a jeep in clear sight: charges", "Jeep", "Dog Bite", 0, false, 20000, 0, StateIdle, 0,
              StateChargeAttack, -1, true},
             {"in a jeep, heard: looks where it went", "Jeep", "Dog Bite", 0, false, 500, 40, StateChargeAttack, 0,
              StateLookAround, 5.0f, true},
             {"on foot, heard: runs to it", nullptr, "Dog Bite", 0, false, 500, 40, StateIdle, 0,
              StateMoveToTarget, -1, true},
             {"in a tank, heard, an anti-tank weapon: runs to it", "Tank", "RPG", 0, false, 500, 40, StateIdle, 0,
              StateMoveToTarget, -1, true},
             {"chained in water: keeps afloat", nullptr, "Dog Bite", chained, true, 20000, 0, StateIdle, 0, StateIdle,
              -1, true},
             {"chained in water, heard: keeps afloat", nullptr, "Dog Bite", chained, true, 500, 40, StateLookAround, 0,
              StateIdle, -1, true},
             {"free in water: swims to it", nullptr, "Dog Bite", 0, true, 20000, 0, StateIdle, 0, StateMoveToTarget,
              -1, true},
             {"chained, heard out of sight: looks around", nullptr, "Dog Bite", chained, false, 500, 40, StateIdle, 0,
              StateLookAround, 5.0f, true},
             {"chained, searched and heard nothing: gives up", nullptr, "Dog Bite", chained, false, 500, 0,
              StateLookAround, finished, -1, -1, false},
         }) {
        // A fresh intruder for each case, 5 units ahead along z. It holds the ridden vehicle when
        // the case names one.
        Character intruder;
        intruder.kind = Character::SquadKind;
        intruder.position = Vector3(0, 0, 5);
        if (c.ridden)
            Give(intruder, c.ridden, CarriedItem::Vehicle, true);
        Animal& dog = MakeDog();
        Give(dog, c.weapon, CarriedItem::Weapon, true);
        dog.roles = c.roles;
        dog.swimming = c.swimming;
        dog.alerted = true;
        dog.firstContact = 0;
        // The phase is set after SetState, so SetState cannot overwrite the case's start phase.
        dog.SetState(c.startState, Soldier::kNoLimit);
        dog.phase = c.startPhase;
        // Going by the case names, a rating of 20000 goes with clear sight and 500 with only being
        // heard.
        dog.SetTarget(&intruder, c.rating, true);
        dog.sensor.soundAccumulator = c.sound;
        // One 0.05 s frame decides the state.
        dog.Update(0.05f);
        if (c.expected >= 0) {
            EXPECT_EQ(dog.state, c.expected) << c.name << ": " << Soldier::StateName(dog.state);
        }
        if (c.timeLeft >= 0.0f) {
            // The tolerance is a little over one frame. For example, a timeLeft of 5.0 set during
            // the frame and counted down by 0.05 gives 4.95, which is within 0.06.
            EXPECT_NEAR(dog.timeLeft, c.timeLeft, 0.06f) << c.name;
        }
        EXPECT_EQ(dog.target.target == &intruder, c.keepsTarget) << c.name;
        // The target is cleared before the intruder goes out of scope at the end of this
        // iteration. Clearing everyone leaves the next dog alone in the mission list, while the
        // old dog stays alive in dogs.
        dog.ClearTarget();
        everyone.clear();
    }
}

TEST_F(DogTargetChoiceTest, AChainedDogSoundsANearAlarmOnlyAndZeroesInWhenAsked)
{
    struct Case {
        const char* name;
        float distance;
        bool sounds;
    };
    for (const Case& c : std::vector<Case>{{"an alarm by its post: sounded after a second", 5.0f, true},
                                           {"an alarm out of reach: forgotten", 20.0f, false}}) {
        // The fixture's list of alarms sounded starts empty for each case, so the size check below
        // counts only this dog's doing.
        sounded.clear();
        DogTestAlarm alarm(Vector3(0, 0, c.distance));
        Animal& dog = MakeDog();
        Give(dog, "Dog Bite", CarriedItem::Weapon, true);
        dog.roles = Character::Stationary;
        dog.alerted = true;
        // The target here is the alarm object itself, given rating 500 and the final flag false.
        dog.SetTarget(&alarm, 500.0f, false);
        dog.Update(0.05f);
        if (c.sounds) {
            EXPECT_EQ(dog.state, StateUse) << c.name;
            // The loop runs up to 40 frames, which is 2 s, and stops as soon as anything has
            // sounded.
            for (int frame = 0; frame < 40 && sounded.empty(); ++frame)
                dog.Update(0.05f);
            ASSERT_EQ(sounded.size(), 1u) << c.name;
            EXPECT_EQ(sounded[0], &alarm) << c.name;
        } else {
            EXPECT_TRUE(sounded.empty()) << c.name;
        }
        // Whether it sounded the alarm or forgot it, the dog lets the alarm go as its target.
        EXPECT_EQ(dog.target.target, nullptr) << c.name;
        everyone.clear();
    }

    Character intruder;
    intruder.kind = Character::SquadKind;
    intruder.position = Vector3(0, 0, 5);
    Animal& dog = MakeDog();
    Give(dog, "Dog Bite", CarriedItem::Weapon, true);
    dog.roles = Character::Stationary;
    dog.alerted = true;
    dog.firstContact = 0;
    // The request is set by hand. The expectations below show it is acted on and reset to 0 within
    // one update.
    dog.savedBytes[1] = 1;
    dog.SetTarget(&intruder, 20000.0f, true);
    dog.Update(0.05f);
    EXPECT_EQ(dog.state, StateZeroIn) << Soldier::StateName(dog.state);
    EXPECT_EQ(dog.savedBytes[1], 0);
    dog.ClearTarget();
}

TEST_F(DogTargetChoiceTest, AChargingDogWithAnAutomaticWeaponFiresInBurstsWithPausesBetween)
{
    Character intruder;
    intruder.kind = Character::SquadKind;
    intruder.position = Vector3(0, 0, 5);
    Animal& dog = MakeDog();
    TestItem& gun = Give(dog, "LMG", CarriedItem::Weapon, true);
    dog.alerted = true;
    dog.firstContact = 0;
    dog.SetTarget(&intruder, 20000.0f, true);
    // The trigger over three seconds, a frame at a time, the target kept within reach of the running
    // dog.
    const float frame = 0.05f;
    std::vector<bool> held;
    for (int i = 0; i < 60; ++i) {
        // The intruder is moved each frame to 5 units ahead of the dog, so the charging dog never
        // outruns it.
        intruder.position = dog.position + Vector3(0, 0, 5);
        dog.Update(frame);
        ASSERT_EQ(dog.state, StateChargeAttack) << Soldier::StateName(dog.state);
        held.push_back(gun.IsInUse());
    }
    ASSERT_TRUE(held.front()) << "the first burst starts at once";
    // The first release ends the first burst, and the next press begins the second. For example, a
    // release at index 24 gives a 1.2 s burst, and a press at index 40 gives a 0.8 s pause. Each
    // bound is widened by one frame because timing is only as fine as a frame.
    const auto released = std::find(held.begin(), held.end(), false);
    ASSERT_NE(released, held.end()) << "a burst ends";
    const auto again = std::find(released, held.end(), true);
    ASSERT_NE(again, held.end()) << "the next burst follows the pause";
    const float burst = float(released - held.begin()) * frame;
    const float pause = float(again - released) * frame;
    EXPECT_GE(burst, 1.0f - frame);
    EXPECT_LE(burst, 1.5f + frame);
    EXPECT_GE(pause, 0.7f - frame);
    EXPECT_LE(pause, 0.9f + frame);
    dog.ClearTarget();
}

// A living dog, and a neutral, show their view cones only while the mission shows the sensors.
TEST_F(DogTargetChoiceTest, ALivingDogOrANeutralShowsItsViewConeOnlyWhileTheMissionShowsTheSensors)
{
    struct Case {
        const char* name;
        bool neutral;
        bool shown;
        bool alive;
        bool cone;
    };
    for (const Case& c : std::vector<Case>{{"dog shown, alive", false, true, true, true},
                                           {"dog not shown", false, false, true, false},
                                           {"dog shown, dead", false, true, false, false},
                                           {"neutral shown", true, true, true, true},
                                           {"neutral not shown", true, false, true, false}}) {
        // Reset after the loop, so the tests that follow do not inherit the shown sensors.
        levelFake.sensorDebug = c.shown;
        Soldier& who = c.neutral ? static_cast<Soldier&>(MakeNeutral()) : static_cast<Soldier&>(MakeDog());
        who.sensor.sightRange = 60.0f;
        who.sensor.eyePosition = Vector3(0, 1, 0);
        who.health = c.alive ? 100 : 0;
        // 1e6 is 1000 squared.
        static_cast<Companion&>(who).farDistanceSquared = 1e6f; // near the camera
        // Draws go through the recording device, so the test can inspect each user draw
        // afterwards.
        RecordingDevice recording(device);
        static_cast<Character&>(who).Draw(&recording); // the drawing, not the soldier's random draw
        int cones = 0;
        for (const RecordingDevice::UserDraw& draw : recording.userDraws) {
            // A view cone is taken to be a line list of exactly 8 vertices. Every other draw is
            // skipped.
            if (draw.primitiveType != PrimLineList || draw.vertexCount != 8)
                continue;
            ++cones;
            // Checks the colour word of the first vertex.
            EXPECT_EQ(draw.Word(0, int(offsetof(LitVertex, color))), 0xFF0000FFu) << c.name;
        }
        EXPECT_EQ(cones, c.cone ? 1 : 0) << c.name;
        everyone.clear();
    }
    levelFake.sensorDebug = false;
}

// Far from the camera and nobody's target, a neutral just loaded is still drawn while it settles,
// a dog is not.
TEST_F(DogTargetChoiceTest, AFarDogJustLoadedIsNotDrawnWhereAFarNeutralIs)
{
    struct Case {
        const char* name;
        bool neutral;
        float distance; // from the camera
        bool drawn;
    };
    for (const Case& c : std::vector<Case>{{"near dog", false, 10.0f, true},
                                           {"far dog", false, 100.0f, false},
                                           {"far neutral", true, 100.0f, true}}) {
        Soldier& who = c.neutral ? static_cast<Soldier&>(MakeNeutral()) : static_cast<Soldier&>(MakeDog());
        auto& companion = static_cast<Companion&>(who);
        // Against a far limit of 50, a camera distance of 10 counts as near and 100 as far.
        companion.cameraDistanceSquared = c.distance * c.distance;
        companion.farDistanceSquared = 50.0f * 50.0f;
        // Each one counts as just loaded, with 0.4 s of the countdown left.
        companion.loadCountdown = 0.4f;
        // Draw's return value says whether the body was drawn.
        EXPECT_EQ(static_cast<Character&>(who).Draw(device), c.drawn) << c.name;
        everyone.clear();
    }
}

// A dog charging at a target no route leads to plans once and then runs at it as it stands: it
// plans again only once the target has moved on, not every frame.
TEST_F(DogTargetChoiceTest, ADogWithNoRouteToItsTargetDoesNotPlanEveryFrame)
{
    Character intruder;
    intruder.kind = Character::SquadKind;
    // The intruder stays 60 units away and never moves, so a plan made once still points at it on
    // every later frame.
    intruder.position = Vector3(0, 0, 60);
    Animal& dog = MakeDog();
    Give(dog, "Dog Bite", CarriedItem::Weapon, true);
    dog.alerted = true;
    dog.firstContact = 0;
    dog.SetTarget(&intruder, 20000.0f, true);
    levelFake.graph = nullptr; // no waypoints: every plan fails
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        dog.senseTimer = 10.0f; // the rating stays as set
        dog.Update(0.05f);
        ASSERT_EQ(dog.state, StateChargeAttack) << Soldier::StateName(dog.state);
        // Checked on each of five frames: a failed plan must not ask for another on the very next
        // frame.
        EXPECT_EQ(dog.target.replan, 0) << "asked to plan again at once";
        // The squared distance under 1 means the last-seen point stays within a unit of the
        // unmoved intruder.
        EXPECT_LT(dog.target.lastSeen.DistanceSquared(intruder.position), 1.0f) << "where it planned to";
    }
    dog.ClearTarget();
}

// The dog that leads a pack passes the lead on as it falls, not only once its body lies still.
TEST_F(DogTargetChoiceTest, AFallenPackLeaderHandsTheLeadOnAtOnce)
{
    Animal& leader = MakeDog();
    Animal& follower = MakeDog(Vector3(5, 0, 0));
    leader.SetFormation("Ranger File.for");
    // The follower joins the leader's formation, which was set from the named formation file.
    follower.JoinFormationOf(&leader);
    ASSERT_TRUE(leader.LeadsFormation());
    // Health is set to 0 with no hit and no death animation, and one frame is run. The lead must
    // pass on within that frame.
    leader.health = 0;
    leader.Update(0.05f);
    EXPECT_EQ(leader.formationLink, nullptr);
    EXPECT_TRUE(follower.LeadsFormation());
}
