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

const SearchCase kSearchCases[] = {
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
    for (const SearchCase& c : kSearchCases) {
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

// Engine curves of the game's own shape do not reach every path of the trials: a flat top where
// neighbouring gears pull alike, a sharp early peak with a long tail and uneven samples with a dip
// before the peak. Written down from the search as it stood, like the table above.
struct EngineCurve {
    int count;
    double speeds[9];
    double powers[9];
};

const EngineCurve kCurves[] = {
    {6, {0, 200, 400, 600, 800, 1000}, {0.5, 3, 6, 6, 3, 0}},
    {5, {0, 150, 300, 900, 2000}, {0.5, 10, 4, 2, 0}},
    {9, {0, 90, 210, 260, 400, 520, 700, 760, 1300}, {0.2, 1.5, 2.9, 2.6, 3.8, 5.1, 4.9, 2.2, 0}},
};

struct CurveCase {
    int curve;
    double maxForward;
    int forwardGears;
    double radius;
    double spacing;
    double gears[7];  // forward 1..n, then the reverse gear (maximum reverse speed 9)
};

const CurveCase kCurveCases[] = {
    {0, 60, 4, 1.5, 0x1.e666666666666p-1, {0x1.e6bc8e71259d5p-7, 0x1.8d1315e30a79ap-6, 0x1.43ede2b27b126p-5, 0x1.0842108421084p-4, 0x1.2121212121212p-7}},
    {0, 35, 6, 0.45, 0x1.f5c28f5c28f5cp-1, {0x1.d2ff4be80a8bbp-7, 0x1.6a2940173732ep-6, 0x1.18dc125b25953p-5, 0x1.b39e7a82ebecap-5, 0x1.51d3b7d33ecc6p-4, 0x1.05fd017f405fdp-3, 0x1.e1e1e1e1e1e1ep-6}},
    {1, 60, 4, 1.5, 0x1.ae147ae147ae1p-1, {0x1.e7fffbe6475ddp-5, 0x1.73a9930541279p-4, 0x1.1b0f30c80d6fbp-3, 0x1.af286bca1af28p-3, 0x1.b4e81b4e81b4fp-6}},
    {1, 140, 2, 0.9, 0x1.851eb851eb852p-1, {0x1.94ec653b194ecp-2, 0x1.7b425ed097b42p-1, 0x1.6c16c16c16c17p-5}},
    {2, 35, 6, 0.45, 0x1.051eb851eb852p-1, {0x1.831c6aa50d1bcp-14, 0x1.8a405b812e1c6p-12, 0x1.918603e9fc16p-10, 0x1.98ee0315b3be4p-8, 0x1.a078fb2a5e792p-6, 0x1.a827914bb0599p-4, 0x1.c61687ed44d4ap-6}},
};

TEST(GearSearch, ChoosesTheRecordedGearsOnOtherEngineCurves)
{
    const int driving[4] = {0, 1, 1, 0};
    for (const CurveCase& c : kCurveCases) {
        const EngineCurve& curve = kCurves[c.curve];
        TestVehicle car;
        car.SetUpCar();
        const double spacing = car.SetDrivetrain(curve.speeds, curve.powers, curve.count, c.maxForward, 9,
                                                 c.forwardGears, 1, c.radius, 1000.0, 5.0, driving, 0.0);
        EXPECT_EQ(spacing, c.spacing) << "curve " << c.curve << " " << c.maxForward;
        for (int g = 1; g <= c.forwardGears; ++g)
            EXPECT_EQ(car.GetGearValue(g), c.gears[g - 1]) << "curve " << c.curve << " gear " << g;
        EXPECT_EQ(car.GetGearValue(-1), c.gears[c.forwardGears]) << "curve " << c.curve << " reverse";
        EXPECT_TRUE(car.errors.empty());
    }
}

} // namespace
