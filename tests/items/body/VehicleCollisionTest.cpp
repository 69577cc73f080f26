// A driven car's body against obstacles, through the vehicle's own sub-steps: its body box meets
// what stands in its way at any height and at any angle, and the impact stops, turns, tilts and
// deflects it along the surface it met.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/items/body/VehicleFixture.h"

namespace {

struct BodyTrack {
    float smallestGap = 1e30f; // the body centre's least distance in front of the obstacle's near face
    float largestTilt = 0.0f;  // the up axis' largest lean from the vertical, as 1 - up.y
};

struct CollisionCase {
    const char* name;
    Vector3 centre; // the obstacle's, on the flat ground at y 0
    Vector3 half;
    float yaw;
    float pitch;
    // What the run must show.
    float stopBefore;  // the body's centre ends short of this z
    float minTurn;     // |forward.x| at the end at least this
    float minTilt;     // the body leant at least this (1 - up.y) at some time
    float minSideways; // moved at least this far across, the way the near face's normal points (-1: no test)
};

class VehicleCollisionTest : public VehicleTest {
protected:
    // The car placed at the origin facing +z, then driven forward for six seconds.
    BodyTrack Run(VehicleItem& car, const MeshNode& obstacle, const Vector3& half)
    {
        BodyTrack track;
        const Vector3 normal = -Vector3(obstacle.rotation(2, 0), obstacle.rotation(2, 1), obstacle.rotation(2, 2));
        const float face = normal.Dot(obstacle.position) + half.z;
        for (int i = 0; i < 360; ++i) {
            car.controls.forward = 1;
            car.VehicleItem::Update(1.0f / 60.0f);
            track.smallestGap = std::min(track.smallestGap, normal.Dot(car.body->position) - face);
            track.largestTilt = std::max(track.largestTilt, 1.0f - car.body->rotation(1, 1));
        }
        return track;
    }
};

TEST_F(VehicleCollisionTest, TheBodyBoxMeetsObstaclesAndTheImpactMovesIt)
{
    // The car is 6 wide (x -3..3) and 14 long, its body about 1 to 3.4 above the ground; unhindered
    // it is far past z 200 after six seconds. The level rays from its centre (about 2.2 up) along
    // the world axes that it collided with before missed the low and the high obstacle, and never
    // turned, tilted or deflected it.
    const CollisionCase cases[] = {
        // Only its right front corner meets the end of a wall: it stops and swings round.
        {"corner into a wall", {9.0f, 3.0f, 40.0f}, {6.5f, 3.0f, 1.0f}, 0.0f, 0.0f, 33.5f, 0.1f, 0.0f, -1.0f},
        // A wall across its way at 45 degrees: pushed out along the wall's normal, it moves off
        // to the side and turns, instead of straight back along a world axis.
        {"diagonal wall", {0.0f, 3.0f, 40.0f}, {30.0f, 3.0f, 1.0f}, 0.7853982f, 0.0f, 33.5f, 0.1f, 0.0f, 0.5f},
        // A kerb-high block under the body, below the old rays.
        {"low obstacle", {0.0f, 0.9f, 40.0f}, {12.0f, 0.9f, 1.0f}, 0.0f, 0.0f, 32.5f, 0.0f, 0.0f, -1.0f},
        // A beam at roof height, above the old rays.
        {"high obstacle", {0.0f, 3.9f, 40.0f}, {12.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 32.5f, 0.0f, 0.0f, -1.0f},
        // A bank at 45 degrees running slantwise into its way from the left: the car meets it with
        // its side, leans over and is turned along it.
        {"bank", {-8.0f, 0.0f, 40.0f}, {40.0f, 3.0f, 3.0f}, 1.6707963f, 0.7853982f, 1e30f, 0.2f, 0.012f, -1.0f},
    };
    for (const CollisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        obstacles.nodes.clear();
        MeshNode& obstacle = AddObstacle(c.centre, c.half, c.yaw, c.pitch);
        auto car = MakeCar();
        Place(*car, 0.0f, 0.0f);
        const BodyTrack track = Run(*car, obstacle, c.half);
        EXPECT_LT(car->body->position.z, c.stopBefore);
        EXPECT_GE(std::fabs(car->GetForward().x), c.minTurn);
        EXPECT_GE(track.largestTilt, c.minTilt);
        if (c.minSideways >= 0.0f) {
            const float normalX = -obstacle.rotation(2, 0);
            EXPECT_GE(car->body->position.x * (normalX > 0.0f ? 1.0f : -1.0f), c.minSideways);
            // And never through the wall: its centre stays half a length in front of it.
            EXPECT_GT(track.smallestGap, 5.0f);
        }
        // Whatever it met, it is still on its wheels.
        EXPECT_TRUE(std::isfinite(car->body->position.x) && std::isfinite(car->body->position.y));
        EXPECT_GT(car->body->rotation(1, 1), 0.9f);
    }
}

} // namespace
