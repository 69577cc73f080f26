// Where the centre of the view sends the squad on the demo level: a map object is not walked
// into (the point stops 3 units short of it, on the floor), and a loose item nearer than the map
// is told apart from the ground.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/level/RunningLevel.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "characters/player/SquadCommandView.h"
#include "engine/camera/Camera.h"
#include "engine/mesh/qMesh.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MoveOrderPickTest : public DemoLevelTest {};

// The camera taken off the soldier and put at the eye, looking along +x.
void LookAlongX(Camera& camera, const Vector3& eye)
{
    camera.Detach();
    camera.rotation = Matrix3();
    camera.rotation.m[0] = 0.0f, camera.rotation.m[2] = -1.0f; // right: -z
    camera.rotation.m[6] = 1.0f, camera.rotation.m[8] = 0.0f;  // forward: +x
    camera.position = eye;
    camera.UpdateTransform(0.0f);
}

} // namespace

TEST_F(MoveOrderPickTest, AMoveOrderAtAMapObjectStopsThreeUnitsShortAndALooseItemInFrontIsNotTheGround)
{
    MissionState* mission = Load(5);
    World& world = *mission->level.world;
    Camera& camera = *mission->level.camera;

    // A map object the view along +x meets first, from 30 units off.
    bool aimed = false;
    HitResult ray;
    PickResult hit;
    for (MapObject* object = world.GetFirstObject(); object && !aimed; object = object->next) {
        const LibraryObject* library = object->GetLibraryEntry();
        if (object->hidden || !library || !library->mesh || library->mesh->GetRadius() * object->GetScale() < 3.0f)
            continue;
        const Vector3 at = object->GetPosition() + Vector3(0.0f, 2.0f, 0.0f);
        LookAlongX(camera, at - Vector3(30.0f, 0.0f, 0.0f));
        ASSERT_TRUE(mission->GetCenterRay(ray));
        aimed = world.Pick(ray, &hit, camera.GetFar(), nullptr) && hit.object == object && hit.distance > 6.0f;
    }
    ASSERT_TRUE(aimed) << "an object of the demo map stands clear to be looked at";

    Vector3 point;
    Character* picked = nullptr;
    ASSERT_EQ(RunningLevel::Command().PickMoveTarget(&point, &picked), 3);
    Vector3 along = ray.direction;
    along.Normalize();
    const Vector3 short3 = ray.origin + along * (hit.distance - 3.0f);
    EXPECT_NEAR(point.x, short3.x, 0.01f);
    EXPECT_NEAR(point.z, short3.z, 0.01f);
    EXPECT_NEAR(point.y, mission->GetGroundHeight(short3 + Vector3(0.0f, 1.0f, 0.0f)), 0.01f) << "on the floor";

    // A weapon dropped halfway is what the order meets: a loose item, not the ground.
    Player* leader = mission->roster.localSquad->GetMember(0);
    CarriedItem* weapon = leader->GetHeldItem();
    ASSERT_NE(weapon, nullptr);
    leader->DropItem(weapon, ray.origin + along * (hit.distance * 0.5f));
    weapon->position = ray.origin + along * (hit.distance * 0.5f);
    weapon->UpdateTransform(0.0f);
    HitResult itemRay = ray;
    ASSERT_NE(mission->RayCastItems(itemRay), nullptr) << "the dropped weapon lies on the view's line";
    EXPECT_EQ(RunningLevel::Command().PickMoveTarget(&point, &picked), 2);
}
