#include "tests/physics/TestVehicles.h"

#include <gtest/gtest.h>

namespace {

// The optimised gear search's choices for set-ups like the game's vehicles and the test car, on
// the default engine curve, written down from the search as it stood: a faster search has to
// choose the same spacing and the same gears to the bit, or every vehicle would drive differently.
struct SearchCase {
    double maxForward, maxReverse;
    int forwardGears;
    double radius;
    double spacing;
    double gears[6];  // forward 1..n, then the reverse gear
};

const SearchCase kCases[] = {
    {60, 8, 4, 1.5, 0x1.bd70a3d70a3d7p-1, {0x1.4a7cc4e7012fbp-7, 0x1.1651c60413154p-6, 0x1.d4c5c50f3c1e9p-6, 0x1.8ac6abab4f291p-5, 0x1.76e8c395e0c95p-8}},
    {90, 8, 4, 1.1, 0x1.bd70a3d70a3d7p-1, {0x1.51ff9ad4fb651p-6, 0x1.1ca5162713844p-5, 0x1.df6d2c727d7c4p-5, 0x1.93bf8ca96269fp-4, 0x1.ff3d67cc61128p-8}},
    {50, 8, 4, 1.5, 0x1.bd70a3d70a3d7p-1, {0x1.1367f96b2ba7dp-7, 0x1.cfdd9f5c1fce4p-7, 0x1.86a4cee2076eep-6, 0x1.48fae464174cfp-5, 0x1.76e8c395e0c95p-8}},
    {40, -10, 5, 0.4, 0x1.d1eb851eb851fp-1, {0x1.536bbf7a55a81p-6, 0x1.091a25e7af699p-5, 0x1.9e1cb1218d677p-5, 0x1.43706afe1b553p-4, 0x1.f93d4a76e7a3p-4, 0x1.b758c533a36bfp-6}},
    {220, 8, 4, 0.5, 0x1.bd70a3d70a3d7p-1, {0x1.c66b8ebda1a18p-4, 0x1.7eb070459a3d3p-3, 0x1.4247f77a7955p-2, 0x1.0f689605c66c4p-1, 0x1.192e92b06897p-6}},
    {30, -3, 1, 0.3, 0x1.47ae147ae147bp-1, {0x1.b758c533a36bfp-4, 0x1.5f7a375c82bccp-7}},
    {120, 12, 3, 0.8, 0x1.a3d70a3d70a3dp-1, {0x1.a1527ae7c8cc2p-5, 0x1.83676ee1cafd3p-4, 0x1.67a1781d7f0fcp-3, 0x1.079ba985620d9p-6}},
};

TEST(GearSearch, ChoosesTheRecordedSpacingAndGears)
{
    const int driving[4] = {0, 1, 1, 0};
    for (const SearchCase& c : kCases) {
        TestVehicle car;
        car.SetUpCar();
        const double spacing = car.SetDrivetrain(nullptr, nullptr, 0, c.maxForward, c.maxReverse, c.forwardGears, 1,
                                                 c.radius, 520000.0, 5.0, driving, 0.0);
        EXPECT_EQ(spacing, c.spacing) << c.maxForward << " " << c.radius;
        for (int g = 1; g <= c.forwardGears; ++g)
            EXPECT_EQ(car.GetGearValue(g), c.gears[g - 1]) << c.maxForward << " gear " << g;
        EXPECT_EQ(car.GetGearValue(-1), c.gears[c.forwardGears]) << c.maxForward << " reverse";
        EXPECT_TRUE(car.errors.empty());
    }
}

} // namespace
