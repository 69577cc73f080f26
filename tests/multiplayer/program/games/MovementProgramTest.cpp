// Three copies of the real program in one running map on loopback: one runs in this process and
// walks with scripted keys, the two others run as child processes, each in its own working folder
// with the demo data and on the free ports the host takes. Every copy writes what it sees of the
// others to its log ("starts moving at", "stops at"); the test compares those views with where the
// walker really stopped. Every wait turns this process's main loop and ends on the children's own
// log lines, bounded by the run harness's limit.
#include "app/program/ScreenTable.h"
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "campaign/CampaignState.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "menus/flow/PlayerConfig.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

using namespace programrun;

namespace {

namespace fs = std::filesystem;

// What a copy logged of another player's walk.
struct SeenWalk {
    bool started = false, stopped = false;
    float x = 0, y = 0, z = 0;
    int startTransitMs = -1, stopTransitMs = -1;
};

SeenWalk ReadWalk(const std::string& log, const std::string& name)
{
    SeenWalk seen;
    const std::regex line("<Network> " + name + " (starts moving|stops) at \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\), ([0-9]+) ms");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& match = *it;
        if (match[1] == "stops") {
            seen.stopped = true;
            seen.x = std::stof(match[2]);
            seen.y = std::stof(match[3]);
            seen.z = std::stof(match[4]);
            seen.stopTransitMs = std::stoi(match[5]);
        } else {
            seen.started = true;
            seen.startTransitMs = std::stoi(match[5]);
        }
    }
    return seen;
}

class MovementProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static void Turn() { TurnMainLoop(); }

    static bool TurnUntil(const std::function<bool()>& done) { return TurnMainLoopUntil(done); }

    // Walks this copy's player forward at least 8 units, and on until the watchers have seen him
    // start (a walk shorter than the pause between two movement records reaches them as one
    // standing record, with no start or stop to log); returns where he stopped.
    static Vector3 Walk(const std::function<bool()>& startSeen)
    {
        SDL_Window* window = Program().window->GetSdlWindow();
        MissionState* mission = MissionState::Instance();
        const Vector3 start = mission->roster.controlledCharacter->position;
        Player* walker = dynamic_cast<Player*>(mission->roster.controlledCharacter);
        scriptedinput::PushKey(window, SDL_SCANCODE_W, true);
        const bool walked = TurnUntil([&] { return (walker->position - start).Length() > 8.0f && startSeen(); });
        EXPECT_TRUE(walked) << "walked " << (walker->position - start).Length() << ", start seen " << startSeen()
                            << ", paused " << mission->match.IsPaused() << ", in a menu "
                            << Application::Instance()->IsInMenu() << ", controller " << walker->controller
                            << ", health " << walker->health << ", move mode " << walker->moveMode << ", keys "
                            << int(walker->movementBits) << ", state is the mission "
                            << (Application::Instance()->GetState() == mission);
        scriptedinput::PushKey(window, SDL_SCANCODE_W, false);
        // A few frames for the last step and the stop to go out.
        for (int i = 0; i < 20; ++i)
            Turn();
        return mission->roster.controlledCharacter->position;
    }

    // Each copy saw the walker start, and stop where it stopped, each record within a second.
    static void ExpectSeen(const std::string& view, const std::string& who, const std::string& walker, const Vector3& end)
    {
        const SeenWalk seen = ReadWalk(view, walker);
        EXPECT_TRUE(seen.started) << who << ":\n" << view;
        ASSERT_TRUE(seen.stopped) << who << ":\n" << view;
        EXPECT_NEAR(seen.x, end.x, 1.5f) << who;
        EXPECT_NEAR(seen.z, end.z, 1.5f) << who;
        EXPECT_LE(0, seen.startTransitMs) << who;
        EXPECT_LE(0, seen.stopTransitMs) << who;
#ifndef __SANITIZE_ADDRESS__
        // Under the sanitizers three copies run many times slower on one machine: there only the
        // arrival and the place are checked.
        EXPECT_LT(seen.startTransitMs, 1000) << who;
        EXPECT_LT(seen.stopTransitMs, 1000) << who;
#endif
    }

};

TEST_F(MovementProgramTest, TheHostsWalkIsSeenByBothClients)
{
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    StartHere(hostFolder, std::string("-s 8 -port 0 -name Host -skipmenu -straightin -map ") + DemoMap);
    MissionState* mission = MissionState::Instance();
    ASSERT_EQ(Application::Instance()->GetState(), mission) << ReadFile("q3D.log");
    // The host's own player asks its server for its squad like everybody.
    ASSERT_TRUE(TurnUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    const std::string port = std::to_string(Program().network->Server().GetPort());

    auto alpha = StartCopy(alphaFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Alpha", "-skipmenu", "-straightin"});
    auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", port, "-name", "Bravo", "-skipmenu", "-straightin"});
    // Every copy has the three players' squads: the host made them, the clients got them.
    ASSERT_TRUE(TurnUntil([&] {
        return PlayerSquads() == 3 && SquadsArrived(*alpha, 3) &&
               SquadsArrived(*bravo, 3);
    })) << "host:\n" << ReadFile("q3D.log") << "\nAlpha:\n" << alpha->Log() << "\nBravo:\n" << bravo->Log();

    const Vector3 end = Walk([&] {
        return alpha->CountInLog("<Network> Host starts moving") >= 1 &&
               bravo->CountInLog("<Network> Host starts moving") >= 1;
    });
    ASSERT_TRUE(TurnUntil([&] { return alpha->CountInLog("<Network> Host stops") == 1 && bravo->CountInLog("<Network> Host stops") == 1; }))
        << "Alpha:\n" << alpha->Log() << "\nBravo:\n" << bravo->Log();
    ExpectSeen(alpha->Log(), "Alpha", "Host", end);
    ExpectSeen(bravo->Log(), "Bravo", "Host", end);

    for (ProgramRun* run : {alpha.get(), bravo.get()}) {
        run->Signal(SIGTERM);
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

TEST_F(MovementProgramTest, AClientsWalkReachesTheHostAndTheOtherClient)
{
    RunFolder hostFolder{true}, alphaFolder{true}, bravoFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string portText = StartHostCopy(hostFolder, DemoMap, host);
    ASSERT_FALSE(portText.empty());

    StartHere(alphaFolder, "-c 127.0.0.1 -port " + portText + " -name Alpha -skipmenu -straightin");
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    auto bravo = StartCopy(bravoFolder, {"-c", "127.0.0.1", "-port", portText, "-name", "Bravo", "-skipmenu", "-straightin"});
    ASSERT_TRUE(TurnUntil([&] { return PlayerSquads() == 3 && SquadsArrived(*bravo, 3); }))
        << "Alpha:\n" << ReadFile("q3D.log") << "\nBravo:\n" << bravo->Log() << "\nhost:\n" << host->Log();

    const Vector3 end = Walk([&] {
        return host->CountInLog("<Network> Alpha starts moving") >= 1 &&
               bravo->CountInLog("<Network> Alpha starts moving") >= 1;
    });
    ASSERT_TRUE(TurnUntil([&] { return host->CountInLog("<Network> Alpha stops") == 1 && bravo->CountInLog("<Network> Alpha stops") == 1; }))
        << "host:\n" << host->Log() << "\nBravo:\n" << bravo->Log();
    ExpectSeen(host->Log(), "host", "Alpha", end);
    ExpectSeen(bravo->Log(), "Bravo", "Alpha", end);

    for (ProgramRun* run : {bravo.get(), host.get()}) {
        run->Signal(SIGTERM);
        const RunResult result = run->Finish();
        EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    }
}

// A player who joins through the menus: the waiting screen takes the server's files and leads to
// the fit-out, which offers the server's items; its Accept takes him into the host's map with the
// knife every soldier carries, and the host sees him walk.
TEST_F(MovementProgramTest, AClientJoiningThroughTheFitOutEntersTheHostsMapArmed)
{
    RunFolder hostFolder{true}, alphaFolder{true};
    std::unique_ptr<ProgramRun> host;
    const std::string portText = StartHostCopy(hostFolder, ArenaMap, host);
    ASSERT_FALSE(portText.empty());

    StartHere(alphaFolder, "-c 127.0.0.1 -port " + portText + " -name Alpha");
    Application* application = Application::Instance();
    ASSERT_TRUE(TurnUntil([&] { return application->GetState() == Screens().Get<PlayerConfig>(); })) << ReadFile("q3D.log");
    EXPECT_GT(Program().parts->items.Count(), 0) << "the fit-out offers no items";

    scriptedinput::PushKey(Program().window->GetSdlWindow(), SDL_SCANCODE_RETURN, true);
    scriptedinput::PushKey(Program().window->GetSdlWindow(), SDL_SCANCODE_RETURN, false);
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnUntil([&] { return mission->roster.controlledCharacter != nullptr; })) << ReadFile("q3D.log");
    const auto& inventory = mission->roster.controlledCharacter->GetInventory();
    EXPECT_TRUE(std::any_of(inventory.begin(), inventory.end(),
                            [](const CarriedItem* item) { return std::string(item->name) == "Knife"; }))
        << ReadFile("q3D.log");

    const Vector3 end = Walk([&] { return host->CountInLog("<Network> Alpha starts moving") >= 1; });
    ASSERT_TRUE(TurnUntil([&] { return host->CountInLog("<Network> Alpha stops") == 1; })) << host->Log();
    ExpectSeen(host->Log(), "host", "Alpha", end);

    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
}

} // namespace
