// The demo mission played to its end by the real program, headless, with a player's keys and
// mouse: the house reached, the guard post used, the fuel tank shot until it goes, and the exit
// zone reached wins it, the guards and their dog standing aside so that the route, not a fight, is
// what is played; a squad that stands before the guards until it falls loses it.

#include "tests/mission/DemoProgramFixture.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/Squad.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class DemoMissionEndTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        mission = play.mission;
        for (Character* character : mission->level.characters)
            if (character->kind != Character::SquadKind)
                character->roles |= Character::Inactive;
        play.Turn(45);
    }

    void TearDown() override
    {
        play.beforeFrame = nullptr;
        DemoProgramFixture::TearDown();
    }

    MapObject* Entry(const char* name) const
    {
        for (MapObject* object = mission->level.world->GetFirstObject(); object; object = object->next) {
            const LibraryObject* library = object->GetLibraryEntry();
            if (library && library->entry && std::strcmp(library->entry->objectName, name) == 0)
                return object;
        }
        return nullptr;
    }

    // Every squad member put down at the point (each a little aside), standing on the ground.
    void PutSquad(const Vector3& at)
    {
        Squad* squad = mission->roster.localSquad;
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            const Vector3 spot = at + Vector3(0.0f, 0.0f, float(i) * 3.0f);
            const float ground = mission->GetGroundHeight(Vector3(spot.x, 300.0f, spot.z));
            squad->GetMember(i)->SetPosition(spot.x, ground + 4.0f, spot.z);
            squad->GetMember(i)->PlaceAt(spot.x, ground + 4.0f, spot.z);
        }
        play.Turn(5);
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
        for (int i = 0; i < 120 && !onTarget(); ++i)
            play.FrameTowards(point, true);
        return onTarget();
    }

    // The rifle fired a round a click, three clicks a second, the aim kept, until the tank goes.
    bool ShootUntilDestroyed(MapObject* tank, DestroyableProp* prop)
    {
        const Vector3 centre = tank->GetPosition() + Vector3(0.0f, 3.0f, 0.0f);
        for (int i = 0; i < 900 && !prop->destroyed; ++i) {
            if (i % 10 < 2)
                play.PushButton(SDL_BUTTON_LEFT, i % 10 == 0);
            play.FrameTowards(centre, true);
        }
        play.PushButton(SDL_BUTTON_LEFT, false);
        play.Turn(2);
        return prop->destroyed;
    }

    std::string Where() const
    {
        std::ostringstream text;
        const Vector3 at = play.Leader()->position;
        text << "leader at (" << at.x << ", " << at.z << "), objective " << mission->GetCurrentObjective() << ", log:\n"
             << programrun::ReadFile("q3D.log");
        return text.str();
    }

    MissionState* mission = nullptr;
};

TEST_F(DemoMissionEndTest, TheHouseItsNoteThePostTheFuelTankAndTheExitZoneWinTheMission)
{
    TriggerProp* house = FindTrigger(1);
    TriggerProp* post = FindTrigger(3);
    MapObject* tank = Entry("FuelTank");
    ASSERT_TRUE(house && post && tank);
    auto* destroyable = static_cast<DestroyableProp*>(tank->FindProp(&DestroyablePropFactory));
    ASSERT_NE(destroyable, nullptr);

    // Walked up to the house: the first objective is done and the next one announced.
    const Vector3 door = house->object->GetPosition();
    PutSquad(door + Vector3(-70.0f, 0.0f, 0.0f));
    ASSERT_TRUE(play.WalkTo(door.x - 15.0f, door.z, true, 400, 4.0f)) << Where();
    play.Turn(3);
    ASSERT_TRUE(mission->IsTriggerFired(1)) << Where();
    EXPECT_EQ(mission->GetCurrentObjective(), 1);
    EXPECT_NE(std::string(Application::Instance()->GetCenterMessage()).find("Next Objective: Take the intelligence"),
              std::string::npos);

    // The note east of the house shows while the leader stands by it.
    MapObject* note = Entry("HouseNote");
    ASSERT_NE(note, nullptr);
    const Vector3 noteAt = note->GetPosition();
    PutSquad(noteAt + Vector3(-40.0f, 0.0f, 0.0f));
    ASSERT_TRUE(play.WalkTo(noteAt.x, noteAt.z, false, 400, 5.0f)) << Where();
    play.Turn(2);
    EXPECT_EQ(std::string(Application::Instance()->GetCenterMessage()).rfind("A note pinned to the door", 0), 0u)
        << Application::Instance()->GetCenterMessage();

    // At the guard post, the use key on it takes the intelligence.
    const Vector3 postAt = post->object->GetPosition();
    PutSquad(postAt + Vector3(-12.0f, 0.0f, 0.0f));
    ASSERT_TRUE(AimAt(post->object, postAt + Vector3(0.0f, 4.0f, 0.0f))) << Where();
    play.PushKey(SDL_SCANCODE_E, true);
    play.Turn(2);
    play.PushKey(SDL_SCANCODE_E, false);
    play.Turn(3);
    ASSERT_TRUE(mission->IsTriggerFired(3)) << Where();
    EXPECT_EQ(mission->GetCurrentObjective(), 2);

    // The fuel tank shot from a safe distance until it goes.
    PutSquad(tank->GetPosition() + Vector3(60.0f, 0.0f, 8.0f));
    ASSERT_TRUE(AimAt(tank, tank->GetPosition() + Vector3(0.0f, 3.0f, 0.0f))) << Where();
    ASSERT_TRUE(ShootUntilDestroyed(tank, destroyable)) << Where();
    play.Turn(3);
    EXPECT_TRUE(mission->IsTriggerFired(4));
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
    EXPECT_EQ(mission->GetCurrentObjective(), 3) << "the secondary lamp is left";

    // Into the exit zone: won.
    MapObject* exit = mission->level.exitZones[0];
    ASSERT_NE(exit, nullptr);
    const Vector3 exitAt = exit->GetPosition();
    PutSquad(exitAt + Vector3(30.0f, 0.0f, 0.0f));
    play.WalkTo(exitAt.x, exitAt.z, false, 400, 3.0f);
    // The others keep up at the leader's side.
    Squad* squad = mission->roster.localSquad;
    const Vector3 leaderAt = play.Leader()->position;
    for (int m = 1; m < squad->GetMemberCount(); ++m)
        squad->GetMember(m)->PlaceAt(leaderAt.x + 1.0f, leaderAt.y, leaderAt.z + 1.0f);
    play.Turn(3);
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Won) << Where();
    // The won game is kept under the objective count as the outcome begins.
    play.Turn(2);
    const std::string won = "Saves/DemoObj" + std::to_string(mission->level.definition.objectiveCount) + "-Auto.sav";
    EXPECT_TRUE(fs::exists(won)) << won;
}

TEST_F(DemoMissionEndTest, TheSquadStandingBeforeTheGuardsUntilTheyFallLosesTheMission)
{
    // The guards and the dog awake again, the squad put down in the open before the eastern guard.
    for (Character* character : mission->level.characters)
        if (character->kind != Character::SquadKind)
            character->roles &= ~Character::Inactive;
    PutSquad(Vector3(225.0f, 0.0f, -60.0f));
    // The mates stand there with their fire held, however the guards' fire calls on them to
    // return it: a squad that fights back makes it a battle whose end is chance, not a stand.
    Squad* squad = mission->roster.localSquad;
    play.beforeFrame = [squad] {
        for (int i = 1; i < squad->GetMemberCount(); ++i)
            squad->GetMember(i)->fireMode = HoldFire;
    };
    for (int i = 0; i < 3600 && mission->GetMissionResult() == MissionResult::Running; ++i)
        play.Turn();
    play.beforeFrame = nullptr;
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Lost) << Where();
    for (int i = 0; i < squad->GetMemberCount(); ++i)
        EXPECT_LE(squad->GetMember(i)->health, 0) << "member " << i;
}

} // namespace
