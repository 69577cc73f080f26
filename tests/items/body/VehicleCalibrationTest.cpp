// The vehicle set-up keeps the speed at which the calibration finds the steered vehicle sliding.

#include <gtest/gtest.h>

#include "tests/items/body/VehicleFixture.h"

namespace {

TEST_F(VehicleTest, TheSetUpKeepsTheCalibratedSlidingSpeed)
{
    auto car = MakeCar();
    const double kept = car->GetModel().GetSuggestedDynamicVelocity();
    EXPECT_GT(kept, 0.0);
    // The same run on a copy of the model at the vehicle's suggested step (kept narrowed to a
    // float) gives the same answer.
    VehicleModel copy(car->GetModel());
    EXPECT_NEAR(SuggestedDynamicVelocity(copy, car->suggestedTimeStep), kept, 0.02 * kept);
}

} // namespace
