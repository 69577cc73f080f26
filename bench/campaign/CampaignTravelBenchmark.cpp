/*
 * Times the campaign model advancing a simulated day of fast travel along a 40-waypoint zig-zag
 * route across a generated 512 by 512 map, and reports simulated hours and CPU time per simulated
 * hour. A second benchmark sums only the planning map's travel times over the same legs, as a
 * baseline. Both build their model with MakeCampaign, whose random source has a fixed seed.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "campaign/model/CampaignModel.h"

namespace {

constexpr int Side = 512;
// FramesPerDay is 1440 campaign minutes over 4 minutes a frame (FrameSeconds times 240), so 360
// frames.
constexpr float FrameSeconds = 1.0f / 60.0f;
// 4 campaign hours pass per real second: a day is six seconds of frames.
constexpr int FramesPerDay = int(24.0f * 60.0f / (FrameSeconds * 240.0f));

CampaignModel MakeCampaign()
{
    std::mt19937 engine(17);
    // The engine is captured by value; mutable lets each call advance that copy.
    CampaignModel model([engine]() mutable { return std::uint32_t(engine()); });
    model.Travel().ParseTerrainTypes("0\nGrass\n1\nForest\n2\nRoad\n");
    std::vector<std::uint8_t> speed(Side * Side), type(Side * Side), density(Side * Side);
    // Patterned rasters: the type cycles 0, 1, 2 to match the three parsed terrain types; for
    // example, i = 3 gives speed 111, type 0, density 33.
    for (int i = 0; i < Side * Side; ++i) {
        speed[std::size_t(i)] = std::uint8_t((i * 37) % 256);
        type[std::size_t(i)] = std::uint8_t(i % 3);
        density[std::size_t(i)] = std::uint8_t((i * 11) % 256);
    }
    CampaignFile file;
    file.minSpeed = 150.0f / 720.0f;
    file.maxSpeed = 450.0f / 720.0f;
    file.minRainTime = 120;
    file.maxRainTime = 240;
    file.minSunTime = 600;
    file.maxSunTime = 900;
    file.missionStartTime = 480.0f;
    file.allottedTime = 4320.0f;
    // The single landing zone is at (10, 10), where the baseline's route also starts.
    MapPoint lz;
    lz.type = MapPoint::LZ;
    lz.x = 10;
    lz.y = 10;
    file.events.push_back(lz);
    CampaignPlan& plan = model.GetPlan();
    plan.ApplyCampaignFile(file, true);
    plan.GetMap().Assign(Side, Side, speed, type, density);
    plan.GetMap().SetSpeeds(file.minSpeed, file.maxSpeed);
    model.Events().GetTable().Parse("60\n240\n0.4\n0.5\n0.8\n0.8\n0.6\n"
                                  "None\nNone\n3\n2\n2\n1\n1\n1\nNone\nNone\n4\n1\n1\n1\n1\n1\n"
                                  "None\nNone\n5\n1\n0\n1\n0\n1\nNone\nNone\n1\n1\n1\n0\n0\n0\n",
                                  model.GetRandom());
    for (int i = 0; i < 4; ++i)
        model.Roster().GenerateRecruit(i);
    model.RestartMission();
    return model;
}

// A day of travel along a zig-zag route across the map, every prompt answered at once.
void BM_CampaignDayOfTravel(benchmark::State& state)
{
    CampaignModel model = MakeCampaign();
    double hours = 0.0;
    for (auto _ : state) {
        // Restarting and rebuilding the route stay outside the timing.
        state.PauseTiming();
        model.RestartMission();
        CampaignPlan& plan = model.GetPlan();
        plan.ClearRoute();
        // x alternates between 10 and 502, and y steps by 12 from 10 to 478.
        for (int i = 0; i < 40; ++i)
            plan.AddWaypoint((i % 2) ? Side - 10 : 10, 10 + i * 12, false, model.Travel().GetSquadX(), model.Travel().GetSquadY());
        model.screen.travelMode = CampaignModel::Fast;
        state.ResumeTiming();
        const float start = model.Travel().GetClock();
        for (int frame = 0; frame < FramesPerDay; ++frame) {
            // Clearing the prompt and its pending event lets travel go on.
            if (model.screen.promptShown) {
                model.screen.promptShown = false;
                model.Events().ClearPendingEvent();
            }
            // Fast mode is forced back each frame in case the model left it.
            if (model.screen.travelMode != CampaignModel::Fast)
                model.screen.travelMode = CampaignModel::Fast;
            benchmark::DoNotOptimize(model.AdvanceTime(FrameSeconds));
        }
        // The clock counts minutes, so dividing by 60 gives hours.
        hours += (model.Travel().GetClock() - start) / 60.0;
    }
    state.counters["simulated_hours"] = benchmark::Counter(hours);
    // Rate plus invert reports seconds of CPU per simulated hour.
    state.counters["cpu_per_simulated_hour"] =
        benchmark::Counter(hours, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CampaignDayOfTravel)->Unit(benchmark::kMillisecond);

// Baseline: the travel-time sums of the same route's legs alone (one raster read per pixel).
void BM_RouteTravelTimeSums(benchmark::State& state)
{
    CampaignModel model = MakeCampaign();
    const PlanningMap& map = model.GetPlan().GetMap();
    for (auto _ : state) {
        float minutes = 0.0f;
        int x = 10, y = 10;
        for (int i = 0; i < 40; ++i) {
            const int nx = (i % 2) ? Side - 10 : 10, ny = 10 + i * 12;
            minutes += map.GetTravelTime(x, y, nx, ny);
            x = nx;
            y = ny;
        }
        benchmark::DoNotOptimize(minutes);
    }
}
BENCHMARK(BM_RouteTravelTimeSums)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
