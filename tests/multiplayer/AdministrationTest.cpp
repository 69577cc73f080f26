// The host's administration: the ban list file as it is read and written, and the automatic kick
// and ban, through a host and a join on loopback in one process.
#include "tests/platform/net/NetFixture.h"

#include "multiplayer/Administration.h"
#include "multiplayer/GameNetwork.h"

#include "app/framework/Application.h"
#include "multiplayer/ShellOverApplication.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "mission/files/MissionDefinition.h"
#include "tests/multiplayer/LogLines.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nettest::WaitUntil;

using multiplayertest::LogLines;

// The long-lived parts the tests' network objects and shells are made with, reached in one place.
struct LongLivedParts {
    MissionState& mission = *MissionState::Instance();
    Application& application = *Application::Instance();
    Options& options = *Options::Instance();
};

// A working folder of the test's own, for the ban list file.
class InFolder {
public:
    InFolder() : previous(fs::current_path()) { fs::current_path(folder.path); }
    ~InFolder() { fs::current_path(previous); }
    programrun::RunFolder folder{false};

private:
    fs::path previous;
};

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct BanFileCase {
    const char* text;
    int taken;
    std::vector<const char*> banned;
    std::vector<const char*> free;
    int skipped;
};

} // namespace

TEST(BanFileTest, LinesAreTakenUntilAShortOneAndMalformedOnesAreSkippedWithALogLine)
{
    const BanFileCase cases[] = {
        // An empty third line ends the list.
        {"1.2.3.4\n5.6.7.*\n\n8.8.8.8\n", 2, {"1.2.3.4", "5.6.7.200"}, {"8.8.8.8", "1.2.3.5"}, 0},
        // A line of exactly 7 characters is an entry.
        {"1.2.3.*\n", 1, {"1.2.3.9"}, {"1.2.4.9"}, 0},
        {"1.2.3.4\nnot an address\n9.9.9.9", 2, {"1.2.3.4", "9.9.9.9"}, {}, 1},
        {"300.1.1.1\n1.1.1.1.1\n10.0.0.*\r\n", 1, {"10.0.0.3"}, {}, 2},
    };
    InFolder in;
    for (const BanFileCase& c : cases) {
        LogLines log;
        WriteText("Banned.txt", c.text);
        platform::net::Server server;
        EXPECT_EQ(administration::LoadBanFile(server), c.taken) << c.text;
        for (const char* address : c.banned)
            EXPECT_TRUE(server.IsBanned(address)) << c.text << " / " << address;
        for (const char* address : c.free)
            EXPECT_FALSE(server.IsBanned(address)) << c.text << " / " << address;
        EXPECT_EQ(log.Count("skipped the malformed entry"), c.skipped) << log.All();
    }
    platform::net::Server none;
    fs::remove("Banned.txt");
    EXPECT_EQ(administration::LoadBanFile(none), 0);
}

TEST(BanFileTest, ABanWritesTheAddressOrItsSubnetAndAnUnwritableFileStillBansInMemory)
{
    InFolder in;
    NetworkServer server;
    NetworkClient own; // the host's own client, never connected here
    PlayerSlots slots;
    LongLivedParts parts;
    ShellOverApplication shell{parts.application, parts.options};
    PlayerSlot* slot = slots.Get(3);
    platform::net::ParseAddress("10.0.0.5", slot->id.binaryAddress);
    slot->id.port = 4000;
    slot->index = 3;
    administration::ServerBanPlayer(server, own, slots, parts.mission.squads, shell, 3, false);
    EXPECT_EQ(programrun::ReadFile("Banned.txt"), "10.0.0.*\n");
    EXPECT_TRUE(server.Interface().IsBanned("10.0.0.77"));

    // The kick freed the slot; the same player joins again from another address.
    EXPECT_FALSE(slots.InUse(3));
    platform::net::ParseAddress("10.0.1.6", slot->id.binaryAddress);
    slot->id.port = 4000;
    administration::ServerBanPlayer(server, own, slots, parts.mission.squads, shell, 3, true);
    EXPECT_EQ(programrun::ReadFile("Banned.txt"), "10.0.0.*\n10.0.1.6\n");

    // A folder where the file should be: the ban holds in memory and the notice says so.
    fs::create_directory("locked");
    platform::net::ParseAddress("10.0.2.7", slot->id.binaryAddress);
    slot->id.port = 4000;
    administration::ServerBanPlayer(server, own, slots, parts.mission.squads, shell, 3, true, "locked");
    EXPECT_TRUE(server.Interface().IsBanned("10.0.2.7"));
    DestroySingletons();
}

namespace {

// The join is made first, so that the program's server (the statics the host's code asks) is the
// host's.
class HostAndJoinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.UsePort(0);
        ASSERT_TRUE(host.StartServer(4)) << log.All();
        ASSERT_TRUE(host.Connect("127.0.0.1"));
        ASSERT_TRUE(WaitUntil(Pump(), [this] { return host.IsClientConnected(); })) << log.All();
        join.UsePort(host.Server().GetPort());
        ASSERT_TRUE(join.Connect("127.0.0.1"));
        ASSERT_TRUE(WaitUntil(Pump(), [this] { return log.Count("Network server: static data (event 24)") == 2; }))
            << log.All();
        joinSlot = join.Client().GetPlayerIndex();
        ASSERT_LT(joinSlot, 32);
    }
    void TearDown() override { DestroySingletons(); }

    std::function<void()> Pump()
    {
        return [this] {
            host.ReceivePackets();
            join.ReceivePackets();
        };
    }

    InFolder in;
    LogLines log;
    LongLivedParts parts;
    GameNetwork join{parts.mission.SessionParts(), parts.application, parts.options};
    GameNetwork host{parts.mission.SessionParts(), parts.application, parts.options};
    int joinSlot = -1;
};

} // namespace

TEST_F(HostAndJoinTest, AHealthOver100BansTheSendersSubnetKicksItAndTellsTheOthers)
{
    const std::int32_t health = 101;
    std::uint8_t record[7] = {71, 5, 0};
    std::memcpy(record + 3, &health, 4);
    ASSERT_TRUE(join.Client().Send(record, sizeof record, platform::net::PacketPriority::High,
                                   platform::net::PacketReliability::ReliableOrdered));
    // A ban, not a kick, ends the banned player's game.
    ASSERT_TRUE(WaitUntil(Pump(), [this] {
        return log.Count("<Network/Client> You have been banned from this server.") == 1;
    })) << log.All();
    EXPECT_EQ(log.Count("You have been kicked out of the server."), 0) << log.All();
    EXPECT_EQ(log.Count("<Network/Server> Health set to > 100 packet from Bexal Player(127.0.0.1), autoban effected."), 1)
        << log.All();
    EXPECT_EQ(programrun::ReadFile("Banned.txt"), "127.0.0.*\n");
    EXPECT_FALSE(join.IsClientConnected());
    EXPECT_TRUE(host.IsClientConnected());
    // The players who stay are told who was banned.
    EXPECT_TRUE(WaitUntil(Pump(), [this] {
        return log.Count("<Network/Client> Bexal Player has been subnet banned from the server.") == 1;
    })) << log.All();
}

TEST_F(HostAndJoinTest, AModifiedPacketFromAPlayerKicksItAndTheHostsOwnIsNeverKicked)
{
    // A client made after the host's, never connected: the host knows its own player by the client
    // its network owns, not by the client made last.
    NetworkClient later;
    std::uint8_t modified[] = {platform::net::event::kModifiedPacket};
    platform::net::Packet packet;
    packet.data = modified;
    packet.length = 1;
    packet.bitSize = 8;
    packet.playerIndex = host.Client().GetPlayerIndex();
    host.ServerDispatcher().Dispatch(packet);
    const std::string autokick = "<Network/Server> Modified packet from Bexal Player(127.0.0.1), autokick effected.";
    EXPECT_EQ(log.Count(autokick), 1) << log.All();
    EXPECT_EQ(log.Count("has been kicked."), 0) << log.All();
    EXPECT_TRUE(host.IsClientConnected());

    packet.playerIndex = std::uint16_t(joinSlot);
    host.ServerDispatcher().Dispatch(packet);
    EXPECT_EQ(log.Count(autokick), 2) << log.All();
    EXPECT_EQ(log.Count("<Network/Server> Bexal Player (127.0.0.1) has been kicked."), 1) << log.All();
    ASSERT_TRUE(WaitUntil(Pump(), [this] {
        return log.Count("<Network/Client> You have been kicked out of the server.") == 1;
    })) << log.All();
    EXPECT_TRUE(host.IsClientConnected());
    // The host's own client heard that another player was kicked.
    EXPECT_FALSE(fs::exists("Banned.txt"));
}

TEST_F(HostAndJoinTest, AJoinsRequestDownloadsTheOfferedDataFilesOnly)
{
    for (const char* folder : {"GameData/Items", "GameData/AI", "GameData/Models", "GameData/Vehicles"})
        fs::create_directories(folder);
    WriteText("GameData/Items/rifle.idf", "rifle definition");
    WriteText("GameData/Items/notes.txt", "not offered");
    WriteText("GameData/Items/defloadout.txt", "loadout");
    WriteText("GameData/AI/soldier.ai", "statistics");
    WriteText("GameData/Models/movespeeds.txt", "speeds");
    WriteText("GameData/Vehicles/truck.txt", "truck definition");
    WriteText("GameData/Vehicles/truck.q3d", "truck model");
    parts.mission.session.downloadFinished = false;
    ASSERT_TRUE(join.Client().RequestFiles());
    ASSERT_TRUE(WaitUntil(Pump(), [this] { return parts.mission.session.downloadFinished; })) << log.All();
    EXPECT_EQ(programrun::ReadFile("MultiTXT/GameData/Items/rifle.idf"), "rifle definition");
    EXPECT_EQ(programrun::ReadFile("MultiTXT/GameData/AI/soldier.ai"), "statistics");
    EXPECT_EQ(programrun::ReadFile("MultiTXT/GameData/Models/movespeeds.txt"), "speeds");
    EXPECT_EQ(programrun::ReadFile("MultiTXT/GameData/Vehicles/truck.txt"), "truck definition");
    EXPECT_FALSE(fs::exists("MultiTXT/GameData/Items/notes.txt"));
    EXPECT_FALSE(fs::exists("MultiTXT/GameData/Vehicles/truck.q3d"));
}

// A mission the host loads offers its own AI statistics file, wherever it lies: a join's request
// fetches it with the data files, and does again after the next offer of them.
TEST_F(HostAndJoinTest, AMissionLoadedOnTheHostOffersItsAIStatisticsFile)
{
    fs::create_directories("Missions/Stats");
    WriteText("Missions/Stats/hard.txt", "hard statistics");
    MissionDefinition definition;
    std::strcpy(definition.mapPath, "Maps/none.mpb");
    std::strcpy(definition.aiStatsFile, "Missions/Stats/hard.txt");
    std::vector<std::uint8_t> header(MissionDefinition::HeaderSize);
    definition.WriteHeader(header.data());
    std::ofstream("Missions/hard.mis", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    MissionState* mission = &parts.mission;
    mission->SetNetwork(&host);
    ASSERT_TRUE(mission->LoadMission("Missions/hard.mis"));
    mission->SetNetwork(nullptr);
    for (int round = 0; round < 2; ++round) {
        fs::remove_all("MultiTXT");
        mission->session.downloadFinished = false;
        ASSERT_TRUE(join.Client().RequestFiles());
        ASSERT_TRUE(WaitUntil(Pump(), [mission] { return mission->session.downloadFinished; })) << log.All();
        EXPECT_EQ(programrun::ReadFile("MultiTXT/Missions/Stats/hard.txt"), "hard statistics") << round;
    }
}

// The first server start of the run publishes every item the program defines as allowed, and a
// join receives that table; a later start keeps what was published since (the host's own choice).
TEST(ServerStartTest, TheFirstStartPublishesEveryItemAllowedAndALaterStartKeepsThePublishedTable)
{
    InFolder in;
    LogLines log;
    LongLivedParts parts;
    GameNetwork join{parts.mission.SessionParts(), parts.application, parts.options};
    GameNetwork host{parts.mission.SessionParts(), parts.application, parts.options};
    std::vector<std::string> names = {"Knife", "M4", std::string(40, 'L')};
    for (int i = 0; i < 60; ++i)
        names.push_back("Item " + std::to_string(i));
    host.SetItemNames([&names] { return names; });
    const auto pump = [&] {
        host.ReceivePackets();
        join.ReceivePackets();
    };
    host.UsePort(0);
    ASSERT_TRUE(host.StartServer(4)) << log.All();
    const ServerSettings* published = host.Server().Published();
    ASSERT_NE(published, nullptr);
    EXPECT_STREQ(published->itemNames[0], "Knife");
    EXPECT_STREQ(published->itemNames[1], "M4");
    EXPECT_EQ(std::string(published->itemNames[2]), std::string(ServerSettings::ItemNameSize - 1, 'L'));
    EXPECT_STREQ(published->itemNames[ServerSettings::ItemCount - 1], "Item 46");
    for (std::size_t i = 0; i < ServerSettings::ItemCount; ++i)
        EXPECT_EQ(published->allowedItems[i], 1) << i;

    join.UsePort(host.Server().GetPort());
    ASSERT_TRUE(join.Connect("127.0.0.1"));
    ServerSettings received;
    ASSERT_TRUE(WaitUntil(pump, [&] {
        join.Client().GetServerSettings(&received);
        return std::strcmp(received.itemNames[1], "M4") == 0;
    })) << log.All();
    EXPECT_STREQ(received.itemNames[0], "Knife");
    EXPECT_EQ(received.allowedItems[1], 1);
    join.Disconnect();

    // The host chose: the rifle is not allowed. The server stops and starts again with it.
    ServerSettings chosen = *published;
    chosen.allowedItems[1] = 0;
    host.Server().SetServerSettings(&chosen);
    host.StopServer();
    names = {"Other"};
    ASSERT_TRUE(host.StartServer(4)) << log.All();
    EXPECT_STREQ(host.Server().Published()->itemNames[1], "M4");
    EXPECT_EQ(host.Server().Published()->allowedItems[1], 0);
    host.StopServer();
    DestroySingletons();
}

// A datagram that fails the integrity check proves nothing of its sender: anyone can write a
// player's address on one. A host whose link damages datagrams drops them, logs them and kicks
// nobody, and the join goes on playing.
TEST(DamagedDatagramTest, DamagedDatagramsFromAPlayersAddressKickNobody)
{
    InFolder in;
    LogLines log;
    nettest::LogCapture layerLog;
    platform::net::PeerConfig damaging;
    damaging.log = layerLog.Sink();
    damaging.link.seed = 7;
    damaging.link.corrupt = 0.2;
    // A damaged datagram of the handshake waits for ENet's next try, each later than the one before:
    // under the sanitizers on two cores a few of them took the join past the 5 s the layer gives a
    // connection attempt and a greeting. The handshake is not what this test is about, so both wait
    // half a minute here.
    damaging.greetingDeadlineMs = 30000;
    platform::net::PeerConfig patient;
    patient.connectTimeoutMs = 30000;
    LongLivedParts parts;
    GameNetwork join{parts.mission.SessionParts(), parts.application, parts.options, patient};
    GameNetwork host(parts.mission.SessionParts(), parts.application, parts.options, damaging);
    const auto pump = [&] {
        host.ReceivePackets();
        join.ReceivePackets();
    };
    host.UsePort(0);
    ASSERT_TRUE(host.StartServer(4)) << log.All();
    ASSERT_TRUE(host.Connect("127.0.0.1"));
    ASSERT_TRUE(WaitUntil(pump, [&] { return host.IsClientConnected(); })) << log.All();
    join.UsePort(host.Server().GetPort());
    ASSERT_TRUE(join.Connect("127.0.0.1"));
    ASSERT_TRUE(WaitUntil(pump, [&] { return log.Count("Network server: static data (event 24)") == 2; })) << log.All();
    const auto damagedFromJoin = [&] {
        const int port = join.Client().Interface().GetLocalPort();
        int count = 0;
        for (const std::string& line : layerLog.Lines())
            count += line.find("damaged datagram from 127.0.0.1:" + std::to_string(port)) != std::string::npos;
        return count;
    };
    // The join's pings keep coming; each second at most one damaged one is logged.
    ASSERT_TRUE(WaitUntil(pump, [&] { return damagedFromJoin() >= 2; })) << log.All();
    EXPECT_EQ(log.Count("autokick effected"), 0) << log.All();
    EXPECT_EQ(log.Count("has been kicked"), 0) << log.All();
    EXPECT_EQ(log.Count("You have been kicked out of the server."), 0) << log.All();
    EXPECT_TRUE(join.IsClientConnected());
    EXPECT_EQ(host.Server().GetConnectedPlayers(), 2);
    DestroySingletons();
}
