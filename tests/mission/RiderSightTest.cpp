// A soldier in the demo map's car is seen through the car's own model, which holds his eye: his
// vehicle is left out of the sight line to him.
#include "tests/mission/DemoLevelFixture.h"

#include "characters/ai/AISensor.h"
#include "characters/player/Player.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "world/PickResult.h"
#include "world/World.h"
#include "world/map/MapObject.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class RiderSightTest : public DemoLevelTest {
protected:
    // How well the observer, looking every way, makes the rider's eye out (the sight factor).
    static float SightFactor(Enemy& observer, Character& rider)
    {
        // A standing man's eye, 5.5 above his feet.
        const Vector3 eye = observer.position + Vector3(0.0f, 5.5f, 0.0f);
        Vector3 riderEye;
        rider.GetHeadPosition(&riderEye);
        observer.sensor.SetView(eye, Matrix3());
        observer.sensor.viewConeCos = -2.0f;
        StimulusSource record;
        record.position = riderEye;
        record.visibility = 1.0f;
        SenseResult result;
        float factor = 0.0f;
        static_cast<AI&>(observer).Sense(&rider, record, observer.position.DistanceSquared(rider.position), 0.0f, result,
                                          &factor);
        return factor;
    }
};

} // namespace

TEST_F(RiderSightTest, ARiderIsSeenThroughTheCarHeSitsIn)
{
    MissionState* mission = Load(1);
    auto* car = NamedVehicle<PassengerVehicleItem>(mission, "Demo Car");
    ASSERT_NE(car, nullptr);
    Player* rider = mission->roster.localSquad->GetMember(0);
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, *rider));
    for (int i = 0; i < 10; ++i) {
        car->Update(frame);
        rider->Think();
    }
    ASSERT_TRUE(rider->IsRiding() || rider->GetHeldItem() == car);
    ASSERT_EQ(mission->level.vehicles->RidingVehicle(rider), car);
    MapObject* shell = car->GetLinkedObject();
    ASSERT_NE(shell, nullptr);

    // An enemy on the ground 40 units in front of the car.
    Vector3 ahead(car->body->rotation.m[6], 0.0f, car->body->rotation.m[8]);
    ahead.Normalize();
    Enemy* observer = LoneEnemyOnFoot(mission, car->body->position.x, car->body->position.z);
    ASSERT_NE(observer, nullptr);
    observer->roles |= Character::Inactive;
    const Vector3 at = car->body->position + ahead * 40.0f;
    observer->SetPosition(at.x, mission->GetGroundHeight(at + Vector3(0.0f, 50.0f, 0.0f)), at.z);

    {
        const Vector3 eye = observer->position + Vector3(0.0f, 5.5f, 0.0f);
        Vector3 riderEye;
        rider->GetHeadPosition(&riderEye);
        HitResult ray;
        ray.Clear();
        ray.origin = eye;
        ray.direction = riderEye - eye;
        PickResult hit;
        const bool solid = mission->level.world->Pick(ray, &hit, ray.direction.Length(), nullptr);
        EXPECT_GT(SightFactor(*observer, *rider), 0.5f)
            << "the rider's own car hides him; line " << ray.direction.Length() << " blocked " << solid << " at "
            << hit.distance << " by " << (hit.object ? "an object" : "the ground") << " car "
            << Distance2D(shell->GetPosition(), eye.x, eye.z) << " away, rider's eye " << riderEye.y << " observer's "
            << eye.y << " sight range " << observer->sensor.sightRange;
    }

    // The car's model holds his eye: counted as any vehicle it would hide him.
    std::function<MapObject*(Character*)> riding = mission->links.ridingVehicleObject;
    ASSERT_TRUE(riding);
    EXPECT_EQ(riding(rider), shell);
    EXPECT_EQ(riding(observer), nullptr);
    mission->links.ridingVehicleObject = nullptr;
    EXPECT_EQ(SightFactor(*observer, *rider), 0.0f) << "the eye lies outside the car's model";
    mission->links.ridingVehicleObject = riding;
    EXPECT_GT(SightFactor(*observer, *rider), 0.5f);
}
