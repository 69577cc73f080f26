// What a host keeps beside its saved games and whom it drops before them, on the demo mission of
// the real program started in this process: the players whose squads have lost their connection
// are kicked once each, and the settings file beside the save is written only by a host, a
// failure to write it failing the save and leaving the previous one whole.
#include "tests/multiplayer/handlers/DemoMissionProgram.h"

#include "characters/player/Player.h"
#include "engine/core/q3DError.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/session/MissionNetwork.h"
#include "tests/mission/QuietNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A host whose connected players are listed; it records whom it kicks.
class HostNetwork : public QuietNetwork {
public:
    bool StartServer(std::uint16_t) override { return true; }
    void StopServer() override {}
    bool IsServerActive() override { return hosting; }
    bool Connect(const char*) override { return true; }
    void Disconnect() override {}
    bool IsClientConnected() override { return true; }
    void ReceivePackets() override {}
    std::uint32_t Time() override { return 0; }
    bool IsPlayerConnected(int slot) override { return connected.count(slot) != 0; }
    void KickSlot(int slot) override { kicked.push_back(slot); }
    std::vector<std::uint8_t> ServerSettingsRecord() override { return std::vector<std::uint8_t>(2064, 0x33); }
    std::uint16_t AllowedPlayers() override { return 300; }
    bool hosting = true;
    std::set<int> connected;
    std::vector<int> kicked;
};

class ServerStateTest : public DemoMissionProgram {
protected:
    void SetUpOnMission() override { mission->SetNetwork(&network); }

    // The demo squad as the host's own player's (slot 0), and one-soldier squads of the slots.
    void PlaceSquads(std::initializer_list<int> slots)
    {
        Squad* own = mission->roster.localSquad;
        own->playerSlot = 0;
        for (int i = 0; i < own->GetMemberCount(); ++i)
            own->GetMember(i)->squadNumber = 0;
        for (int slot : slots) {
            SquadSetup setup;
            setup.members[0] = 0;
            std::strcpy(setup.itemNames[0][0], "Knife");
            ASSERT_NE(mission->squads.AddRemoteSquad(false, setup, slot, nullptr, 0), nullptr) << slot;
        }
    }

    HostNetwork network;
};

} // namespace

// Before a host's save, the players whose connection is gone are kicked, each once; those still
// connected, and every player of a game that is not hosted here, stay.
TEST_F(ServerStateTest, AHostsSaveKicksEachPlayerWhoseConnectionIsGoneOnce)
{
    PlaceSquads({2, 5, 7});
    const struct {
        const char* name;
        NetworkRole role;
        std::set<int> connected;
        std::vector<int> kicked;
    } cases[] = {
        {"everybody connected", NetworkRole::Host, {0, 2, 5, 7}, {}},
        {"two gone", NetworkRole::Host, {0, 5}, {2, 7}},
        {"a client saves nobody away", NetworkRole::Client, {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        network.connected = c.connected;
        network.kicked.clear();
        mission->session.SetRole(c.role);
        network.hosting = c.role == NetworkRole::Host;
        mission->networkSaves.KickDisconnectedPlayers();
        EXPECT_EQ(network.kicked, c.kicked);
    }
}

// The settings file beside a save: written by a host only, with its allowed players as 16 bits;
// one that cannot be written fails the save with its name, and the save written before stays.
TEST_F(ServerStateTest, TheSettingsBesideASaveAreTheHostsAndAFailureFailsTheSave)
{
    network.connected = {0};
    PlaceSquads({});
    mission->session.SetRole(NetworkRole::Client);
    network.hosting = false;
    EXPECT_TRUE(mission->networkSaves.SaveServerState("Saves/client.sav"));
    EXPECT_FALSE(fs::exists("Saves/client.msv"));

    mission->session.SetRole(NetworkRole::Host);
    network.hosting = true;
    ASSERT_TRUE(mission->Save("Saves/hosted.sav"));
    const std::string companion = programrun::ReadFile("Saves/hosted.msv");
    ASSERT_EQ(companion.size(), 1u + 2064u + 2u + 1u + 1u);
    EXPECT_EQ(std::uint8_t(companion[0]), 16);
    EXPECT_EQ(std::uint8_t(companion[2064]), 0x33);
    EXPECT_EQ(std::uint8_t(companion[2065]), 300 & 0xFF);
    EXPECT_EQ(std::uint8_t(companion[2066]), 300 >> 8);

    // A folder where the settings file goes: it cannot be written.
    const std::string saved = programrun::ReadFile("Saves/hosted.sav");
    fs::remove("Saves/hosted.msv");
    fs::create_directory("Saves/hosted.msv");
    std::string reason;
    EXPECT_FALSE(mission->networkSaves.SaveServerState("Saves/hosted.sav", &reason));
    EXPECT_FALSE(reason.empty());
    try {
        mission->Save("Saves/hosted.sav");
        ADD_FAILURE() << "the save went on without its settings";
    } catch (const q3DError& error) {
        EXPECT_NE(std::string(error.GetText()).find("hosted.msv"), std::string::npos) << error.GetText();
    }
    EXPECT_EQ(programrun::ReadFile("Saves/hosted.sav"), saved);
}
