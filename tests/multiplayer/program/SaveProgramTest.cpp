// A player who joins a running game loads the host's game as it stands: the host runs in this
// process and a first client in a child process; the host's player walks and the squads' health
// changes on the host alone; then a second client joins. Each copy writes its view of the squads
// to its log when it sends or loads the running game ("Running game: member ..."), and the test
// compares them; the second client also holds the host's automatic save afterwards. A host saves
// his game from the escape menu and loads it again: his player loads it from him; a save cut short
// leaves the game, and the player's, going on.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "app/program/ScreenTable.h"
#include "characters/player/Player.h"
#include "menus/flow/EscMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/Save.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

struct MemberView {
    int slot = 0;
    float x = 0, y = 0, z = 0;
    int health = 0;
};

// The last view of every member a log gives behind the prefix, by object identifier.
std::map<int, MemberView> ReadView(const std::string& log, const std::string& prefix)
{
    std::map<int, MemberView> view;
    const std::regex line(prefix + " member ([0-9]+) of player (-?[0-9]+) at \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\), health (-?[0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        view[std::stoi(m[1])] = {std::stoi(m[2]), std::stof(m[3]), std::stof(m[4]), std::stof(m[5]), std::stoi(m[6])};
    }
    return view;
}

class SaveProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // Every member of every squad here takes a health from `first` on, one more each.
    static void NumberHealths(int first)
    {
        for (const auto& squad : Program().mission->roster.squads)
            for (int i = 0; squad && i < squad->GetMemberCount(); ++i)
                squad->GetMember(i)->health = float(first++);
    }

    // A left click at the point, each step a turn of the main loop.
    static void ClickHere(int x, int y)
    {
        scriptedinput::PushMotion(ProgramWindow(), x, y, 0, 0);
        TurnMainLoop();
        scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, true, x, y);
        TurnMainLoop();
        scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, false, x, y);
        TurnMainLoop();
    }
};

TEST_F(SaveProgramTest, APlayerJoiningMidGameLoadsTheGameAsTheHostHasIt)
{
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    StartHere(hostFolder, "-s 8 -port 0 -name Host -skipmenu -straightin -map Maps/Demo/Demo.mis");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    ASSERT_TRUE(fs::exists("multiAutoSave.sav")) << "the host saves the map as it starts";
    const std::string port = std::to_string(Program().network->Server().GetPort());

    auto alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == 2 && SquadsArrived(*alpha, 2); }))
        << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log();
    EXPECT_EQ(alpha->CountInLog("Loaded the running game from the server"), 1) << alpha->Log();

    // The host's player walks a few steps; the squads' health changes on the host alone.
    SDL_Window* window = Program().window->GetSdlWindow();
    Player* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
    ASSERT_NE(walker, nullptr);
    const Vector3 start = walker->position;
    scriptedinput::PushKey(window, SDL_SCANCODE_W, true);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return (walker->position - start).Length() > 6.0f; }));
    scriptedinput::PushKey(window, SDL_SCANCODE_W, false);
    for (int i = 0; i < 20; ++i)
        TurnMainLoop();
    int health = 41;
    for (const auto& squad : mission->roster.squads)
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i)
            squad->GetMember(i)->health = health++;

    auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return PlayerSquads() == 3 && SquadsArrived(*bravo, 3) &&
               fs::exists(bravoFolder.path / "multiAutoSave.sav");
    })) << "host:\n" << ReadFile("q3D.log") << "\nBravo:\n" << bravo->Log();

    // What the host sent is what the second client loaded: two squads, each member with its
    // health, in its place and lifted 3.0 above it, to fall onto it.
    const std::map<int, MemberView> sent = ReadView(ReadFile("q3D.log"), "<Network/Server> Running game:");
    const std::map<int, MemberView> loaded = ReadView(bravo->Log(), "<Network/Client> Running game:");
    ASSERT_EQ(loaded.size(), 2u) << bravo->Log();
    for (const auto& [id, seen] : loaded) {
        ASSERT_EQ(sent.count(id), 1u) << id;
        const MemberView& host = sent.at(id);
        EXPECT_EQ(seen.slot, host.slot) << id;
        EXPECT_EQ(seen.health, host.health) << id;
        EXPECT_GE(seen.health, 41) << id << ": the health set on the host";
        EXPECT_NEAR(seen.x, host.x, 0.01f) << id;
        EXPECT_NEAR(seen.y, host.y + 3.0f, 0.01f) << id;
        EXPECT_NEAR(seen.z, host.z, 0.01f) << id;
    }
    // The host's player stands where the walk took it on the second client too.
    const int walkerId = walker->GetID();
    ASSERT_EQ(loaded.count(walkerId), 1u);
    EXPECT_NEAR(loaded.at(walkerId).x, walker->position.x, 0.5f);
    EXPECT_NEAR(loaded.at(walkerId).z, walker->position.z, 0.5f);
    EXPECT_GT(std::hypot(loaded.at(walkerId).x - start.x, loaded.at(walkerId).z - start.z), 5.0f);
    // The automatic save came whole.
    EXPECT_EQ(ReadFile(bravoFolder.path / "multiAutoSave.sav"), ReadFile("multiAutoSave.sav"));
    // Every copy made the map's random choices from the host's seed before the running game came,
    // so none had to load the level again for it.
    const std::string hostLog = ReadFile("q3D.log");
    std::smatch hostSeed;
    ASSERT_TRUE(std::regex_search(hostLog, hostSeed, std::regex("Level seed ([0-9]+)"))) << hostLog;
    for (ProgramRun* run : {alpha.get(), bravo.get()}) {
        EXPECT_EQ(run->CountInLog("Level seed " + hostSeed[1].str() + " (the host's)"), 1) << run->Log();
        EXPECT_EQ(run->CountInLog("loading it anew"), 0) << run->Log();
    }

    for (ProgramRun* run : {alpha.get(), bravo.get()}) {
        run->Signal(SIGTERM);
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

// A host who loads a saved game takes it up from his team's spawn point, 6 units above it.
TEST_F(SaveProgramTest, AHostLoadingASavedGameStandsAtHisTeamsSpawnPointAbove)
{
    RunFolder hostFolder{true};
    StartHere(hostFolder, "-s 8 -port 0 -name Host -skipmenu -straightin -map Maps/Demo/Demo.mis");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    Character* own = mission->roster.controlledCharacter;
    Vector3 spawn;
    ASSERT_TRUE(mission->squads.GetSpawnPoint(spawn, own->team));
    own->MoveTo(spawn.x + 40.0f, spawn.y, spawn.z + 40.0f);
    TurnMainLoop();
    fs::create_directories("Saves");
    ASSERT_TRUE(mission->Save("Saves/away.sav")) << ReadFile("q3D.log");

    ASSERT_TRUE(mission->LoadSavedGame("Saves/away.sav")) << ReadFile("q3D.log");
    own = mission->roster.controlledCharacter;
    ASSERT_NE(own, nullptr) << "the host's own soldier comes with the game he loaded";
    // The team's spawn point is one of its start markers, free of other squads: near the first.
    EXPECT_LT(std::hypot(own->position.x - spawn.x, own->position.z - spawn.z), 20.0f);
    EXPECT_GT(own->position.y - mission->GetGroundHeight(own->position), 5.0f) << "6 units above the marker";
}

// A host saves his network game through the escape menu and later loads it there again: his
// player is told, loads the game from him as it was saved and takes his place in it.
TEST_F(SaveProgramTest, AHostLoadsHisNetworkSaveFromTheEscapeMenuAndHisPlayerGetsThatGame)
{
    RunFolder hostFolder{true}, alphaFolder{true};
    StartHere(hostFolder, "-w 800 -h 600 -s 8 -port 0 -name Host -skipmenu -straightin -map Maps/Demo/Demo.mis");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    std::unique_ptr<ProgramRun> alpha;
    ASSERT_NO_FATAL_FAILURE(JoinHere(alpha, alphaFolder, "Alpha", 2));
    int alphaSlot = -1;
    for (const auto& squad : mission->roster.squads)
        if (squad && squad.get() != mission->roster.localSquad && squad->playerSlot >= 0)
            alphaSlot = squad->playerSlot;
    ASSERT_GE(alphaSlot, 0);
    NumberHealths(41);

    // The escape menu offers the host Load and Save; he saves under a typed name.
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    EscMenu* menu = Screens().Get<EscMenu>();
    ASSERT_EQ(CurrentScreen(), menu);
    EXPECT_TRUE(menu->IsShown(EscMenu::LoadButton));
    ASSERT_TRUE(ClickWidgetHere(menu->GetButton(EscMenu::SaveButton)));
    ASSERT_EQ(CurrentScreen(), Screens().Get<Save>()) << ReadFile("q3D.log");
    for (SDL_Scancode key : {SDL_SCANCODE_N, SDL_SCANCODE_E, SDL_SCANCODE_T, SDL_SCANCODE_RETURN})
        PressKeyHere(key);
    ASSERT_TRUE(fs::exists("Saves/net.sav")) << ReadFile("q3D.log");
    EXPECT_TRUE(fs::exists("Saves/net.msv")) << "the hosted game's settings go beside it";
    // The join keeps its place in that save.
    const auto placeKept = [&] {
        std::error_code error;
        for (const auto& file : fs::directory_iterator(alphaFolder.path / "Saves", error))
            if (file.path().extension() == ".mps")
                return true;
        return false;
    };
    ASSERT_TRUE(TurnMainLoopUntil(placeKept)) << alpha->Log();
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(CurrentScreen(), menu);
    // The host's game paused for his player while the save screen was open, and went on after.
    const char* const paused = "<Network/Client> Game paused by server.";
    const char* const unpaused = "<Network/Client> Game unpaused by server.";
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog(unpaused) == 1; })) << alpha->Log();
    EXPECT_EQ(alpha->CountInLog(paused), 1);
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(CurrentScreen(), mission);

    // The game goes on and changes; then the host loads his save from the list of his own.
    // A save cut short fails to load: the game goes on as it was, and so does the player's.
    {
        const std::string whole = ReadFile("Saves/net.sav");
        std::ofstream("Saves/cut.sav", std::ios::binary) << whole.substr(0, whole.size() / 2);
        fs::copy_file("Saves/net.msv", "Saves/cut.msv");
    }
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(ClickWidgetHere(menu->GetButton(EscMenu::LoadButton)));
    Load* load = Screens().Get<Load>();
    ASSERT_EQ(CurrentScreen(), load) << ReadFile("q3D.log");
    const auto& listed = load->Panel().list.Entries();
    const auto cut = std::find_if(listed.begin(), listed.end(), [](const SaveEntry& entry) { return entry.name == "cut"; });
    ASSERT_NE(cut, listed.end());
    ASSERT_TRUE(load->Panel().Select(int(cut - listed.begin()), true));
    ASSERT_TRUE(ClickWidgetHere(load->GetLoadButton()));
    ASSERT_EQ(CurrentScreen(), mission) << ReadFile("q3D.log");
    EXPECT_FALSE(mission->match.Start().waitingToStart);
    ASSERT_TRUE(TurnMainLoopUntil([&] { return alpha->CountInLog(unpaused) == 2; })) << alpha->Log();
    fs::remove("Saves/cut.sav");
    fs::remove("Saves/cut.msv");

    NumberHealths(90);
    const int loadsBefore = alpha->CountInLog("Loaded the running game from the server");
    const int asksBefore = alpha->CountInLog("Asked the server for a squad");
    PressKeyHere(SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(ClickWidgetHere(menu->GetButton(EscMenu::LoadButton)));
    ASSERT_EQ(CurrentScreen(), load) << ReadFile("q3D.log");
    ASSERT_EQ(load->Panel().list.Count(), 1);
    ClickHere(214, 118);
    ASSERT_EQ(load->Panel().GetSelected(), "net");
    ASSERT_TRUE(ClickWidgetHere(load->GetLoadButton()));
    ASSERT_EQ(CurrentScreen(), mission) << ReadFile("q3D.log");
    EXPECT_TRUE(mission->session.downloadFinished);
    EXPECT_TRUE(mission->match.Start().waitingToStart) << "the loaded game waits for its players";
    for (const auto& squad : mission->roster.squads)
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i)
            EXPECT_LT(squad->GetMember(i)->health, 90.0f) << "the saved health is back on the host";

    // The join is told and loads the game from the host: the squads with the health they had
    // when the host saved.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return alpha->CountInLog("Loaded the running game from the server") > loadsBefore;
    })) << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log();
    const std::string alphaLog = alpha->Log();
    const std::map<int, MemberView> seen =
        ReadView(alphaLog.substr(alphaLog.rfind("Loaded the running game from the server")), "<Network/Client> Running game:");
    ASSERT_EQ(seen.size(), 2u) << alphaLog;
    for (const auto& [id, member] : seen) {
        EXPECT_GE(member.health, 41) << id;
        EXPECT_LT(member.health, 90) << id;
    }
    // The load screen's pause gave way to the loaded game's, which waits for its players: no word
    // that the game goes on came between.
    EXPECT_GE(alpha->CountInLog(paused), 3);
    EXPECT_EQ(alpha->CountInLog(unpaused), 2);
    // He takes back his place in it, which the host marks as loaded.
    EXPECT_TRUE(TurnMainLoopUntil([&] { return mission->match.Start().loaded[alphaSlot]; }))
        << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log();
    // He waited for that place, his saved squad, instead of asking for a new one the host could
    // not make while the loaded game held his slot.
    int placed = 0;
    for (const auto& squad : mission->roster.squads)
        if (squad && squad->playerSlot == alphaSlot && squad->GetMemberCount() > 0) {
            ++placed;
            EXPECT_GE(squad->GetMember(0)->health, 41.0f);
            EXPECT_LT(squad->GetMember(0)->health, 90.0f) << "the saved squad, not a new one";
        }
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(alpha->CountInLog("Asked the server for a squad"), asksBefore) << alpha->Log();
    EXPECT_EQ(CountInLogHere("squad creation failed"), 0) << ReadFile("q3D.log");

    alpha->Signal(SIGTERM);
    const RunResult result = alpha->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
