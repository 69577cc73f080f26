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

#include <cmath>
#include <functional>

namespace {

class RiderSightTest : public DemoLevelTest {
protected:
    // How well the observer, looking every way from the eye, makes out a rider whose eye is at
    // `riderEye` (the sight factor).
    static float SightFactor(Enemy& observer, const Vector3& eye, Character& rider, const Vector3& riderEye)
    {
        observer.sensor.SetView(eye, Matrix3());
        observer.sensor.viewConeCos = -2.0f;
        StimulusSource record;
        record.position = riderEye;
        record.visibility = 1.0f;
        SenseResult result;
        float factor = 0.0f;
        static_cast<AI&>(observer).Sense(&rider, record, eye.DistanceSquared(riderEye), 0.0f, result, &factor);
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

    // The rider's eye in the middle of the car, two units above its floor; the observer's 40
    // units off, on the first side where nothing but the car stands between them.
    const Vector3 riderEye = car->body->position + Vector3(0.0f, 2.0f, 0.0f);
    Enemy* observer = LoneEnemyOnFoot(mission, riderEye.x, riderEye.z);
    ASSERT_NE(observer, nullptr);
    observer->roles |= Character::Inactive;
    Vector3 eye;
    bool clear = false;
    for (int side = 0; side < 8 && !clear; ++side) {
        const float angle = 0.7853982f * float(side);
        eye = riderEye + Vector3(std::sin(angle), 0.0f, std::cos(angle)) * 40.0f;
        HitResult ray;
        ray.Clear();
        ray.origin = eye;
        ray.direction = riderEye - eye;
        PickResult hit;
        clear = !mission->level.world->Pick(ray, &hit, 40.0f, nullptr) || hit.distance >= 40.0f;
    }
    ASSERT_TRUE(clear) << "no clear line to the car";
    EXPECT_GT(SightFactor(*observer, eye, *rider, riderEye), 0.5f) << "the rider's own car hides him";

    // The car's model holds his eye: counted as any vehicle it would hide him.
    std::function<MapObject*(Character*)> riding = mission->links.ridingVehicleObject;
    ASSERT_TRUE(riding);
    EXPECT_EQ(riding(rider), shell);
    EXPECT_EQ(riding(observer), nullptr);
    mission->links.ridingVehicleObject = nullptr;
    EXPECT_EQ(SightFactor(*observer, eye, *rider, riderEye), 0.0f) << "the eye lies outside the car's model";
    mission->links.ridingVehicleObject = riding;
    EXPECT_GT(SightFactor(*observer, eye, *rider, riderEye), 0.5f);

    // A mate seated with his leader rides outside the car's rider list; the car is his all the same.
    Player* mate = nullptr;
    for (int i = 1; i < mission->roster.localSquad->GetMemberCount() && !mate; ++i)
        if (Player* member = mission->roster.localSquad->GetMember(i); member->IsRiding())
            mate = member;
    ASSERT_NE(mate, nullptr) << "the squad sits in the car with its leader";
    EXPECT_EQ(riding(mate), shell);
    EXPECT_GT(SightFactor(*observer, eye, *mate, riderEye), 0.5f) << "the mate's car hides him";
}
