#pragma once

// A benchmark's working folder that sees the demo data, with the real renderer library's device
// on a headless window. Benchmarks that run screens or levels start from it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

#include "bench/support/ShortRun.h"
#include "engine/binding/RendererBinding.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

// A process holds one device at a time. A fixture that benchmarks share (a map and its soldiers
// loaded once for all of them) is kept here from the first benchmark that asks for it until a
// session for another benchmark opens, which closes it first.
class KeptFixture {
public:
    virtual ~KeptFixture() = default;

    // The fixture of the type, made when it is not the one kept (the kept one closed first).
    template <class Fixture>
    static Fixture& Get()
    {
        if (auto* held = dynamic_cast<Held<Fixture>*>(Slot().get()))
            return held->fixture;
        Slot().reset();
        auto made = std::make_unique<Held<Fixture>>();
        Fixture& fixture = made->fixture;
        Slot() = std::move(made);
        return fixture;
    }

    static void Close() { Slot().reset(); }

private:
    template <class Fixture>
    struct Held;

    static std::unique_ptr<KeptFixture>& Slot()
    {
        static std::unique_ptr<KeptFixture> kept;
        return kept;
    }
};

template <class Fixture>
struct KeptFixture::Held final : KeptFixture {
    Fixture fixture;
};

class DemoDataSession {
public:
    // Makes (afresh) a folder of the given name and the process's number in the temporary folder
    // (so that two benchmark programs running at once do not take each other's), links every
    // folder of the demo data into it and works there; then loads the renderer library and opens
    // a windowed device of the given size (800 x 600 unless said). A run without a device ends the
    // process: no figure would mean anything.
    DemoDataSession(const char* dataFolder, const char* folderName, int width = 800, int height = 600)
    {
        namespace fs = std::filesystem;
        KeptFixture::Close();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        folder = fs::temp_directory_path() / (std::string(folderName) + "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder))
            if (entry.is_directory())
                fs::create_directory_symlink(entry.path(), folder / entry.path().filename());
        fs::current_path(folder);
        LoadRendererLibrary(kRendererLibraryName, &device);
        window = platform::os::Window::Create("bench", width, height, platform::os::WindowMode::Windowed);
        if (!device || !window || device->CreateWindowed(window.get(), -1) != 1) {
            std::fprintf(stderr, "no device\n");
            std::exit(1);
        }
    }

    // The game reads from folders nothing is writing into. Listings of a folder changed in the
    // last 2.5 s are read again on every lookup (its times cannot yet tell a later change apart),
    // which would charge the fresh working folder's age to every load measured: a benchmark
    // waits once, after writing what it needs, before it measures. A short run's figures mean
    // nothing: it does not wait.
    void WaitForSettledListings() const
    {
        if (!ShortBenchmarkRun())
            std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    }

    ~DemoDataSession()
    {
        UnloadRendererLibrary(&device);
        window.reset();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(folder);
    }

    DemoDataSession(const DemoDataSession&) = delete;
    DemoDataSession& operator=(const DemoDataSession&) = delete;

    std::filesystem::path folder;
    Device* device = nullptr;
    std::unique_ptr<platform::os::Window> window;
};
