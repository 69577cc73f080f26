// A client's soldier killed and brought back by the host, as three copies of the real program on
// loopback see it: the host here and two clients. A reported death reaches every copy; the host's
// respawn, of the dead soldier and of one forced back while he stands, gives him one set of his
// set-up's items, and every client names them as the host does, so no copy takes an identifier
// twice.
#include "tests/app/ProgramRun.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"

#include "app/program/Program.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "multiplayer/GameNetwork.h"
#include "protocol/CombatRecords.h"

#include <memory>
#include <string>
#include <vector>

using namespace programrun;

namespace {

constexpr int kRespawnClients = 2;
constexpr const char* kRespawnArena = "Maps/Multiplayer/arena.mpb";

class RespawnItemsProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    // The leaders of the clients' squads as the host knows them, with their slots.
    static std::vector<std::pair<int, Character*>> ClientLeaders()
    {
        std::vector<std::pair<int, Character*>> leaders;
        MissionState* mission = MissionState::Instance();
        for (const auto& squad : mission->roster.squads)
            if (squad && squad->playerSlot >= 0 && squad.get() != mission->roster.localSquad)
                leaders.emplace_back(squad->playerSlot, squad->GetLeader());
        return leaders;
    }

    static std::size_t Carried(const Character* soldier) { return soldier->GetInventory().size(); }
};

TEST_F(RespawnItemsProgramTest, AClientsSoldierKilledOrForcedBackComesBackWithOneSetOfItemsOnEveryCopy)
{
    RunFolder hostFolder{true};
    std::vector<std::unique_ptr<RunFolder>> folders;
    for (int i = 0; i < kRespawnClients; ++i)
        folders.push_back(std::make_unique<RunFolder>(true));
    ASSERT_NO_FATAL_FAILURE(HostHere(hostFolder, "-s " + std::to_string(kRespawnClients + 1) +
                                                     " -port 0 -name Host -cycletime 0 -skipmenu -straightin -map " + kRespawnArena));
    std::vector<std::unique_ptr<ProgramRun>> clients;
    ASSERT_NO_FATAL_FAILURE(ClientsJoinHere(clients, folders));
    MissionState* mission = MissionState::Instance();
    const std::vector<std::pair<int, Character*>> leaders = ClientLeaders();
    ASSERT_EQ(leaders.size(), std::size_t(kRespawnClients));
    const std::size_t setUp = Carried(leaders[0].second);
    ASSERT_GT(setUp, 1u);
    ASSERT_EQ(Carried(leaders[1].second), setUp);

    // Each client learns of a squad told again after a respawn.
    const auto toldAgain = [&](int slot, const std::vector<int>& before) {
        const std::string line = "Squad of player " + std::to_string(slot) + " arrived";
        return TurnMainLoopUntil([&] {
            for (std::size_t i = 0; i < clients.size(); ++i)
                if (clients[i]->CountInLog(line) <= before[i])
                    return false;
            return true;
        });
    };
    const auto counted = [&](int slot) {
        std::vector<int> counts;
        for (const auto& client : clients)
            counts.push_back(client->CountInLog("Squad of player " + std::to_string(slot) + " arrived"));
        return counts;
    };

    // The first client's soldier is killed as a reported death is: on every copy. He drops his
    // weapons; the host brings him back with his set-up's items.
    auto [fallenSlot, fallen] = leaders[0];
    protocol::DeathRecord death;
    death.victim = std::uint16_t(fallen->GetID());
    death.killer = std::uint16_t(GameObject::NoID);
    NetworkSession* session = mission->GetNetworkSession();
    ASSERT_NE(session, nullptr);
    session->Send(death, protocol::Direction::Clients());
    ASSERT_TRUE(TurnMainLoopUntil([&] { return fallen->health <= 0 && Carried(fallen) < setUp; }))
        << ReadFile("q3D.log");
    for (int i = 0; i < 30; ++i)
        TurnMainLoop();
    std::vector<int> before = counted(fallenSlot);
    ASSERT_TRUE(mission->squads.RespawnCharacter(fallen, true, true));
    EXPECT_GT(fallen->health, 0);
    EXPECT_EQ(Carried(fallen), setUp);
    ASSERT_TRUE(toldAgain(fallenSlot, before)) << ReadFile("q3D.log");

    // The second client's soldier is forced back while he stands: one set of items, not two.
    auto [standingSlot, standing] = leaders[1];
    ASSERT_GT(standing->health, 0);
    before = counted(standingSlot);
    ASSERT_TRUE(mission->squads.RespawnCharacter(standing, true, true));
    EXPECT_EQ(Carried(standing), setUp);
    ASSERT_TRUE(toldAgain(standingSlot, before)) << ReadFile("q3D.log");

    for (int i = 0; i < 60; ++i)
        TurnMainLoop();
    EXPECT_EQ(PlayerSquads(), kRespawnClients + 1) << ReadFile("q3D.log");
    for (const auto& client : clients) {
        EXPECT_EQ(client->CountInLog("they keep no identifiers"), 0) << client->Log();
        EXPECT_EQ(client->CountInLog("which has an existing node"), 0) << client->Log();
    }
    EXPECT_EQ(ReadFile("q3D.log").find("which has an existing node"), std::string::npos) << ReadFile("q3D.log");

    for (const auto& client : clients) {
        client->Signal(SIGTERM);
        const RunResult result = client->Finish();
        EXPECT_TRUE(result.exited && result.status == 0) << result.status << "\n" << result.errorOutput;
    }
}

} // namespace
