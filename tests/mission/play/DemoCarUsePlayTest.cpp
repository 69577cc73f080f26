// The demo car met as a player meets it, through the real program: beside the parked car and
// facing it, the crosshair's label offers the car and the use key puts the leader at its wheel,
// whether he looks at its cabin, down at its side or before it, or level over its roof; walked up to from the start, it is
// entered, driven and left again with the use key; a walker pushed into the parked car stops at
// its body.
#include "tests/mission/DemoProgramFixture.h"

#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class DemoCarUsePlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        car = NamedVehicle("Demo Car");
        ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
        TakeCarsPlace();
    }

    // The parked car's axes and centre, where it stands now.
    void TakeCarsPlace()
    {
        const Matrix3& turn = car->body->rotation;
        ahead = Vector3(turn(2, 0), 0.0f, turn(2, 2));
        ahead.Normalize();
        side = Vector3(ahead.z, 0.0f, -ahead.x);
        centre = car->body->position;
    }

    // The leader put down on the ground at the point.
    void PlaceLeader(const Vector3& at)
    {
        World* world = play.mission->level.world;
        play.Leader()->SetPosition(at.x, world->GetFloorHeight(at + Vector3(0.0f, 30.0f, 0.0f), nullptr), at.z);
        play.Turn(2);
    }

    // Waits until the car is slow enough to leave, and leaves it with the use key.
    void GetOut()
    {
        for (int i = 0; i < 300 && !(car->GetSpeed() < PassengerVehicleItem::kExitSpeed); ++i)
            play.Turn();
        play.Tap(SDL_SCANCODE_E, 2);
        play.Turn(10);
    }

    std::string Label() const { return play.mission->ObjectLabel(play.Leader()); }

    std::string Where() const
    {
        const Vector3 at = play.Leader()->position;
        char text[160];
        std::snprintf(text, sizeof text, "the leader stands at (%.1f, %.1f, %.1f) pitched %.2f, the car at (%.1f, %.1f, %.1f)",
                      at.x, at.y, at.z, play.Leader()->GetPitch(), centre.x, centre.y, centre.z);
        return text;
    }

    PassengerVehicleItem* car = nullptr;
    Vector3 ahead, side, centre;
};

// The car's body: 3.1 across and 7.5 along from its centre (its model).
constexpr float kBodyHalfWidth = 3.1f, kBodyHalfLength = 7.5f;

} // namespace

TEST_F(DemoCarUsePlayTest, BesideTheCarFacingItTheLabelOffersItAndTheUseKeyPutsTheLeaderAtTheWheel)
{
    enum Look { AtCar, Level, AtGroundBefore };
    struct Case {
        const char* name;
        float gap;    // from the car's side
        Look look;
        float height; // of the point on the car he looks at, above its centre
    };
    const Case cases[] = {
        {"close, looking down at its sill", 2.0f, AtCar, -1.0f},
        {"close, looking at its cabin", 2.0f, AtCar, 2.0f},
        {"close, looking level over its roof", 2.0f, Level, 0.0f},
        {"6 away, looking down at its side", 6.0f, AtCar, -0.5f},
        {"6 away, looking down at the ground before it", 6.0f, AtGroundBefore, 0.0f},
        {"10 away, looking down at its side", 10.0f, AtCar, -0.5f},
        {"10 away, looking at its cabin", 10.0f, AtCar, 2.0f},
        {"10 away, looking level over its roof", 10.0f, Level, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TakeCarsPlace();
        const Vector3 at = centre + side * (kBodyHalfWidth + c.gap);
        PlaceLeader(at);
        const float eye = play.mission->level.camera->world.GetTranslation().y;
        switch (c.look) {
        case AtCar: play.LookAt(centre + Vector3(0.0f, c.height, 0.0f), 60); break;
        case Level: play.LookAt(centre - side * 60.0f + Vector3(0.0f, eye - centre.y, 0.0f), 60); break;
        case AtGroundBefore: {
            Vector3 before = at - side * 2.0f;
            before.y = play.mission->GetGroundHeight(before + Vector3(0.0f, 30.0f, 0.0f));
            play.LookAt(before, 60);
            break;
        }
        }
        EXPECT_EQ(Label(), "Use Demo Car (0/4)") << Where();
        play.Tap(SDL_SCANCODE_E, 2);
        EXPECT_EQ(car->owner, play.Leader()) << Where();
        if (car->owner != play.Leader())
            continue;
        play.Turn(20);
        GetOut();
        ASSERT_EQ(car->owner, nullptr);
    }
}

TEST_F(DemoCarUsePlayTest, TheLeaderWalksToTheCarGetsInWithTheUseKeyDrivesItAndGetsOutWithIt)
{
    Player* leader = play.Leader();
    // From the start to the car's side, then turned to face it.
    const Vector3 beside = centre + side * (kBodyHalfWidth + 4.0f);
    ASSERT_TRUE(play.WalkTo(beside.x, beside.z, false, 900, 1.5f)) << Where();
    for (int i = 0; i < 45; ++i)
        play.FrameTowards(centre, false);
    EXPECT_EQ(Label(), "Use Demo Car (0/4)") << Where();
    play.Tap(SDL_SCANCODE_E, 2);
    ASSERT_EQ(car->owner, leader) << Where();
    EXPECT_TRUE(leader->IsRiding());

    // Forward for three seconds: the car leaves its place.
    play.Turn(30);
    play.PushKey(SDL_SCANCODE_W, true);
    play.Turn(90);
    play.PushKey(SDL_SCANCODE_W, false);
    const Vector3 moved = car->body->position - centre;
    EXPECT_GT(std::hypot(moved.x, moved.z), 5.0f);

    GetOut();
    EXPECT_EQ(car->owner, nullptr);
    EXPECT_FALSE(leader->IsRiding());
    EXPECT_EQ(leader->GetHeldItem() == car, false);
    EXPECT_GT(leader->health, 0);
}

TEST_F(DemoCarUsePlayTest, AWalkerPushedIntoTheParkedCarStopsAtItsBody)
{
    struct Case {
        const char* name;
        float across, along; // the start, in the car's axes
    };
    const Case cases[] = {
        {"from its side", 12.0f, 0.0f},
        {"from its front", 0.0f, 18.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceLeader(centre + side * c.across + ahead * c.along);
        const Vector3 beyond = centre - side * c.across - ahead * c.along;
        play.WalkTo(beyond.x, beyond.z, false, 150, 1.0f);
        const Vector3 way = play.Leader()->position - centre;
        const float across = way.Dot(side), along = way.Dot(ahead);
        EXPECT_FALSE(std::fabs(across) < kBodyHalfWidth && std::fabs(along) < kBodyHalfLength) << Where();
        EXPECT_GT(across * c.across + along * c.along, 0.0f) << Where();
        EXPECT_EQ(car->owner, nullptr);
    }
}
