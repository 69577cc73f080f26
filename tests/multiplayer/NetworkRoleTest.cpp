// Single player, host or client: every question the game asks of it reads the session's one
// role, at every turn of starting a server, of joining one and of ending the session, even while
// the network's own state is half-way (a server up before its own client joined, a connection
// standing before the join is over).
#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/NoLevel.h"
#include "characters/objects/GameObject.h"
#include "characters/level/RunningLevel.h"
#include "mission/MissionState.h"
#include "mission/services/MissionLevelServices.h"
#include "tests/mission/QuietNetwork.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// A network whose server starts at once and whose client connects a few turns after it asks.
class TurnNetwork : public QuietNetwork {
public:
    bool serverActive = false;
    bool clientConnected = false;
    int turnsToConnect = -1; // counting down while a connection is under way
    std::uint32_t now = 1000;
    std::function<void()> eachTurn;

    bool StartServer(std::uint16_t) override { return serverActive = true; }
    void StopServer() override { serverActive = false; }
    bool IsServerActive() override { return serverActive; }
    bool Connect(const char*) override
    {
        turnsToConnect = 3;
        return true;
    }
    void Disconnect() override
    {
        clientConnected = false;
        turnsToConnect = -1;
    }
    bool IsClientConnected() override { return clientConnected; }
    void ReceivePackets() override
    {
        now += 50;
        if (turnsToConnect > 0 && --turnsToConnect == 0)
            clientConnected = true;
        // The host's settings come with its acceptance.
        if (clientConnected)
            MissionState::Instance()->session.settingsReceived = true;
        if (eachTurn)
            eachTurn();
    }
    std::uint32_t Time() override { return now; }
    // The host answers a join's version question with this game's version.
    NetworkSession& Session() override { return hello; }
    HelloAnswering hello{[] { MissionState::Instance()->session.serverVersion = 1.0f; }};
    // The host's files arrive at once (none of them is written).
    bool RequestFiles() override
    {
        MissionState::Instance()->session.downloadFinished = true;
        return true;
    }
};

// The join empties its download folder: the test's run does so in a folder of its own.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bexal-role-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        std::filesystem::current_path(folder);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder;
};

struct Answers {
    NetworkRole role;
    bool serverActive, networkGame, remoteClient, levelRole, sessionFlag;
};

class NetworkRoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        mission->SetNetwork(&network);
        network.eachTurn = [this] { Sample(); };
    }
    void TearDown() override
    {
        mission->SetNetwork(nullptr);
        DestroySingletons();
    }

    // Every question, asked through the running level the mission hands its objects.
    void Sample()
    {
        MissionLevelServices level(*mission, *Application::Instance(), *Options::Instance());
        const NetworkRole role = mission->session.Role();
        samples.push_back({role, IsNetworkServerActive(), IsNetworkGame(), IsNetworkRemoteClient(),
                           RunningLevel::Role().Role() == role, mission->session.IsNetworkGame()});
    }

    void ExpectAgreement(const std::string& what)
    {
        ASSERT_FALSE(samples.empty()) << what;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Answers& a = samples[i];
            EXPECT_EQ(a.serverActive, IsHost(a.role)) << what << " turn " << i;
            EXPECT_EQ(a.networkGame, IsNetworkGame(a.role)) << what << " turn " << i;
            EXPECT_EQ(a.remoteClient, IsRemoteClient(a.role)) << what << " turn " << i;
            EXPECT_TRUE(a.levelRole) << what << " turn " << i;
            EXPECT_EQ(a.sessionFlag, IsNetworkGame(a.role)) << what << " turn " << i;
        }
    }

    MissionState* mission = nullptr;
    TurnNetwork network;
    std::vector<Answers> samples;
};

TEST_F(NetworkRoleTest, HostingIsOneAnswerFromTheServersStartOn)
{
    mission->session.serverRequested = true;
    // The host's own client joins as the host screen's start connects it.
    mission->RequestClient(true);
    mission->joining.StartServer();
    ExpectAgreement("start a server");
    // The server runs while its own client still connects: already the host, for everybody.
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples.front().role, NetworkRole::Host);
    EXPECT_FALSE(network.turnsToConnect > 0);
    EXPECT_EQ(mission->session.Role(), NetworkRole::Host);

    mission->EndSession();
    samples.clear();
    Sample();
    ExpectAgreement("session ended");
    EXPECT_EQ(samples.back().role, NetworkRole::SinglePlayer);
}

TEST_F(NetworkRoleTest, JoiningIsOneAnswerWhileTheConnectionComesUp)
{
    const ScratchFolder scratch;
    mission->session.clientRequested = true;
    mission->joining.ConnectToServer();
    ExpectAgreement("join a server");
    EXPECT_EQ(samples.front().role, NetworkRole::SinglePlayer); // nothing joined yet
    EXPECT_EQ(mission->session.Role(), NetworkRole::Client);
    samples.clear();
    Sample();
    ExpectAgreement("joined");
    EXPECT_TRUE(samples.back().remoteClient);
}

// The running level hands its objects the session the program gave the mission: an object's
// report in a network game reaches it, and playing alone nothing asks it to send.
TEST_F(NetworkRoleTest, TheRunningLevelHandsItsObjectsTheGamesSession)
{
    struct Recorder : NoLevel {
        std::vector<std::pair<std::int16_t, int>> health;
        void SendEncoded(const protocol::EncodedRecord& encoded, protocol::Direction) override
        {
            protocol::HealthRecord record;
            std::string reason;
            if (encoded.id == protocol::Health &&
                protocol::Decode(encoded.bytes.data(), encoded.bytes.size(), record, reason))
                health.emplace_back(std::int16_t(record.object), record.health);
        }
    } recorder;
    mission->SetNetworkSession(&recorder);
    {
        MissionLevelServices level(*mission, *Application::Instance(), *Options::Instance());
        EXPECT_EQ(&RunningLevel::Network(), static_cast<NetworkSession*>(&recorder));
        GameObject object;
        object.health = 50;
        object.AddHealth(5);
        EXPECT_TRUE(recorder.health.empty()) << "playing alone";
        mission->session.SetRole(NetworkRole::Client);
        object.AddHealth(5);
        ASSERT_EQ(recorder.health.size(), 1u);
        EXPECT_EQ(recorder.health[0].first, std::int16_t(object.GetID()));
        EXPECT_EQ(recorder.health[0].second, 60);
        mission->session.SetRole(NetworkRole::SinglePlayer);
    }
    mission->SetNetworkSession(nullptr);
}

} // namespace
