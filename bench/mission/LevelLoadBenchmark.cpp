// MissionState::LoadLevel of the demo mission (loading display, interface, map and world, tile
// sounds, AI statistics, the squad's start) against reading every file that load opens into
// memory, in one run, three times each in turns; the ratios of real time, of the main thread's CPU
// and of the whole process's CPU (the renderer draws the loading display on threads of its own)
// are printed at the end, of the fastest and of the median repetitions.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/framework/Application.h"
#include "app/framework/ArenaAlloc.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/FrameCpu.h"
#include "bench/support/DemoDataSession.h"
#include "bench/support/OpenedFiles.h"
#include "bench/support/RatioReporter.h"
#include "bench/support/ReadFilesBaseline.h"
#include "engine/binding/RendererBinding.h"
#include "engine/filesystem/PackFile.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

namespace {


// One device and sound system for the run, in a folder of its own that sees the demo data.
struct Bench {
    Bench()
    {
        sound = std::make_unique<SoundSystem>();
        sound->Create(true, 14, 2, 22050, "GameData/Audio");
        Application::Instance()->SetDevice(session.device);
        Application::Instance()->SetSoundSystem(sound.get());
        // The map's and the squad's items are made from the program's item definitions, as the
        // program wires them; without them every item would be skipped and the load would do less
        // than the game's.
        MissionState& mission = *MissionState::Instance();
        parts = std::make_unique<ProgramParts>(*Application::Instance(), *Options::Instance(), mission,
                                               Program().network);
        mission.links.findItemDefinition = parts->ItemLookUp();
        session.WaitForSettledListings();
    }
    ~Bench()
    {
        MissionState::Instance()->links.findItemDefinition = nullptr;
        parts.reset();
        DestroySingletons();
        ArenaFreeAll();
    }

    DemoDataSession session{BEXAL_DATA_DIR, "bexal-mission-bench"};
    std::unique_ptr<SoundSystem> sound;
    std::unique_ptr<ProgramParts> parts;
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

// One load of the demo mission and its unload; false when it did not load.
bool LoadDemoMission()
{
    MissionState* mission = MissionState::Instance();
    mission->ResetForNewGame();
    mission->LoadMission("Maps/Demo/Demo.mis");
    mission->LoadLevel();
    const bool loaded = mission->HasLoadedLevel();
    if (loaded)
        mission->UnloadLevel();
    ArenaFreeAll();
    return loaded;
}

void BM_LoadLevelDemoMission(benchmark::State& state)
{
    TheBench();
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        if (!LoadDemoMission()) {
            state.SkipWithError("the demo mission did not load");
            return;
        }
    }
    cpu.Stop();
    cpu.Report(state);
}

// The baseline: every file the load opens (traced during one load), read whole into memory
// through the pack-file layer.
void BM_ReadDemoMissionFiles(benchmark::State& state)
{
    TheBench();
    static const std::vector<std::string> files = FilesOpenedBy([] { LoadDemoMission(); });
    if (files.empty()) {
        state.SkipWithError("no file was traced");
        return;
    }
    FrameCpu cpu;
    cpu.Start();
    ReadFilesIntoMemory(state, files);
    cpu.Stop();
    cpu.Report(state);
}

// Keeps every repetition's real time and CPU counters, so that the ratios of the fastest and of
// the median repetitions can be printed.
class LoadRatioReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                Figures& figures = byName[run.run_name.function_name];
                figures.real.push_back(run.GetAdjustedRealTime());
                for (const auto& [name, list] : {std::pair{"main_cpu_ms", &figures.mainCpu}, std::pair{"process_cpu_ms", &figures.processCpu}})
                    if (const auto counter = run.counters.find(name); counter != run.counters.end())
                        list->push_back(counter->second.value);
            }
        RatioReporter::ReportRuns(runs);
    }

    void PrintRatios(const std::string& load, const std::string& read) const
    {
        const auto l = byName.find(load), r = byName.find(read);
        if (l == byName.end() || r == byName.end())
            return;
        const auto print = [](const char* what, std::vector<double> a, std::vector<double> b) {
            if (a.empty() || a.size() != b.size())
                return;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            const std::size_t middle = a.size() / 2;
            if (b.front() > 0 && b[middle] > 0)
                std::printf("LoadLevel / reading its files, %-11s min %.2f (%.1f / %.2f ms)  median %.2f (%.1f / %.2f ms)\n",
                            what, a.front() / b.front(), a.front(), b.front(), a[middle] / b[middle], a[middle], b[middle]);
        };
        print("real time:", l->second.real, r->second.real);
        print("main CPU:", l->second.mainCpu, r->second.mainCpu);
        print("process CPU:", l->second.processCpu, r->second.processCpu);
        std::printf("(goal: at most 4)\n");
    }

private:
    struct Figures {
        std::vector<double> real, mainCpu, processCpu;
    };
    std::map<std::string, Figures> byName;
};

} // namespace

constexpr int kRepetitions = 3;
BENCHMARK(BM_LoadLevelDemoMission)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadDemoMissionFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

int main(int argc, char** argv)
{
    // Repetitions run in turns, so that a busy spell of the machine falls on both sides.
    BenchmarkCommandLine commandLine(argc, argv, {"--benchmark_enable_random_interleaving=true"});
    if (commandLine.ReportUnrecognized())
        return 1;
    LoadRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios("BM_LoadLevelDemoMission", "BM_ReadDemoMissionFiles");
    benchmark::Shutdown();
    return 0;
}
