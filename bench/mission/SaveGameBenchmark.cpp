// A quick save and a quick load of the demo mission in the middle of play, against writing and
// reading the same number of bytes with plain stdio in the same run. Goal: each under 100 ms and
// within 3x of its plain copy. The file's size is printed with the times.
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/framework/Application.h"
#include "app/framework/ArenaAlloc.h"
#include "app/framework/Singletons.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/DemoMissionBench.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ShortRun.h"
#include "engine/core/RandomMT.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"

namespace {

constexpr const char* QuickSavePath = "Saves/QuickSave.sav";
constexpr const char* PlainPath = "Saves/Plain.bin";

// The demo mission loaded once and played for two seconds, so that its soldiers are under way.
struct Bench {
    Bench()
    {
        if (!demo.Loaded())
            return;
        Application* application = demo.application;
        MissionState* mission = demo.mission;
        application->SetState(mission);
        for (int i = 0; i < 60; ++i) {
            application->Update();
            application->Draw();
        }
        mission->Save(QuickSavePath);
        std::FILE* file = std::fopen(QuickSavePath, "rb");
        if (!file)
            return;
        bytes.resize(1u << 24);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        ready = !bytes.empty();
    }
    DemoMissionBench demo{"bexal-save-game-bench", {true}};
    std::vector<unsigned char> bytes;
    bool ready = false;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

bool Ready(benchmark::State& state)
{
    if (TheBench().ready)
        return true;
    state.SkipWithError("the demo mission did not load and save");
    return false;
}

void BM_QuickSave(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        MissionState::Instance()->Save(QuickSavePath);
    state.counters["bytes"] = double(TheBench().bytes.size());
}

void BM_QuickLoad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    bool loaded = true;
    for (auto _ : state)
        loaded = MissionState::Instance()->LoadSavedGame(QuickSavePath) && loaded;
    if (!loaded)
        state.SkipWithError("the quick save did not load");
}

// The plain copy of a save: the same bytes written to a new file, closed and put in place.
void BM_PlainWrite(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::vector<unsigned char>& bytes = TheBench().bytes;
    for (auto _ : state) {
        std::FILE* file = std::fopen("Saves/Plain.tmp", "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        std::rename("Saves/Plain.tmp", PlainPath);
    }
}

void BM_PlainRead(benchmark::State& state)
{
    if (!Ready(state))
        return;
    // The copy the plain write leaves, written here when this benchmark runs on its own.
    const std::vector<unsigned char>& bytes = TheBench().bytes;
    if (std::FILE* copy = std::fopen(PlainPath, "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), copy);
        std::fclose(copy);
    } else {
        state.SkipWithError("the plain copy of the save could not be written");
        return;
    }
    std::vector<unsigned char> buffer(bytes.size());
    for (auto _ : state) {
        std::FILE* file = std::fopen(PlainPath, "rb");
        if (!file) {
            state.SkipWithError("the plain copy of the save is gone");
            break;
        }
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), file));
        std::fclose(file);
    }
}

} // namespace

BENCHMARK(BM_QuickSave)->Unit(benchmark::kMillisecond)->MinTime(BenchmarkMinTime(1.0));
BENCHMARK(BM_QuickLoad)->Unit(benchmark::kMillisecond)->MinTime(BenchmarkMinTime(2.0));
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->MinTime(BenchmarkMinTime(1.0));
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(BenchmarkMinTime(1.0));

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [&](const char* name) {
        const auto at = reporter.secondsPerFrame.find(std::string(name) + "/min_time:" +
                                                      (std::string(name) == "BM_QuickLoad" ? "2.000" : "1.000"));
        return at == reporter.secondsPerFrame.end() ? 0.0 : at->second;
    };
    const double save = find("BM_QuickSave"), load = find("BM_QuickLoad");
    const double write = find("BM_PlainWrite"), read = find("BM_PlainRead");
    if (save > 0 && load > 0 && write > 0 && read > 0)
        std::printf("quick save of %zu bytes: %.2f ms, plain write %.3f ms, ratio %.1f; quick load %.2f ms, plain "
                    "read %.3f ms, ratio %.1f (goal: each under 100 ms and within 3x)\n",
                    TheBench().bytes.size(), save, write, save / write, load, read, load / read);
    benchmark::Shutdown();
    return 0;
}
