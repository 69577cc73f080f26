// The gear search against a plain search written here: every candidate spacing in turn, each trial
// alone, reading the engine curve through EnginePower. The search must choose the same spacing and
// the same gears to the bit on engine curves of many shapes and for every gear count.
#include "physics/VehicleModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kDriving[VehicleModel::kWheels] = {0, 1, 1, 0};
constexpr int kCandidates = 49;

struct Curve {
    std::vector<double> speeds, powers;
};

// The game's curve, shapes that reach other paths of the trials, and a few made by a fixed
// generator with uneven samples and several peaks.
std::vector<Curve> Curves()
{
    std::vector<Curve> curves = {
        {{0, 153, 245, 347, 439, 549, 665, 791, 910, 1036, 1154}, {0, 1.1, 2.29, 3.63, 4.64, 5.63, 5.89, 5.6, 4.15, 2.0, 0}},
        {{0, 200, 400, 600, 800, 1000}, {0.5, 3, 6, 6, 3, 0}},  // a flat top
        {{0, 150, 300, 900, 2000}, {0.5, 10, 4, 2, 0}},  // a sharp early peak
        {{0, 90, 210, 260, 400, 520, 700, 760, 1300}, {0.2, 1.5, 2.9, 2.6, 3.8, 5.1, 4.9, 2.2, 0}},  // a dip
        {{0, 500, 1000}, {0, 1, 0}},  // one peak between straight flanks
        {{0, 50, 100, 400, 800, 6000}, {0, 3, 5, 7, 6, 1}},  // a long tail that never falls to zero
        {{-100, 0, 250, 480, 500, 700, 1500}, {0, 0.1, 2, 8, 8.0001, 7, 0}},  // a near-flat peak
    };
    unsigned state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) / double(1u << 24);
    };
    for (int c = 0; c < 8; ++c) {
        Curve curve;
        const int count = 3 + static_cast<int>(next() * 12);
        double speed = next() * 100;
        for (int i = 0; i < count; ++i) {
            curve.speeds.push_back(speed);
            speed += 20 + next() * 300;
            curve.powers.push_back(i == 0 || i == count - 1 ? next() : next() * 10);
        }
        curves.push_back(curve);
    }
    return curves;
}

// A model holding the curve and a fixed spacing's gears for a top speed and wheel radius.
bool FixedGears(const Curve& curve, double spacing, double top, double radius, int gears, VehicleModel& model)
{
    return model.SetDrivetrain(curve.speeds.data(), curve.powers.data(), static_cast<int>(curve.speeds.size()), top,
                               1.0, gears, 0, radius, 1.0, 5.0, kDriving, spacing) == 0.0;
}

// Steps from rest to a top speed and radius of 1 at unit mass and power in the model's gears;
// infinite when slower than best or not arriving.
double Trial(const VehicleModel& model, const Curve& curve, int gears, double best)
{
    double maxPower = 0.0;
    for (double p : curve.powers)
        maxPower = std::max(maxPower, p);
    const double step = 0.00016666666666666666;
    const double startSlope = (curve.powers[1] - curve.powers[0]) / (curve.speeds[1] - curve.speeds[0]) / maxPower;
    auto power = [&](int g, double spin) { return model.EnginePower(spin / model.GetGearValue(g)); };
    double speed = 0.0, time = 0.0;
    int gear = 1;
    for (int n = 0; n < 200000; ++n) {
        if (speed >= 1.0)
            return time;
        if (time > best)
            break;
        double torque;
        if (speed > 0) {
            double p = power(gear, speed);
            if (!((gear == 1 || p >= power(gear - 1, speed)) && (gear == gears || p >= power(gear + 1, speed)))) {
                int strongest = 0;
                double strongestPower = 0.0;
                for (int g = 1; g <= gears; ++g)
                    if (const double pg = power(g, speed); pg > strongestPower) {
                        strongestPower = pg;
                        strongest = g;
                    }
                gear = strongest ? strongest : gears;
                p = strongest ? strongestPower : power(gear, speed);
            }
            torque = p / speed;
        } else {
            torque = startSlope / model.GetGearValue(gear);
        }
        speed += step * torque;
        time += step;
    }
    return std::numeric_limits<double>::infinity();
}

// The plain search's spacing (-1 when none arrives) and the winner's gears for the vehicle.
double PlainSearch(const Curve& curve, double top, double radius, int gears, double* values)
{
    double best = std::numeric_limits<double>::infinity();
    double chosen = -1.0;
    for (int k = 0; k < kCandidates; ++k) {
        const double spacing = (99 - k) / 100.0;
        VehicleModel unit, vehicle;
        if (!FixedGears(curve, spacing, 1.0, 1.0, gears, unit) || !FixedGears(curve, spacing, top, radius, gears, vehicle))
            continue;
        const double time = Trial(unit, curve, gears, best);
        if (time < best) {
            best = time;
            chosen = spacing;
            for (int g = 1; g <= gears; ++g)
                values[g - 1] = vehicle.GetGearValue(g);
        }
    }
    return chosen;
}

TEST(GearSearch, ChoosesThePlainSearchesGearsOnManyCurves)
{
    struct Vehicle {
        double top, radius;
    };
    const Vehicle vehicles[] = {{60, 1.5}, {12, 0.3}};
    const std::vector<Curve> curves = Curves();
    int searched = 0;
    for (std::size_t c = 0; c < curves.size(); ++c)
        for (const Vehicle& v : vehicles)
            for (int gears = 1; gears <= 6; ++gears) {
                double expected[VehicleModel::kMaxGears] = {};
                const double spacing = PlainSearch(curves[c], v.top, v.radius, gears, expected);
                VehicleModel model;
                const double chosen =
                    model.SetDrivetrain(curves[c].speeds.data(), curves[c].powers.data(),
                                        static_cast<int>(curves[c].speeds.size()), v.top, 1.0, gears, 0, v.radius,
                                        1.0, 5.0, kDriving, 0.0);
                EXPECT_EQ(chosen, spacing) << "curve " << c << " top " << v.top << " gears " << gears;
                if (spacing < 0)
                    continue;
                ++searched;
                for (int g = 1; g <= gears; ++g)
                    EXPECT_EQ(model.GetGearValue(g), expected[g - 1]) << "curve " << c << " gear " << g;
            }
    // Most set-ups find gears, so the comparison is of winners, not of refusals.
    EXPECT_GT(searched, 100);
}

}  // namespace
