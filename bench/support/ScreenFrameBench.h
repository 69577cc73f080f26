#pragma once

// Frames per second of one screen (the Application's Update and Draw with it current) against an
// empty frame (BeginFrame with clear, EndFrame) on the same headless device, in one run; the ratio
// of the two rates is printed at the end. A screen benchmark's main names its screen and calls
// RunScreenFrameBench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/framework/Application.h"
#include "app/framework/GameState.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/DemoDataSession.h"
#include "bench/support/FrameCpu.h"
#include "bench/support/RatioReporter.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"

struct ScreenFrameBench {
    const char* folderName;   // the working folder's name in the temporary folder
    const char* frameName;    // the screen frame benchmark's name
    const char* label;        // the screen's name in the printed ratio
    GameState* (*screen)(ScreenTable& screens);  // the screen made current once the application has entered
    // Run once the screen is current, before any frame: what makes its frames repeatable.
    std::function<void(Application&)> settle;
};

namespace screen_frame_bench {

class Session {
public:
    explicit Session(const ScreenFrameBench& bench) : data(BEXAL_DATA_DIR, bench.folderName)
    {
        sound.Create(false, 14, 2, 22050, "GameData/Audio");
        application = Application::Instance();
        application->SetDevice(data.device);
        application->SetSoundSystem(&sound);
        // The program's parts, as the program makes them: the screens, the campaign when first
        // asked for.
        MissionState& mission = *MissionState::Instance();
        parts = std::make_unique<ProgramParts>(*application, *Options::Instance(), mission, Program().network);
        application->Enter();
        application->SetState(bench.screen(parts->screens));
        if (bench.settle)
            bench.settle(*application);
        if (application->GetQuitFlag()) {
            std::fprintf(stderr, "%s\n", application->GetExitMessage());
            std::exit(1);
        }
    }

    ~Session()
    {
        application->Leave();
        parts.reset();
        DestroySingletons();
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DemoDataSession data;
    SoundSystem sound;
    Application* application = nullptr;
    std::unique_ptr<ProgramParts> parts;
};

// Runs the timed loop and reports its CPU and its rate.
template <typename Frame>
void TimeFrames(benchmark::State& state, Frame frame)
{
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state)
        frame();
    cpu.Stop();
    cpu.Report(state);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace screen_frame_bench

inline int RunScreenFrameBench(int argc, char** argv, const ScreenFrameBench& bench)
{
    using screen_frame_bench::Session;
    using screen_frame_bench::TimeFrames;
    BenchmarkCommandLine commandLine(argc, argv);
    auto session = std::make_unique<Session>(bench);
    Session* running = session.get();
    benchmark::RegisterBenchmark("EmptyFrame", [running](benchmark::State& state) {
        TimeFrames(state, [running] {
            running->data.device->BeginFrame(true, true);
            running->data.device->EndFrame(true, true);
        });
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(bench.frameName, [running](benchmark::State& state) {
        TimeFrames(state, [running] {
            running->application->Update();
            running->application->Draw();
        });
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFrameRateRatio(bench.frameName, "EmptyFrame", bench.label);
    session.reset();
    benchmark::Shutdown();
    return 0;
}
