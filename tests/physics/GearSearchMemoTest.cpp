#include "physics/GearSearchMemo.h"
#include "tests/physics/TestVehicles.h"

#include <gtest/gtest.h>

namespace {

// The game's engine curve, and the same with one power sample a little lower.
constexpr double kSpeeds[] = {0, 153, 245, 347, 439, 549, 665, 791, 910, 1036, 1154};
constexpr double kPowers[2][11] = {{0, 1.1, 2.29, 3.63, 4.64, 5.63, 5.89, 5.6, 4.15, 2.0, 0},
                                   {0, 1.1, 2.29, 3.63, 4.64, 5.13, 5.89, 5.6, 4.15, 2.0, 0}};

struct SharedCase {
    const char* name;
    int curve;
    double maxForward, maxReverse;
    int forwardGears;
    double radius;
    int searches;  // the memo's after this vehicle
};

// Vehicles set up one after another on one memo, as a level sets up its vehicles.
const SharedCase kVehicles[] = {
    {"car", 0, 90, 8, 4, 1.1, 2},  // four forward gears, one reverse gear
    {"truck", 0, 60, 8, 4, 1.5, 2},
    {"second truck", 0, 60, 8, 4, 1.5, 2},
    {"tank", 0, 50, -8, 4, 1.5, 2},
    {"five forward gears", 0, 40, -10, 5, 0.4, 3},
    {"one forward gear, like a reverse gear", 0, 30, -3, 1, 0.3, 3},
    {"one sample of the curve lower", 1, 60, 8, 4, 1.5, 5},
    // Too fast for its tiny wheels: no candidate's gears exist, the memo's answers notwithstanding.
    {"no usable spacing", 0, 1e150, 8, 4, 1e-200, 6},
};

TEST(GearSearchMemo, VehiclesOfOneCurveAndGearCountGetThePlainSearchesGears)
{
    const int driving[4] = {0, 1, 1, 0};
    GearSearchMemo memo;
    for (const SharedCase& c : kVehicles) {
        // Each set up just before its drivetrain, so that its refusals are reported to it.
        TestVehicle shared, plain;
        shared.SetUpCar();
        const double spacing = shared.SetDrivetrain(kSpeeds, kPowers[c.curve], 11, c.maxForward, c.maxReverse,
                                                    c.forwardGears, 1, c.radius, 520000.0, 5.0, driving, 0.0, &memo);
        plain.SetUpCar();
        EXPECT_EQ(spacing, plain.SetDrivetrain(kSpeeds, kPowers[c.curve], 11, c.maxForward, c.maxReverse,
                                               c.forwardGears, 1, c.radius, 520000.0, 5.0, driving, 0.0))
            << c.name;
        EXPECT_EQ(memo.Searches(), c.searches) << c.name;
        for (int g = -1; g <= c.forwardGears; ++g)
            EXPECT_EQ(shared.GetGearValue(g), plain.GetGearValue(g)) << c.name << " gear " << g;
        EXPECT_EQ(shared.errors, plain.errors) << c.name;
    }
}

// The memo only answers a search that would end alike: a curve or gear count of its own searches
// again, and so the shared winner differs where the plain search's does.
TEST(GearSearchMemo, OtherCurvesAndGearCountsWinOtherSpacings)
{
    const int driving[4] = {0, 1, 1, 0};
    TestVehicle car, lowered, fiveGears;
    for (TestVehicle* v : {&car, &lowered, &fiveGears})
        v->SetUpCar();
    const double spacing = car.SetDrivetrain(kSpeeds, kPowers[0], 11, 60, 8, 4, 1, 1.5, 1.0, 5.0, driving, 0.0);
    EXPECT_NE(lowered.SetDrivetrain(kSpeeds, kPowers[1], 11, 60, 8, 4, 1, 1.5, 1.0, 5.0, driving, 0.0), spacing);
    EXPECT_NE(fiveGears.SetDrivetrain(kSpeeds, kPowers[0], 11, 60, 8, 5, 1, 1.5, 1.0, 5.0, driving, 0.0), spacing);
}

} // namespace
