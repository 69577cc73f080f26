#pragma once

// The demo mission loaded once for a benchmark run, on the real renderer library headless with
// the sound system on its null device. The mission benchmarks build their scene on top of it.
#include <functional>
#include <memory>

#include "app/framework/Application.h"
#include "app/framework/ArenaAlloc.h"
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "bench/support/DemoDataSession.h"
#include "engine/core/RandomMT.h"
#include "media/SoundSystem.h"
#include "mission/MissionState.h"

class DemoMissionBench {
public:
    struct Options {
        // The mission's loadouts read the program's item definitions, as the program wires them;
        // without them every item would be skipped and the level would do less than the game's.
        bool programItems = false;
        // Loads the application's own resources (fonts, interface sprites) first.
        bool loadResources = false;
    };

    // Works in a fresh folder of the given name; the level is loaded when Loaded() says so.
    DemoMissionBench(const char* folderName, Options options) : session(BEXAL_DATA_DIR, folderName)
    {
        sound = std::make_unique<SoundSystem>();
        sound->Create(true, 14, 2, 22050, "GameData/Audio");
        application = Application::Instance();
        application->SetDevice(session.device);
        application->SetSoundSystem(sound.get());
        if (options.loadResources)
            application->LoadResources();
        session.WaitForSettledListings();
        mission = MissionState::Instance();
        if (options.programItems) {
            parts = std::make_unique<ProgramParts>(*application, *::Options::Instance(), *mission, Program().network);
            mission->links.findItemDefinition = parts->ItemLookUp();
        }
        // One seed for every run: the soldiers start alike.
        seedMT(17);
        mission->ResetForNewGame();
        mission->LoadMission("Maps/Demo/Demo.mis");
        mission->LoadLevel();
    }

    ~DemoMissionBench()
    {
        if (mission && mission->IsLevelPresent())
            mission->UnloadLevel();
        if (parts)
            mission->links.findItemDefinition = nullptr;
        parts.reset();
        DestroySingletons();
        ArenaFreeAll();
    }

    DemoMissionBench(const DemoMissionBench&) = delete;
    DemoMissionBench& operator=(const DemoMissionBench&) = delete;

    bool Loaded() const { return mission->HasLoadedLevel() && mission->roster.localSquad; }

    DemoDataSession session;
    std::unique_ptr<SoundSystem> sound;
    Application* application = nullptr;
    MissionState* mission = nullptr;
    std::unique_ptr<ProgramParts> parts;
};
