#include "app/program/ScreenTable.h"
#include "tests/fuzz/ReaderEntries.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "engine/core/q3DError.h"
#include "menus/flow/Briefing.h"
#include "mission/MissionState.h"
#include "mission/save/SaveGameLayout.h"
#include "tests/fuzz/HeadlessDevice.h"
#include "tests/mission/LiftedSave.h"

namespace readers {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The version byte and the wall clock of the writing come first and change with the moment.
constexpr std::size_t kStableFrom = 5;
constexpr const char* kFile = "Fuzz.sav";
constexpr std::uint32_t kClockMs = 100000;
constexpr const char* kDemoMission = "Maps/Demo/Demo.mis";

bool SameGame(const Bytes& a, const Bytes& b)
{
    return a.size() == b.size() && std::equal(a.begin() + std::ptrdiff_t(std::min(kStableFrom, a.size())), a.end(),
                                              b.begin() + std::ptrdiff_t(std::min(kStableFrom, b.size())));
}

bool LoadFile(MissionState& mission, const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            throw q3DError("can't write %s", kFile);
    }
    return mission.LoadSavedGame(kFile);
}

// The demo mission started once a process as the briefing starts it, on a fixed frame and loading
// clock, so that its saves are alike wherever and whenever they are taken.
struct DemoGame {
    DemoGame()
    {
        if (!HasDevice() || !HasSound())
            return;
        SoundSystem* sound = Application::Instance()->GetSoundSystem();
        sound->Enumerate3DProviders();
        if (sound->Open3DProvider(0, 32) != 0)
            std::fprintf(stderr, "no positional sound for the saved games\n");
        Application::Instance()->SetFrameClock([] { return 1.0f / 30.0f; });
        mission = MissionState::Instance();
        // The program's parts, as the program makes them: the item definitions, the screens.
        parts = std::make_unique<ProgramParts>(*Application::Instance(), *Options::Instance(), *mission,
                                               Program().network);
        mission->links.findItemDefinition = parts->ItemLookUp();
        std::snprintf(mission->session.commandLineMap, sizeof mission->session.commandLineMap, "%s", kDemoMission);
        parts->screens.Get<Briefing>()->startAtOnce = true;
        Application::Instance()->SetState(parts->screens.Get<Briefing>());
        Application::Instance()->Update();
        if (!mission->HasLoadedLevel()) {
            std::fprintf(stderr, "the demo mission %s did not load\n", kDemoMission);
            mission = nullptr;
            return;
        }
        mission->loading.clock = [] { return kClockMs; };
        mission->session.clock = [] { return kClockMs; };
        start = mission->SaveToMemory(SaveGameLayout::MissionKind);
        // Each input is read into the demo game as its own save loads it, squad lifted and all.
        if (!LoadFile(*mission, start.data(), start.size())) {
            std::fprintf(stderr, "the demo mission's own save is refused\n");
            mission = nullptr;
            return;
        }
        loaded = mission->SaveToMemory(SaveGameLayout::MissionKind);
    }
    MissionState* mission = nullptr;
    std::unique_ptr<ProgramParts> parts;
    Bytes start;
    Bytes loaded; // the game as each input finds it
};

DemoGame& Game()
{
    static DemoGame* game = new DemoGame();
    return *game;
}

} // namespace

std::vector<Bytes> MakeSavedGameSeeds()
{
    if (!Game().mission)
        return {};
    return {Game().start};
}

std::string ReadSavedGameBytes(const std::uint8_t* data, std::size_t size)
{
    DemoGame& game = Game();
    if (!game.mission)
        return "no demo mission for the saved games";
    MissionState& mission = *game.mission;
    try {
        if (!LoadFile(mission, data, size)) {
            // Refused: the game goes on as it was.
            if (!mission.HasLoadedLevel())
                return "a refused saved game leaves no level";
            return SameGame(game.loaded, mission.SaveToMemory(SaveGameLayout::MissionKind))
                       ? ""
                       : "a refused saved game changes the game";
        }
        if (!mission.HasLoadedLevel())
            return "a saved game taken leaves no level";
        // What a load took saves, loads again and saves the same bytes, the squads lifted once more.
        const Bytes first = mission.SaveToMemory(SaveGameLayout::MissionKind);
        const Bytes lifted = SavedWithTheSquadsLifted(mission);
        if (!LoadFile(mission, first.data(), first.size()))
            return "a game saved after a load is refused";
        if (!SameGame(lifted, mission.SaveToMemory(SaveGameLayout::MissionKind)))
            return "a game saved after a load reads back into different bytes";
        // The loaded game plays and draws a frame.
        Application::Instance()->Update();
        // The next input starts from the demo game again.
        if (!LoadFile(mission, game.start.data(), game.start.size()))
            return "the demo game's own save is refused after a load";
    } catch (const q3DError& error) {
        return std::string("a saved game's load or save throws: ") + error.GetText();
    }
    return "";
}

} // namespace readers
