// The squad mate told to follow while her leader drives the demo tank, played through the real
// program: she keeps off the hull and out from in front of it, and behind it wherever he drives
// and turns, out of the way of its tracks and its gun.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/mission/play/TankHull.h"

#include "characters/ai/Soldier.h"
#include "characters/player/Player.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/rules/Squad.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class SquadMateBesideTankPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (CarriedItem* item : play.mission->level.looseItems)
            if (std::strcmp(item->name, "Demo Tank") == 0)
                tank = dynamic_cast<TankVehicleItem*>(item);
        ASSERT_NE(tank, nullptr) << programrun::ReadFile("q3D.log");
        Squad* squad = play.mission->roster.localSquad;
        ASSERT_EQ(squad->GetMemberCount(), 2);
        mate = squad->GetMember(1);
    }

    void TearDown() override
    {
        // The developer's switch is the program's, not the level's: off again for the plays after.
        if (sensesOff)
            EXPECT_TRUE(play.mission->ExecuteCommand("ulmar"));
        DemoProgramFixture::TearDown();
    }

    // The tank's flat axes now: ahead (where its hull and gun point) and to its right.
    void Axes(Vector3& ahead, Vector3& side) const
    {
        const Matrix3& turn = tank->body->rotation;
        ahead = Vector3(turn(2, 0), 0.0f, turn(2, 2));
        ahead.Normalize();
        side = Vector3(ahead.z, 0.0f, -ahead.x);
    }

    // Where the mate stands in the tank's axes: across and along its hull.
    void MateInTankAxes(float& across, float& along) const
    {
        Vector3 ahead, side;
        Axes(ahead, side);
        const Vector3 way = mate->position - tank->body->position;
        across = way.Dot(side);
        along = way.Dot(ahead);
    }

    std::string Where() const
    {
        float across = 0.0f, along = 0.0f;
        MateInTankAxes(across, along);
        char text[160];
        std::snprintf(text, sizeof text, "the mate stands %.1f across and %.1f along the tank (state %d, health %.0f)",
                      double(across), double(along), mate->state, double(mate->health));
        return text;
    }

    // Drives with the keys held for the frames, then lets the tank roll out.
    void Drive(std::initializer_list<SDL_Scancode> keys, int frames)
    {
        for (SDL_Scancode key : keys)
            play.PushKey(key, true);
        play.Turn(frames);
        for (SDL_Scancode key : keys)
            play.PushKey(key, false);
        play.Turn(30);
    }

    TankVehicleItem* tank = nullptr;
    Player* mate = nullptr;
    bool sensesOff = false;
};

} // namespace

TEST_F(SquadMateBesideTankPlayTest, TheFollowingMateKeepsBehindTheTankOutOfTheWayOfItsGun)
{
    // The leader takes the tank from beside it and tells the mate to follow; she starts in front
    // of its gun.
    Vector3 ahead, side;
    Axes(ahead, side);
    World* world = play.mission->level.world;
    const Vector3 centre = tank->body->position;
    const Vector3 beside = centre + side * 9.0f, before = centre + ahead * 20.0f;
    play.Leader()->SetPosition(beside.x, world->GetFloorHeight(beside + Vector3(0.0f, 30.0f, 0.0f), nullptr), beside.z);
    mate->SetPosition(before.x, world->GetFloorHeight(before + Vector3(0.0f, 30.0f, 0.0f), nullptr), before.z);
    // No enemy comes into it: the tank's noise draws the map's enemies to it within the play, and
    // once they fire on the squad she rightly fights back instead of following. The developer's
    // switch turns every AI's senses off; on hold fire besides.
    ASSERT_TRUE(play.mission->ExecuteCommand("plumbquart"));
    ASSERT_TRUE(play.mission->ExecuteCommand("ulmar"));
    sensesOff = true;
    mate->fireMode = HoldFire;
    play.Turn(2);
    play.LookAt(centre, 45);
    play.Tap(SDL_SCANCODE_E, 2);
    ASSERT_EQ(tank->owner, play.Leader());
    // The follow order as the command keys give it (they do not reach the squad from the tank).
    mate->order = OrderFollow;
    mate->SetOrder(OrderFollow);
    ASSERT_NE(mate->formationLink, nullptr);

    // Standing, then a turn, a drive ahead and a turn again (on open ground: straight ahead of the
    // tank's place, downhill, stands a tree it would run into and stick at); after each, once she
    // has had the time to close up, she stands off the hull and never ahead of its front, and
    // behind it once it has driven, following. Each leg is checked to have moved the tank as it
    // says, so that none passes with the tank stuck.
    struct Leg {
        const char* name;
        std::initializer_list<SDL_Scancode> keys;
        int frames;
        bool behind;
        float leastTravel; // units
        float leastTurn;   // cosine of the heading's change, at most
    };
    const Leg legs[] = {
        {"standing", {}, 1, false, 0.0f, 1.0f},
        {"turned left", {SDL_SCANCODE_W, SDL_SCANCODE_A}, 40, true, 10.0f, 0.7f},
        {"driven ahead", {SDL_SCANCODE_W}, 60, true, 20.0f, 1.0f},
        {"turned left again", {SDL_SCANCODE_W, SDL_SCANCODE_A}, 40, true, 10.0f, 0.7f},
    };
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.name);
        const Vector3 from = tank->body->position;
        Vector3 heading, unused;
        Axes(heading, unused);
        Drive(leg.keys, leg.frames);
        Vector3 headingNow;
        Axes(headingNow, unused);
        const Vector3 travel = tank->body->position - from;
        EXPECT_GE(std::hypot(travel.x, travel.z), leg.leastTravel) << "the tank did not drive";
        EXPECT_LE(heading.Dot(headingNow), leg.leastTurn) << "the tank did not turn";
        play.Turn(300);
        float across = 0.0f, along = 0.0f;
        MateInTankAxes(across, along);
        EXPECT_LT(along, leg.behind ? -kHullHalfLength : kHullHalfLength) << Where();
        EXPECT_FALSE(std::fabs(across) < kHullHalfWidth + 1.0f && std::fabs(along) < kHullHalfLength + 1.0f) << Where();
        EXPECT_LT(std::hypot(across, along), 60.0f) << Where();
        EXPECT_EQ(mate->order, OrderFollow);
        EXPECT_EQ(mate->state, StateFollow) << Where();
    }
}
