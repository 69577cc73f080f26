// The demo tank met as a player meets it, through the real program: beside the parked tank the
// leader looks at its hull and presses the use key, and he drives it; walkers pushed into the
// parked tank stop at its hull.
#include "tests/mission/DemoProgramFixture.h"
#include "tests/mission/play/TankHull.h"

#include "items/vehicles/TankVehicleItem.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DemoTankUsePlayTest : public DemoProgramFixture {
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
        const Matrix3& turn = tank->body->rotation;
        ahead = Vector3(turn(2, 0), 0.0f, turn(2, 2));
        ahead.Normalize();
        side = Vector3(ahead.z, 0.0f, -ahead.x);
        centre = tank->body->position;
    }

    // The leader put down on the ground at the point, facing the tank.
    void PlaceLeader(const Vector3& at)
    {
        World* world = play.mission->level.world;
        play.Leader()->SetPosition(at.x, world->GetFloorHeight(at + Vector3(0.0f, 30.0f, 0.0f), nullptr), at.z);
        play.Turn(2);
        play.LookAt(centre, 45);
    }

    void PressUse()
    {
        play.PushKey(SDL_SCANCODE_E, true);
        play.Turn();
        play.PushKey(SDL_SCANCODE_E, false);
        play.Turn(2);
    }

    // Where the leader stands in the tank's own axes: across and along its hull.
    void InTankAxes(float& across, float& along) const
    {
        const Vector3 way = play.Leader()->position - centre;
        across = way.Dot(side);
        along = way.Dot(ahead);
    }

    std::string Where() const
    {
        const Vector3 at = play.Leader()->position;
        char text[128];
        std::snprintf(text, sizeof text, "the leader stands at (%.1f, %.1f, %.1f), the tank at (%.1f, %.1f, %.1f)", at.x,
                      at.y, at.z, centre.x, centre.y, centre.z);
        return text;
    }

    TankVehicleItem* tank = nullptr;
    Vector3 ahead, side, centre;
};

} // namespace

TEST_F(DemoTankUsePlayTest, BesideTheTankTheUseKeyPutsTheLeaderAtItsControlsAndHeDrivesAndFires)
{
    PlaceLeader(centre + side * 9.0f);
    PressUse();
    ASSERT_EQ(tank->owner, play.Leader()) << Where();
    EXPECT_EQ(play.Leader()->GetHeldItem(), tank);

    // Forward for two seconds: the tank leaves its place.
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(60);
    play.PushKey(SDL_SCANCODE_W, false);
    play.Turn(30);
    const Vector3 moved = tank->body->position - centre;
    EXPECT_GT(std::hypot(moved.x, moved.z), 2.0f);

    // The left button fires the main gun once the turret has locked.
    const int shots = tank->GetShotsFired();
    play.PushButton(SDL_BUTTON_LEFT, true);
    play.Turn();
    play.PushButton(SDL_BUTTON_LEFT, false);
    for (int frame = 0; frame < 150 && tank->GetShotsFired() == shots; ++frame)
        play.Turn();
    EXPECT_EQ(tank->GetShotsFired(), shots + 1);
    EXPECT_EQ(tank->owner, play.Leader());
}

TEST_F(DemoTankUsePlayTest, AWalkerPushedIntoTheParkedTankStopsAtItsHull)
{
    struct Case {
        const char* name;
        float across, along; // the start, in the tank's axes
    };
    const Case cases[] = {
        {"from its side", 14.0f, 0.0f},
        {"from its front", 0.0f, 18.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceLeader(centre + side * c.across + ahead * c.along);
        // Aimed through the hull to its far side: he walks until the frames run out.
        const Vector3 beyond = centre - side * c.across - ahead * c.along;
        play.WalkTo(beyond.x, beyond.z, false, 150, 1.0f);
        float across = 0.0f, along = 0.0f;
        InTankAxes(across, along);
        EXPECT_FALSE(std::fabs(across) < kHullHalfWidth && std::fabs(along) < kHullHalfLength) << Where();
        // Still on the side he came from.
        EXPECT_GT(across * c.across + along * c.along, 0.0f) << Where();
        EXPECT_EQ(tank->owner, nullptr);
    }
}

// The tank's crosshair follows the pointer; getting out, the leader looks where the tank pointed,
// and his view does not swing by the way the pointer went while he aimed.
TEST_F(DemoTankUsePlayTest, GettingOutAfterAimingTheLeaderLooksWhereTheTankPoints)
{
    PlaceLeader(centre + side * 9.0f);
    PressUse();
    ASSERT_EQ(tank->owner, play.Leader()) << Where();
    for (int frame = 0; frame < 10; ++frame) {
        play.MoveMouse(25, -8);
        play.Turn();
    }
    play.Turn(10);
    PressUse();
    ASSERT_EQ(tank->owner, nullptr) << Where();
    play.Turn(5);
    const Matrix3& turn = tank->body->rotation;
    Vector3 pointed(turn(2, 0), 0.0f, turn(2, 2));
    pointed.Normalize();
    const float heading = std::acos(std::clamp(play.LookAhead().Dot(pointed), -1.0f, 1.0f));
    EXPECT_LT(heading, 0.05f) << "the view turned " << heading << " rad from the tank's heading on getting out";
}
