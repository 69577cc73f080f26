// A player who joins a running game loads the host's game as it stands: the host runs in this
// process and a first client in a child process; the host's player walks and the squads' health
// changes on the host alone; then a second client joins. Each copy writes its view of the squads
// to its log when it sends or loads the running game ("Running game: member ..."), and the test
// compares them; the second client also holds the host's automatic save afterwards.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"

#include <cmath>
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

    // What the host sent is what the second client loaded: two squads, each member in its place
    // with its health.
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
        EXPECT_NEAR(seen.y, host.y, 0.01f) << id;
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

} // namespace
