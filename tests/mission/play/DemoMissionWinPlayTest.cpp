// The whole demo mission won through the real program, headless, as a player wins it: the mate
// told to follow, the house reached, the guard dog and the guard at the post shot as they come,
// the intelligence taken from the post, the fuel tank shot until it goes, and the squad run into
// the exit zone in the west, where the whole squad comes home alive: a careful player wins without
// losing a man. Escape then leads to the won debriefing. Only keys and the mouse
// play; the script reads where everybody stands to choose its next key, as a player looks.
#include "app/program/ScreenTable.h"
#include "tests/mission/DemoProgramFixture.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/flow/Debrief.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Enemies nearer than this that have noticed the squad are fought before the leader goes on.
constexpr float kThreatReach = 130.0f;
// The whole mission in game time: the frames the script may take.
constexpr int kFrameBudget = 30 * 60 * 6;

class DemoMissionWinPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        mission = play.mission;
        play.stopAtFrame = kFrameBudget;
        play.Turn(45);
    }

    void TearDown() override
    {
        play.afterFrame = nullptr;
        DemoProgramFixture::TearDown();
    }

    bool OutOfTime() const { return play.frame >= kFrameBudget || play.Leader() == nullptr; }

    MapObject* Entry(const char* name) const
    {
        for (MapObject* object = mission->level.world->GetFirstObject(); object; object = object->next) {
            const LibraryObject* library = object->GetLibraryEntry();
            if (library && library->entry && std::strcmp(library->entry->objectName, name) == 0)
                return object;
        }
        return nullptr;
    }

    static float Apart(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    // The nearest living enemy that has noticed the squad, within the reach; null without one.
    Character* Threat() const
    {
        Character* nearest = nullptr;
        const Vector3 at = play.Leader()->position;
        for (Character* character : mission->level.characters) {
            if (character->kind != Character::EnemyKind || character->health <= 0 || !character->alerted ||
                (character->roles & Character::Inactive) || passedBy.count(character))
                continue;
            if (Apart(character->position, at) < kThreatReach &&
                (!nearest || Apart(character->position, at) < Apart(nearest->position, at)))
                nearest = character;
        }
        return nearest;
    }

    // The rifle turned on the enemy, a round a click, three clicks a second, until it falls; one
    // that ten seconds of fire do not bring down (out of sight behind a rise) is passed by.
    void Fight(Character* enemy)
    {
        for (int i = 0; i < 300 && enemy->health > 0 && !OutOfTime(); ++i) {
            if (i > 6 && i % 10 < 2)
                play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
            play.FrameTowards(enemy->position + Vector3(0.0f, 1.5f, 0.0f), true);
        }
        play.PushButton(SDL_BUTTON_LEFT, false);
        play.Turn();
        if (enemy->health > 0)
            passedBy.insert(enemy);
    }

    // Runs the leader to within the distance of the point, steering by the mouse, and stops to
    // fight whoever comes at the squad on the way.
    bool RunTo(float x, float z, float within = 5.0f)
    {
        while (!OutOfTime()) {
            if (Character* enemy = Threat()) {
                play.PushKey(SDL_SCANCODE_W, false);
                play.PushKey(SDL_SCANCODE_LSHIFT, false);
                Fight(enemy);
                continue;
            }
            if (Apart(play.Leader()->position, Vector3(x, 0.0f, z)) < within ||
                mission->GetMissionResult() != MissionResult::Running)
                break;
            play.PushKey(SDL_SCANCODE_W, true);
            play.PushKey(SDL_SCANCODE_LSHIFT, true);
            play.FrameTowards(Vector3(x, 0.0f, z), false);
        }
        play.PushKey(SDL_SCANCODE_W, false);
        play.PushKey(SDL_SCANCODE_LSHIFT, false);
        play.Turn();
        return !OutOfTime();
    }

    // The crosshair laid on the object by the mouse; false when it never got there.
    bool AimAt(MapObject* object, const Vector3& point)
    {
        const auto onTarget = [&] {
            HitResult ray;
            PickResult hit;
            return mission->GetCenterRay(ray) && mission->level.world->Pick(ray, &hit, 200.0f, nullptr) &&
                   hit.object == object;
        };
        for (int i = 0; i < 150 && !onTarget() && !OutOfTime(); ++i)
            play.FrameTowards(point, true);
        return onTarget();
    }

    std::string Where() const
    {
        std::ostringstream text;
        if (Player* leader = play.Leader())
            text << "leader at (" << leader->position.x << ", " << leader->position.z << ") with health "
                 << leader->health;
        text << ", objective " << mission->GetCurrentObjective() << ", result " << mission->GetMissionResult()
             << ", t=" << play.Seconds() << " s";
        return text.str();
    }

    MissionState* mission = nullptr;
    std::set<const Character*> passedBy;
};

// The opening as a player plays it: the mate told to hold her fire at once, a look round the
// valley from the start, then the mate told to follow, the squad run to the house and a look round
// there until two minutes are up. The guard post lies far beyond, within the reach of the mate's
// scope: holding her fire she leaves it alone, and no one at the post is hit while still unaware
// of the squad. Whoever of them makes the squad out and comes at it is fought, a fight the player
// meets. Told to fire at will there, she takes on a guard of the post she makes out through her
// scope, far beyond the leader's reach.
TEST_F(DemoMissionWinPlayTest, HoldingFireTheMateLeavesTheGuardPostAloneFiringAtWillSheTakesItOn)
{
    Squad* squad = mission->roster.localSquad;
    ASSERT_EQ(squad->GetMemberCount(), 2);
    Player* mate = squad->GetMember(1);
    TriggerProp* house = FindTrigger(1);
    TriggerProp* post = FindTrigger(3);
    ASSERT_TRUE(house && post);
    const Vector3 postAt = post->object->GetPosition();
    struct Watched {
        Character* enemy;
        bool aware = false; // he has had the squad in mind before this frame
        bool hitUnaware = false;
    };
    std::vector<Watched> atThePost;
    for (Character* character : mission->level.characters)
        if (character->kind == Character::EnemyKind && Apart(character->position, postAt) < 40.0f)
            atThePost.push_back({character});
    ASSERT_FALSE(atThePost.empty()) << "the guard and his dog stand by the post";
    const Vector3 start = play.Leader()->position;
    float nearestEnemy = 1.0e9f;
    play.afterFrame = [&] {
        for (Watched& watched : atThePost) {
            watched.hitUnaware = watched.hitUnaware || (watched.enemy->health < 100 && !watched.aware);
            watched.aware = watched.aware || watched.enemy->alerted;
        }
        for (Character* character : mission->level.characters)
            if (character->kind == Character::EnemyKind && character->health > 0)
                nearestEnemy = std::min(nearestEnemy, Apart(character->position, start));
    };

    // A first minute at the start, looking round the valley: nobody comes near the waiting squad
    // and nobody of it is hit, so the player has the opening to plan. Then the mate is told to
    // follow and the squad runs to the house.
    play.Tap(SDL_SCANCODE_J);
    ASSERT_EQ(mate->fireMode, HoldFire);
    for (int look = 0; play.Seconds() < 60.0f && !OutOfTime(); ++look) {
        const float angle = 0.5f * float(look / 150);
        play.FrameTowards(start + Vector3(std::sin(angle) * 50.0f, 0.0f, std::cos(angle) * 50.0f), false);
    }
    EXPECT_GT(nearestEnemy, 150.0f) << "an enemy came up to the squad waiting at its start";
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        EXPECT_EQ(squad->GetMember(i)->health, 100) << "member " << i << " was hit at the start; " << Where();
    play.Tap(SDL_SCANCODE_F);
    const Vector3 door = house->object->GetPosition();
    ASSERT_TRUE(RunTo(door.x - 20.0f, door.z - 5.0f)) << Where();
    ASSERT_TRUE(mission->IsTriggerFired(1)) << Where();
    while (play.Seconds() < 120.0f && !OutOfTime() && mission->GetMissionResult() == MissionResult::Running) {
        if (Character* enemy = Threat())
            Fight(enemy);
        play.Turn();
    }
    for (const Watched& watched : atThePost)
        EXPECT_FALSE(watched.hitUnaware) << "the enemy at (" << watched.enemy->position.x << ", "
                                         << watched.enemy->position.z << ") was hit before he knew of the squad; "
                                         << Where();

    // Free to fire, the mate takes on the first guard of the post she makes out, who stands far
    // beyond the leader's rifle.
    play.Tap(SDL_SCANCODE_G);
    ASSERT_EQ(mate->fireMode, FireAtWill);
    const auto engagesThePost = [&] {
        for (const Watched& watched : atThePost)
            if (mate->target.target == watched.enemy && watched.enemy->health > 0 &&
                mate->target.rating > 10000.0f && mate->state == StateStationaryAttack)
                return true;
        return false;
    };
    for (int i = 0; i < 30 * 20 && !engagesThePost() && !OutOfTime(); ++i) {
        if (Character* enemy = Threat())
            Fight(enemy);
        play.Turn();
    }
    ASSERT_TRUE(engagesThePost()) << "the mate at (" << mate->position.x << ", " << mate->position.z
                                  << ") in state " << mate->state << "; " << Where();
    EXPECT_GT(Apart(mate->position, mate->target.target->position), 100.0f);
    play.afterFrame = nullptr;
}

TEST_F(DemoMissionWinPlayTest, TheSquadFollowsTakesTheIntelligencePastTheDogBlowsTheTankAndLeavesByTheExit)
{
    Squad* squad = mission->roster.localSquad;
    ASSERT_EQ(squad->GetMemberCount(), 2);
    Player* mate = squad->GetMember(1);
    TriggerProp* house = FindTrigger(1);
    TriggerProp* post = FindTrigger(3);
    MapObject* tank = Entry("FuelTank");
    ASSERT_TRUE(house && post && tank);
    auto* destroyable = static_cast<DestroyableProp*>(tank->FindProp(&DestroyablePropFactory));
    ASSERT_NE(destroyable, nullptr);
    MapObject* exit = mission->level.exitZones[0];
    ASSERT_NE(exit, nullptr);

    // The mate told to follow, holding her fire: free to fire she would open up with her scope on
    // guards far beyond the leader's reach and bring the post down on him; fired upon she fires
    // back.
    play.Tap(SDL_SCANCODE_F);
    ASSERT_EQ(mate->order, OrderFollow);
    play.Tap(SDL_SCANCODE_J);
    ASSERT_EQ(mate->fireMode, HoldFire);

    // To the house.
    const Vector3 door = house->object->GetPosition();
    ASSERT_TRUE(RunTo(door.x - 20.0f, door.z - 5.0f)) << Where();
    play.Turn(3);
    ASSERT_TRUE(mission->IsTriggerFired(1)) << Where();
    EXPECT_EQ(mission->GetCurrentObjective(), 1);

    // Towards the guard post: the dog and the guard come and are shot; then the use key on the
    // post takes the intelligence.
    const Vector3 postAt = post->object->GetPosition();
    ASSERT_TRUE(RunTo(postAt.x - 60.0f, postAt.z + 10.0f)) << Where();
    // Waiting a while there draws out whoever watches the post.
    for (int i = 0; i < 150 && !OutOfTime(); ++i) {
        if (Character* enemy = Threat())
            Fight(enemy);
        play.FrameTowards(postAt, false);
    }
    ASSERT_TRUE(RunTo(postAt.x - 10.0f, postAt.z, 3.0f)) << Where();
    ASSERT_TRUE(AimAt(post->object, postAt + Vector3(0.0f, 4.0f, 0.0f))) << Where();
    play.Tap(SDL_SCANCODE_E);
    play.Turn(3);
    ASSERT_TRUE(mission->IsTriggerFired(3)) << Where();
    EXPECT_EQ(mission->GetCurrentObjective(), 2);

    // The fuel tank, shot from a safe distance until it goes.
    const Vector3 tankAt = tank->GetPosition();
    // From the south-east, where neither the car nor the truck stands in the line of fire.
    ASSERT_TRUE(RunTo(40.0f, 0.0f)) << Where();
    ASSERT_TRUE(RunTo(tankAt.x + 50.0f, tankAt.z - 35.0f)) << Where();
    const Vector3 tankMiddle = tankAt + Vector3(0.0f, 3.0f, 0.0f);
    ASSERT_TRUE(AimAt(tank, tankMiddle)) << Where();
    // Kneeling steadies the aim; a fresh magazine goes in between the bursts.
    play.Tap(SDL_SCANCODE_X);
    for (int i = 0; i < 1800 && !destroyable->destroyed && !OutOfTime(); ++i) {
        if (i % 300 == 299) {
            play.PushButton(SDL_BUTTON_LEFT, false);
            play.Tap(SDL_SCANCODE_RETURN);
            play.Turn(60);
        }
        if (i % 10 < 2)
            play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
        play.FrameTowards(tankMiddle, true);
    }
    play.PushButton(SDL_BUTTON_LEFT, false);
    play.Tap(SDL_SCANCODE_C);
    play.Turn(3);
    ASSERT_TRUE(destroyable->destroyed) << Where() << ", the tank's health " << destroyable->health;
    EXPECT_TRUE(mission->IsTriggerFired(4));

    // Round the lake's north shore and south into the exit zone; the leader waits there for
    // the mate.
    const Vector3 exitAt = exit->GetPosition();
    ASSERT_TRUE(RunTo(exitAt.x, tankAt.z + 20.0f)) << Where();
    ASSERT_TRUE(RunTo(exitAt.x, exitAt.z, 3.0f)) << Where();
    // A mate who stays out stands and snipes at some far guard: the player tells the squad to
    // hold fire, and she comes on.
    for (int i = 0; i < 900 && mission->GetMissionResult() == MissionResult::Running && !OutOfTime(); ++i) {
        if (Character* enemy = Threat())
            Fight(enemy);
        if (i == 150)
            play.Tap(SDL_SCANCODE_J);
        play.Turn();
    }
    ASSERT_EQ(mission->GetMissionResult(), MissionResult::Won) << Where() << ", mate at (" << mate->position.x << ", "
                                                               << mate->position.z << ") with health " << mate->health
                                                               << " in state " << mate->state;
    EXPECT_LT(play.frame, kFrameBudget);
    // Nobody was given up for the win: the whole squad came home alive.
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        EXPECT_GT(squad->GetMember(i)->health, 0) << "member " << i << " fell on the way; " << Where();

    // The outcome shows; Escape then leads to the won debriefing.
    play.Turn(30 * 6);
    play.Tap(SDL_SCANCODE_ESCAPE);
    Debrief* debrief = Screens().Get<Debrief>();
    ASSERT_EQ(Application::Instance()->GetState(), debrief);
    ASSERT_FALSE(debrief->GetOutcomeLines().empty());
    EXPECT_EQ(debrief->GetOutcomeLines()[0].rfind("The valley is scouted", 0), 0u) << debrief->GetOutcomeLines()[0];
}

} // namespace
