// A short soak of the real program on loopback: the host in this process and three clients as
// child processes play deathmatch on the arena for a few seconds while the host's player walks
// back and forth; then the clients leave one after another while the host runs on, and the host
// ends. Nobody drops and every copy ends cleanly. Under the sanitizers (the sanitized suite) this
// is the soak's check for memory faults of a host with several clients.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/mission/ScriptedInput.h"

#include "app/program/Program.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"
#include "platform/os/Window.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

constexpr int kClients = 3;
constexpr const char* ArenaMap = "Maps/Multiplayer/arena.mpb";
// How long the game is played: long enough for every kind of periodic record (the standing
// players' records every 750 ms, the pings, the score table) to pass many times.
constexpr std::chrono::seconds kPlay{6};

class ShortSoakProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }
};

TEST_F(ShortSoakProgramTest, AHostAndThreeClientsPlayAndPartCleanly)
{
    RunFolder hostFolder{true};
    std::vector<std::unique_ptr<RunFolder>> folders;
    for (int i = 0; i < kClients; ++i)
        folders.push_back(std::make_unique<RunFolder>(true));
    StartHere(hostFolder, "-s " + std::to_string(kClients + 1) + " -port 0 -name Host -cycletime 0 -skipmenu -map " +
                              ArenaMap);
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr; }))
        << ReadFile("q3D.log");
    const std::string port = std::to_string(Program().network->Server().GetPort());

    // The clients come one after another, as players do.
    std::vector<std::unique_ptr<ProgramRun>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(StartCopy(*folders[std::size_t(i)],
                                    {"-c", "127.0.0.1", "-port", port, "-name", "Client" + std::to_string(i + 1), "-skipmenu"}));
        ProgramRun& client = *clients.back();
        ASSERT_TRUE(TurnMainLoopUntil([&] { return client.CountInLog("connection request accepted") > 0; }))
            << "client " << i + 1 << ":\n" << client.Log();
    }
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        if (PlayerSquads() != kClients + 1)
            return false;
        for (const auto& client : clients)
            if (!SquadsArrived(*client, kClients + 1))
                return false;
        return true;
    })) << ReadFile("q3D.log");

    // The host's player walks a second and a half each way; the clients stand.
    SDL_Window* window = Program().window->GetSdlWindow();
    const auto start = std::chrono::steady_clock::now();
    auto turnAt = start;
    bool forward = true;
    scriptedinput::PushKey(window, SDL_SCANCODE_W, true);
    while (std::chrono::steady_clock::now() - start < kPlay) {
        if (std::chrono::steady_clock::now() - turnAt > std::chrono::milliseconds(1500)) {
            turnAt = std::chrono::steady_clock::now();
            scriptedinput::PushKey(window, forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, false);
            forward = !forward;
            scriptedinput::PushKey(window, forward ? SDL_SCANCODE_W : SDL_SCANCODE_S, true);
        }
        TurnMainLoop();
    }
    scriptedinput::ReleaseAllKeys();
    EXPECT_EQ(PlayerSquads(), kClients + 1) << "a client dropped:\n" << ReadFile("q3D.log");

    // Each client leaves while the host runs on and takes its squad out.
    for (int i = 0; i < kClients; ++i) {
        ProgramRun& client = *clients[std::size_t(i)];
        client.Signal(SIGTERM);
        const RunResult result = client.Finish();
        EXPECT_TRUE(result.exited && result.status == 0) << "client " << i + 1 << ": " << result.status << "\n"
                                                         << result.errorOutput;
        const int left = kClients - i;
        EXPECT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == left; })) << ReadFile("q3D.log");
    }
}

} // namespace
