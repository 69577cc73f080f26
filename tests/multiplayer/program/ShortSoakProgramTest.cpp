// A short soak of the real program on loopback: the host in this process and three clients as
// child processes play deathmatch on the arena for a few seconds while the host's player walks
// back and forth; a client's soldier dies on every copy and comes back with new items, and a
// client leaves and joins again in a fresh copy; then the clients leave one after another while
// the host runs on, and the host ends. Nobody drops, no copy names two objects alike and every
// copy ends cleanly. Under the sanitizers (the sanitized suite) this is the soak's check for
// memory faults of a host with several clients.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"
#include "tests/mission/ScriptedInput.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/CombatRecords.h"
#include "platform/os/Window.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

constexpr int kClients = 3;
// How long the game is played: long enough for every kind of periodic record (the standing
// players' records every 750 ms, the pings, the score table) to pass many times.
constexpr std::chrono::seconds kPlay{6};

// The leader of a player slot's squad as the host here knows it.
Character* SlotLeader(int slot)
{
    for (const auto& squad : MissionState::Instance()->roster.squads)
        if (squad && squad->playerSlot == slot)
            return squad->GetLeader();
    return nullptr;
}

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
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s " + std::to_string(kClients + 1) +
                                                     " -port 0 -name Host -cycletime 0 -skipmenu -straightin -logdrops -map " + ArenaMap));
    // The clients come one after another, as players do; every squad stands on every copy.
    std::vector<std::unique_ptr<ProgramRun>> clients;
    ASSERT_NO_FATAL_FAILURE(ClientsJoinHere(clients, folders));
    MissionState* mission = MissionState::Instance();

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

    // The second client's soldier falls as a reported death falls: the host applies and counts it
    // as it reports it, and every client as it comes. (A notifying Die on the host only waits for
    // his own machine's report.) The host then brings him back with new items, which
    // every copy learns of with his squad.
    Character* fallen = SlotLeader(2);
    ASSERT_NE(fallen, nullptr);
    protocol::DeathRecord death;
    death.victim = std::uint16_t(fallen->GetID());
    death.killer = std::uint16_t(GameObject::NoID);
    ASSERT_NE(mission->GetNetworkSession(), nullptr);
    mission->GetNetworkSession()->Send(death, protocol::Direction::Clients());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return fallen->health <= 0 && mission->roster.GetDeaths(2) == 1; }))
        << "health " << fallen->health << ", deaths " << mission->roster.GetDeaths(2) << "\n" << ReadFile("q3D.log");
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    const std::string deathDropped = "dropped record " + std::to_string(int(protocol::Death));
    for (const auto& client : clients)
        EXPECT_EQ(client->CountInLog(deathDropped), 0) << client->Log();
    ASSERT_TRUE(mission->squads.RespawnCharacter(fallen, true, true));
    EXPECT_GT(fallen->health, 0);
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        for (const auto& client : clients)
            if (client->CountInLog("Squad of player 2 arrived") < 2)
                return false;
        return true;
    })) << ReadFile("q3D.log");

    // The first client leaves and a fresh copy joins in its folder: his slot and his squad come
    // back, and every copy has every squad again.
    clients[0]->Signal(SIGTERM);
    const RunResult left = clients[0]->Finish();
    EXPECT_TRUE(left.exited && left.status == 0) << left.status << "\n" << left.errorOutput;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return PlayerSquads() == kClients; })) << ReadFile("q3D.log");
    clients[0] = StartCopy(*folders[0], {"-c", "127.0.0.1", "-port", HostPortHere(), "-name", "Client1", "-skipmenu", "-straightin", "-logdrops"});
    ASSERT_TRUE(TurnMainLoopUntil([&] { return EverySquadEverywhere(clients); })) << "host:\n" << ReadFile("q3D.log") << "\nrejoined:\n" << clients[0]->Log();
    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    for (const auto& client : clients)
        EXPECT_EQ(client->CountInLog("which has an existing node"), 0) << client->Log();
    EXPECT_EQ(ReadFile("q3D.log").find("which has an existing node"), std::string::npos) << ReadFile("q3D.log");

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
