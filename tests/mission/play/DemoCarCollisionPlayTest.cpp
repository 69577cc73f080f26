// The demo car driven into the demo valley's buildings and its parked truck through the real
// program: at the bunker's wall and the truck's tail it stops outside, and with one front corner
// on a corner of the house it stops and swings round, never into any of them (the level rays from
// its centre that it collided with before missed the house's corner and left parked vehicles out).
#include "tests/mission/DemoProgramFixture.h"

#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/map/MapObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The car's body: 3.1 across and 7.5 along from its centre (its model).
constexpr float kCarHalfWidth = 3.1f, kCarHalfLength = 7.5f;

class DemoCarCollisionPlayTest : public DemoProgramFixture {};

} // namespace

TEST_F(DemoCarCollisionPlayTest, DrivenIntoTheBunkerTheTruckAndTheHouseTheCarStaysOutside)
{
    struct Case {
        const char* name;
        float x, z;       // the car's start, facing north (+z)
        float minX, maxX; // the building's footprint (the house's and the bunker's walls)
        float minZ, maxZ;
        float minTurn; // |forward.x| at the end at least this
    };
    const Case cases[] = {
        // The bunker's south wall, straight on.
        {"the bunker", -100.0f, 72.0f, -113.0f, -87.0f, 103.0f, 137.0f, 0.0f},
        // The house's south-west corner under the car's right front corner, a unit in.
        // The parked truck's tail (its placeholder), straight on.
        {"the parked truck", -25.0f, 0.0f, -29.0f, -21.0f, 23.0f, 45.0f, 0.0f},
        {"a corner of the house", 160.0f - 6.0f - kCarHalfWidth + 1.0f, -12.0f, 154.0f, 166.0f, 15.0f, 25.0f, 0.1f},
    };
    PassengerVehicleItem* car = NamedVehicle("Demo Car");
    ASSERT_NE(car, nullptr) << programrun::ReadFile("q3D.log");
    MapObject* placeholder = car->GetLinkedObject();
    ASSERT_NE(placeholder, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parked car moved to the start, and the leader put at its wheel.
        if (car->owner != nullptr) {
            play.Tap(SDL_SCANCODE_E, 2);
            play.Turn(10);
        }
        ASSERT_EQ(car->owner, nullptr);
        const float ground = play.mission->GetGroundHeight(Vector3(c.x, 200.0f, c.z));
        placeholder->SetPosition(c.x, ground, c.z);
        placeholder->SetRotation(Matrix3());
        car->AttachToMapObject(placeholder, true);
        ASSERT_TRUE(play.mission->level.vehicles->Enter(*car, *play.Leader()));
        play.Turn(20);

        // Full throttle for five seconds; every frame, no corner of the body inside the walls (a
        // unit of slack for the push-out within a frame).
        float furthest = -1e30f;
        int inside = 0;
        std::string where;
        play.PushKey(SDL_SCANCODE_W, true);
        for (int frame = 0; frame < 150; ++frame) {
            play.Turn();
            const Matrix3& turn = car->body->rotation;
            const Vector3 ahead(turn(2, 0), 0.0f, turn(2, 2));
            const Vector3 side(turn(0, 0), 0.0f, turn(0, 2));
            const Vector3 centre = car->body->position;
            furthest = std::max(furthest, centre.z);
            for (float a : {-1.0f, 1.0f})
                for (float s : {-1.0f, 1.0f}) {
                    const Vector3 corner = centre + ahead * (a * kCarHalfLength) + side * (s * kCarHalfWidth);
                    if (corner.x > c.minX + 1.0f && corner.x < c.maxX - 1.0f && corner.z > c.minZ + 1.0f &&
                        corner.z < c.maxZ - 1.0f && inside++ == 0) {
                        char text[120];
                        std::snprintf(text, sizeof text, "frame %d: a corner at (%.1f, %.1f)", frame, corner.x, corner.z);
                        where = text;
                    }
                }
        }
        play.PushKey(SDL_SCANCODE_W, false);
        EXPECT_EQ(inside, 0) << where;
        // It got there: its front reached the walls' line.
        EXPECT_GT(furthest + kCarHalfLength, c.minZ - 2.0f);
        // A corner hit swings it round.
        EXPECT_GE(std::fabs(car->GetForward().x), c.minTurn);
        // And it is still on its wheels.
        EXPECT_GT(car->body->rotation(1, 1), 0.8f);
        for (int i = 0; i < 300 && !(car->GetSpeed() < PassengerVehicleItem::kExitSpeed); ++i) {
            play.PushKey(SDL_SCANCODE_SPACE, true);
            play.Turn();
        }
        play.PushKey(SDL_SCANCODE_SPACE, false);
    }
}
