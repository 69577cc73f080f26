// The gear search of the demo vehicles' drivetrains (VehicleModel::SetDrivetrain on the engine
// curve the game installs, with each vehicle's top speed, gears and wheel radius), against the
// plain search: the same trials, one after another, each stepping its acceleration from rest and
// stopping once slower than the best so far.

#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/RatioReporter.h"
#include "physics/VehicleModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The game's engine curve, as VehicleModel installs it.
constexpr double kCurveSpeeds[] = {0, 153, 245, 347, 439, 549, 665, 791, 910, 1036, 1154};
constexpr double kCurvePowers[] = {0, 1.1, 2.29, 3.63, 4.64, 5.63, 5.89, 5.6, 4.15, 2.0, 0};
constexpr int kCurveCount = 11;

// The demo data's car, truck and tank: top speed, wheel radius; four forward gears and one
// reverse gear up to 8 as the vehicle files leave them.
struct DemoVehicle {
    const char* name;
    double maxForward;
    double radius;
};
constexpr DemoVehicle kDemoVehicles[] = {{"car", 90, 1.1}, {"truck", 60, 1.5}, {"tank", 50, 1.5}};
constexpr int kForwardGears = 4;
constexpr double kMaxReverse = 8;
constexpr int kDriving[VehicleModel::kWheels] = {0, 1, 1, 0};

struct Chosen {
    double spacing = -1.0;
    double forward[kForwardGears] = {};
    double reverse = 0.0;
};

// The plain search, written for this comparison: every candidate spacing in turn, each trial
// alone, reading the engine curve from each gear's last segment.
class PlainGearSearch {
public:
    PlainGearSearch()
    {
        for (int i = 0; i < kCurveCount; ++i)
            maxPower = std::max(maxPower, kCurvePowers[i]);
        for (int i = 0; i + 1 < kCurveCount; ++i)
            slopes[i] = (kCurvePowers[i + 1] - kCurvePowers[i]) / (kCurveSpeeds[i + 1] - kCurveSpeeds[i]);
    }

    Chosen Choose(const DemoVehicle& vehicle) const
    {
        Chosen chosen;
        double reverseSpacing = 0.0;
        Search(vehicle.maxForward, vehicle.radius, kForwardGears, chosen.forward, chosen.spacing);
        Search(kMaxReverse, vehicle.radius, 1, &chosen.reverse, reverseSpacing);
        return chosen;
    }

private:
    bool Flanks(double spacing, double& low, double& high) const
    {
        low = high = -1.0;
        int peak = 0;
        for (int i = 1; i < kCurveCount; ++i)
            if (kCurvePowers[i] > kCurvePowers[peak])
                peak = i;
        const double level = spacing * maxPower;
        for (int i = 0; i < peak; ++i)
            if (kCurvePowers[i] < level && kCurvePowers[i + 1] >= level) {
                double t = (level - kCurvePowers[i]) / (kCurvePowers[i + 1] - kCurvePowers[i]);
                low = kCurveSpeeds[i] + t * (kCurveSpeeds[i + 1] - kCurveSpeeds[i]);
                break;
            }
        for (int i = peak; i + 1 < kCurveCount; ++i)
            if (kCurvePowers[i] >= level && kCurvePowers[i + 1] < level) {
                double t = (kCurvePowers[i] - level) / (kCurvePowers[i] - kCurvePowers[i + 1]);
                high = kCurveSpeeds[i] + t * (kCurveSpeeds[i + 1] - kCurveSpeeds[i]);
                break;
            }
        return low > 0 && high > low;
    }

    bool Series(double spacing, double top, double radius, double* values, int count) const
    {
        double low, high;
        if (!Flanks(spacing, low, high))
            return false;
        values[count - 1] = (top / radius) / high;
        for (int g = count - 2; g >= 0; --g)
            values[g] = values[g + 1] * low / high;
        for (int g = 0; g < count; ++g)
            if (!(values[g] > 0) || !std::isfinite(values[g]))
                return false;
        return true;
    }

    double Power(double w, int& segment) const
    {
        while (segment + 1 < kCurveCount - 1 && kCurveSpeeds[segment + 1] <= w)
            ++segment;
        while (segment > 0 && kCurveSpeeds[segment] > w)
            --segment;
        return (kCurvePowers[segment] + slopes[segment] * (w - kCurveSpeeds[segment])) * (1.0 / maxPower);
    }

    // Seconds from rest to the top speed at unit mass and power; infinite when slower than best.
    double Trial(const double* gears, int count, double top, double radius, double best) const
    {
        const double step = top * top * 0.00016666666666666666;
        const double startSlope = (kCurvePowers[1] - kCurvePowers[0]) / (kCurveSpeeds[1] - kCurveSpeeds[0]) / maxPower;
        int segments[VehicleModel::kMaxGears] = {};
        double speed = 0.0, time = 0.0;
        int gear = 1;
        auto power = [&](int g, double spin) { return Power(spin / gears[g - 1], segments[g - 1]); };
        for (int n = 0; n < 200000; ++n) {
            if (speed >= top)
                return time;
            if (time > best)
                break;
            const double spin = speed / radius;
            double torque;
            if (spin > 0) {
                double p = power(gear, spin);
                bool stays = (gear == 1 || p >= power(gear - 1, spin)) && (gear == count || p >= power(gear + 1, spin));
                if (!stays) {
                    int strongest = 0;
                    double strongestPower = 0.0;
                    for (int g = 1; g <= count; ++g) {
                        double pg = power(g, spin);
                        if (pg > strongestPower) {
                            strongestPower = pg;
                            strongest = g;
                        }
                    }
                    gear = strongest ? strongest : count;
                    p = strongest ? strongestPower : power(gear, spin);
                }
                torque = p / spin;
            } else {
                torque = startSlope / gears[gear - 1];
            }
            speed += step * (1.0 / radius) * torque;
            time += step;
        }
        return std::numeric_limits<double>::infinity();
    }

    void Search(double top, double radius, int count, double* values, double& spacing) const
    {
        double best = std::numeric_limits<double>::infinity();
        spacing = -1.0;
        for (int k = 0; k < 49; ++k) {
            const double h = (99 - k) / 100.0;
            double gears[VehicleModel::kMaxGears];
            if (!Series(h, top, radius, gears, count))
                continue;
            const double time = Trial(gears, count, top, radius, best);
            if (time < best) {
                best = time;
                spacing = h;
                std::copy(gears, gears + count, values);
            }
        }
    }

    double maxPower = 0.0;
    double slopes[kCurveCount] = {};
};

Chosen SetDrivetrain(VehicleModel& model, const DemoVehicle& vehicle)
{
    Chosen chosen;
    chosen.spacing = model.SetDrivetrain(nullptr, nullptr, 0, vehicle.maxForward, kMaxReverse, kForwardGears, 1,
                                         vehicle.radius, 2400000.0, 5.0, kDriving, 0.0);
    for (int g = 1; g <= kForwardGears; ++g)
        chosen.forward[g - 1] = model.GetGearValue(g);
    chosen.reverse = model.GetGearValue(-1);
    return chosen;
}

bool Same(const Chosen& a, const Chosen& b)
{
    return a.spacing == b.spacing && std::equal(a.forward, a.forward + kForwardGears, b.forward) &&
           a.reverse == b.reverse;
}

// The three demo vehicles' drivetrains set up once each per iteration.
void BM_SetDrivetrainDemoVehicles(benchmark::State& state)
{
    VehicleModel models[std::size(kDemoVehicles)];
    for (auto _ : state)
        for (std::size_t i = 0; i < std::size(kDemoVehicles); ++i) {
            Chosen chosen = SetDrivetrain(models[i], kDemoVehicles[i]);
            benchmark::DoNotOptimize(chosen);
        }
}
BENCHMARK(BM_SetDrivetrainDemoVehicles)->Unit(benchmark::kMillisecond);

void BM_PlainGearSearchDemoVehicles(benchmark::State& state)
{
    const PlainGearSearch search;
    for (auto _ : state)
        for (const DemoVehicle& vehicle : kDemoVehicles) {
            Chosen chosen = search.Choose(vehicle);
            benchmark::DoNotOptimize(chosen);
        }
}
BENCHMARK(BM_PlainGearSearchDemoVehicles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    if (commandLine.ReportUnrecognized())
        return 1;
    // A faster search that chose other gears would measure nothing worth having.
    const PlainGearSearch plain;
    for (const DemoVehicle& vehicle : kDemoVehicles) {
        VehicleModel model;
        if (!Same(SetDrivetrain(model, vehicle), plain.Choose(vehicle))) {
            std::fprintf(stderr, "the %s's gears differ from the plain search's\n", vehicle.name);
            return 1;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SetDrivetrainDemoVehicles", "BM_PlainGearSearchDemoVehicles",
                        "demo vehicles' gear search / plain search");
    benchmark::Shutdown();
    return 0;
}
