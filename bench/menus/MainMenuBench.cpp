// Frames per second of the main menu (the Application's Update and Draw with the main menu
// current: backdrop, version text, the photo collage fading in and out, nine buttons, cursor)
// against an empty frame (BeginFrame with clear, EndFrame) on the same headless device, in one
// run. The ratio of the two rates is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "engine/core/RandomMT.h"
#include "menus/MainMenu.h"
#include "bench/support/BenchmarkCommandLine.h"
#include "bench/support/FrameCpu.h"
#include "bench/support/DemoDataSession.h"
#include "bench/support/RatioReporter.h"
#include "engine/binding/RendererBinding.h"
#include "media/SoundSystem.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

namespace {


struct Session {
    Session()
    {
        sound.Create(false, 14, 2, 22050, "GameData/Audio");
        application = Application::Instance();
        application->SetDevice(data.device);
        application->SetSoundSystem(&sound);
        application->Enter();
        application->SetState(MainMenu::Instance());
        // The collage is random: one seed for every run, and a fixed frame time so that it
        // changes as it does on screen at 60 frames a second.
        seedMT(1);
        application->SetFrameClock([] { return 1.0f / 60.0f; });
        if (application->GetQuitFlag()) {
            std::fprintf(stderr, "%s\n", application->GetExitMessage());
            std::exit(1);
        }
    }

    ~Session()
    {
        application->Leave();
        DestroySingletons();
    }

    DemoDataSession data{BEXAL_DATA_DIR, "bexal-menus-bench"};
    SoundSystem sound;
    Application* application = nullptr;
};

Session* session = nullptr;

void EmptyFrame(benchmark::State& state)
{
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        session->data.device->BeginFrame(true, true);
        session->data.device->EndFrame(true, true);
    }
    cpu.Stop();
    cpu.Report(state);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void MainMenuFrame(benchmark::State& state)
{
    FrameCpu cpu;
    cpu.Start();
    for (auto _ : state) {
        session->application->Update();
        session->application->Draw();
    }
    cpu.Stop();
    cpu.Report(state);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    BenchmarkCommandLine commandLine(argc, argv);
    session = new Session();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFrameRateRatio("MainMenuFrame", "EmptyFrame", "main menu");
    delete session;
    benchmark::Shutdown();
    return 0;
}
