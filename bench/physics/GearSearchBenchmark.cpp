// The gear search of the demo vehicles' drivetrains (VehicleModel::SetDrivetrain on the engine
// curve the game installs, with each vehicle's top speed, gears and wheel radius), against the
// plain search: the same trials, one after another, each stepping its acceleration from rest in
// units of the top speed and the wheel radius and stopping once slower than the best so far. And
// the demo level's four vehicles set up as a level sets them up, sharing their searches through a
// memo, against four plain searches, which share nothing.

#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/RatioReporter.h"
#include "physics/GearSearchMemo.h"
#include "physics/VehicleModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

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
// The demo level's vehicles, as indices into kDemoVehicles.
constexpr int kDemoLevel[] = {0, 1, 1, 2};
constexpr int kForwardGears = 4;
constexpr double kMaxReverse = 8;
constexpr int kDriving[VehicleModel::kWheels] = {0, 1, 1, 0};

struct Chosen {
    double spacing = -1.0;
    double forward[kForwardGears] = {};
    double reverse = 0.0;
};

// The candidate gear series of a search, worked out before it is timed so that the plain search
// does only its trials: the model builds a series from the curve's flanks at a fixed spacing, for
// the trials at a top speed and radius of 1 and for the vehicle.
struct Candidates {
    int count = 0;  // gears
    double spacings[49] = {};
    double gears[49][VehicleModel::kMaxGears] = {};
    double vehicleGears[49][VehicleModel::kMaxGears] = {};
    bool valid[49] = {};
};

bool BuildSeries(double top, double radius, int count, double spacing, double* gears)
{
    VehicleModel model;
    const bool built =
        model.SetDrivetrain(nullptr, nullptr, 0, top, 1.0, count, 0, radius, 1.0, 0.0, kDriving, spacing) == 0.0;
    for (int g = 1; g <= count; ++g)
        gears[g - 1] = model.GetGearValue(g);
    return built;
}

Candidates BuildCandidates(double top, double radius, int count)
{
    Candidates c;
    c.count = count;
    for (int k = 0; k < 49; ++k) {
        c.spacings[k] = (99 - k) / 100.0;
        c.valid[k] = BuildSeries(1.0, 1.0, count, c.spacings[k], c.gears[k]) &&
                     BuildSeries(top, radius, count, c.spacings[k], c.vehicleGears[k]);
    }
    return c;
}

// A vehicle's two searches for the plain search: its forward gears and its reverse gear.
struct VehicleCandidates {
    explicit VehicleCandidates(const DemoVehicle& vehicle)
        : forward(BuildCandidates(vehicle.maxForward, vehicle.radius, kForwardGears)),
          reverse(BuildCandidates(kMaxReverse, vehicle.radius, 1))
    {
    }
    Candidates forward, reverse;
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

    // The fastest candidate's spacing and gears, the earliest on ties.
    double Search(const Candidates& c, double* values) const
    {
        double best = std::numeric_limits<double>::infinity();
        double spacing = -1.0;
        for (int k = 0; k < 49; ++k) {
            if (!c.valid[k])
                continue;
            const double time = Trial(c.gears[k], c.count, best);
            if (time < best) {
                best = time;
                spacing = c.spacings[k];
                std::copy(c.vehicleGears[k], c.vehicleGears[k] + c.count, values);
            }
        }
        return spacing;
    }

private:
    double Power(double w, int& segment) const
    {
        while (segment + 1 < kCurveCount - 1 && kCurveSpeeds[segment + 1] <= w)
            ++segment;
        while (segment > 0 && kCurveSpeeds[segment] > w)
            --segment;
        return (kCurvePowers[segment] + slopes[segment] * (w - kCurveSpeeds[segment])) * (1.0 / maxPower);
    }

    // The time from rest to the top speed at unit mass and power, speeds in units of the top speed
    // and spins in units of the top speed over the radius; infinite when slower than best.
    double Trial(const double* gears, int count, double best) const
    {
        const double step = 0.00016666666666666666;
        const double startSlope = (kCurvePowers[1] - kCurvePowers[0]) / (kCurveSpeeds[1] - kCurveSpeeds[0]) / maxPower;
        int segments[VehicleModel::kMaxGears] = {};
        double speed = 0.0, time = 0.0;
        int gear = 1;
        auto power = [&](int g, double spin) { return Power(spin / gears[g - 1], segments[g - 1]); };
        for (int n = 0; n < 200000; ++n) {
            if (speed >= 1.0)
                return time;
            if (time > best)
                break;
            const double spin = speed;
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
            speed += step * torque;
            time += step;
        }
        return std::numeric_limits<double>::infinity();
    }

    double maxPower = 0.0;
    double slopes[kCurveCount] = {};
};

Chosen SetDrivetrain(VehicleModel& model, const DemoVehicle& vehicle, GearSearchMemo* memo = nullptr)
{
    Chosen chosen;
    chosen.spacing = model.SetDrivetrain(nullptr, nullptr, 0, vehicle.maxForward, kMaxReverse, kForwardGears, 1,
                                         vehicle.radius, 2400000.0, 5.0, kDriving, 0.0, memo);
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

Chosen PlainChoice(const PlainGearSearch& search, const VehicleCandidates& candidates)
{
    Chosen chosen;
    chosen.spacing = search.Search(candidates.forward, chosen.forward);
    search.Search(candidates.reverse, &chosen.reverse);
    return chosen;
}

std::vector<VehicleCandidates>* demoCandidates = nullptr;

void BM_PlainGearSearchDemoVehicles(benchmark::State& state)
{
    const PlainGearSearch search;
    for (auto _ : state)
        for (const VehicleCandidates& candidates : *demoCandidates) {
            Chosen chosen = PlainChoice(search, candidates);
            benchmark::DoNotOptimize(chosen);
        }
}
BENCHMARK(BM_PlainGearSearchDemoVehicles)->Unit(benchmark::kMillisecond);

// The demo level's vehicles as a level load sets them up: a memo made for the load, shared by them.
void BM_SetDrivetrainDemoLevel(benchmark::State& state)
{
    VehicleModel models[std::size(kDemoLevel)];
    for (auto _ : state) {
        GearSearchMemo memo;
        for (std::size_t i = 0; i < std::size(kDemoLevel); ++i) {
            Chosen chosen = SetDrivetrain(models[i], kDemoVehicles[kDemoLevel[i]], &memo);
            benchmark::DoNotOptimize(chosen);
        }
    }
}
BENCHMARK(BM_SetDrivetrainDemoLevel)->Unit(benchmark::kMillisecond);

void BM_PlainGearSearchDemoLevel(benchmark::State& state)
{
    const PlainGearSearch search;
    for (auto _ : state)
        for (int vehicle : kDemoLevel) {
            Chosen chosen = PlainChoice(search, (*demoCandidates)[vehicle]);
            benchmark::DoNotOptimize(chosen);
        }
}
BENCHMARK(BM_PlainGearSearchDemoLevel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    if (commandLine.ReportUnrecognized())
        return 1;
    std::vector<VehicleCandidates> candidates;
    for (const DemoVehicle& vehicle : kDemoVehicles)
        candidates.emplace_back(vehicle);
    demoCandidates = &candidates;
    // A faster search that chose other gears would measure nothing worth having.
    const PlainGearSearch plain;
    for (std::size_t i = 0; i < std::size(kDemoVehicles); ++i) {
        VehicleModel model;
        if (!Same(SetDrivetrain(model, kDemoVehicles[i]), PlainChoice(plain, candidates[i]))) {
            std::fprintf(stderr, "the %s's gears differ from the plain search's\n", kDemoVehicles[i].name);
            return 1;
        }
    }
    GearSearchMemo memo;
    for (int vehicle : kDemoLevel) {
        VehicleModel model;
        if (!Same(SetDrivetrain(model, kDemoVehicles[vehicle], &memo), PlainChoice(plain, candidates[vehicle]))) {
            std::fprintf(stderr, "the level's %s's gears differ from the plain search's\n", kDemoVehicles[vehicle].name);
            return 1;
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_SetDrivetrainDemoVehicles", "BM_PlainGearSearchDemoVehicles",
                        "demo vehicles' gear search / plain search");
    reporter.PrintRatio("BM_SetDrivetrainDemoLevel", "BM_PlainGearSearchDemoLevel",
                        "demo level's four vehicles' gear searches with the memo / four plain searches");
    benchmark::Shutdown();
    return 0;
}
