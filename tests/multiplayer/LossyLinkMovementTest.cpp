// Movement and reliable records between a host and a joined client over a bad link: every
// datagram either side receives has a 10 % chance to be lost and 10 % to be held back behind later
// ones (the networking layer's test relay). The senders are the game's own (GameSession), the
// host's relay of its player's movement is the real handler; the client's side reads what reaches
// it as it lies.
#include "multiplayer/GameNetwork.h"
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/MovementRecords.h"
#include "protocol/Record.h"
#include "multiplayer/senders/GameNetworkTransport.h"
#include "multiplayer/senders/GameSession.h"
#include "tests/multiplayer/FixedRole.h"
#include "tests/multiplayer/LogLines.h"
#include "tests/platform/net/NetFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nettest::WaitUntil;
using multiplayertest::FixedRole;
using multiplayertest::LogLines;
using namespace std::chrono_literals;

platform::net::PeerConfig BadLink(std::uint32_t seed)
{
    platform::net::PeerConfig config;
    config.link.loss = 0.1;
    config.link.reorder = 0.1;
    config.link.seed = seed;
    return config;
}

// What the relayed and sent records tell on arrival.
struct Arrivals {
    std::vector<float> moves;     // the x of each movement record, in arrival order
    std::vector<int> reliable;    // the value of each reliable record, in arrival order
};

class LossyLinkMovementTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySingletons(); }

    void Open()
    {
        host.UsePort(0);
        ASSERT_TRUE(host.StartServer(4)) << log.All();
        ASSERT_TRUE(host.Connect("127.0.0.1"));
        ASSERT_TRUE(WaitUntil(Pump(), [this] { return host.IsClientConnected(); })) << log.All();
        join.UsePort(host.Server().GetPort());
        // A greeting lost on the way fails the attempt; the player tries again, as a person would.
        bool accepted = false;
        for (int attempt = 0; attempt < 5 && !accepted; ++attempt) {
            ASSERT_TRUE(join.Connect("127.0.0.1"));
            accepted = WaitUntil(
                Pump(), [this] { return join.IsClientConnected() && join.Client().WasAccepted(); }, 8000ms);
            if (!accepted)
                join.Disconnect();
        }
        ASSERT_TRUE(accepted) << log.All();
        // The join's slot is in use on the host once its data has come (the relay asks).
        ASSERT_TRUE(WaitUntil(Pump(), [this] {
            return log.Count("server settings received (event 24)") >= 2 &&
                   Application::Instance()->IsPlayerSlotInUse(join.Client().GetPlayerIndex());
        })) << log.All();
    }
    std::function<void()> Pump()
    {
        return [this] {
            host.ReceivePackets();
            join.ReceivePackets();
        };
    }

    // The host's loops as the frame runs them; the join's records as they reach it.
    void PumpReading(Arrivals& atJoin)
    {
        host.ReceivePackets();
        while (platform::net::Packet* packet = join.Client().Receive()) {
            protocol::PlayerMovingRecord move;
            protocol::SetPostureRecord posture;
            std::string reason;
            if (protocol::Decode(packet->data, packet->length, move, reason))
                atJoin.moves.push_back(move.position.x);
            else if (protocol::Decode(packet->data, packet->length, posture, reason))
                atJoin.reliable.push_back(posture.character);
            join.Client().DeallocatePacket(packet);
        }
    }

    // A moving player's step, as the player's movement sends it.
    static protocol::PlayerMovingRecord Step(int i, std::uint32_t time)
    {
        return {.time = time,
                .keys = 1,
                .position = Vector3(float(i), 0.0f, 0.0f),
                .pitch = protocol::PitchToByte(0.0f),
                .yaw = protocol::YawToByte(0.0f),
                .movement = {0.5f, 0.0f},
                .character = 7};
    }

    LogLines log;
    GameNetwork host{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance(), BadLink(11)};
    GameNetwork join{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance(), BadLink(12)};
    GameNetworkTransport hostTransport{host};
    GameNetworkTransport joinTransport{join};
    FixedRole hostRole{NetworkRole::Host};
    FixedRole joinRole{NetworkRole::Client};
    GameSession hostSession{hostTransport, hostRole};
    GameSession joinSession{joinTransport, joinRole};
};

// Sequenced movement never goes back (the newest step, sent again, may come more than once) and may lose steps, but its newest step comes through once it
// is sent again as the player's periodic send does; reliable records all come, in their order.
void ExpectDelivered(const std::vector<float>& moves, const std::vector<int>& reliable, int steps, int records)
{
    ASSERT_FALSE(moves.empty());
    for (std::size_t i = 1; i < moves.size(); ++i)
        EXPECT_LE(moves[i - 1], moves[i]) << "step " << i;
    EXPECT_EQ(moves.back(), float(steps - 1));
    EXPECT_GT(moves.size(), std::size_t(steps / 2));
    std::vector<int> expected;
    for (int i = 0; i < records; ++i)
        expected.push_back(i);
    EXPECT_EQ(reliable, expected);
}

TEST_F(LossyLinkMovementTest, TheHostsMovementIsRelayedAndItsReliableRecordsArriveInOrder)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    constexpr int Steps = 200, Records = 60;
    Arrivals atJoin;
    for (int i = 0; i < Steps; ++i) {
        // The host's own player sends through its client like everybody; its server relays.
        hostSession.Send(Step(i, hostSession.Time()), protocol::Direction::Server());
        if (i < Records)
            hostSession.Send(protocol::SetPostureRecord{.character = std::uint16_t(i), .posture = 1},
                             protocol::Direction::Clients());
        PumpReading(atJoin);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            hostSession.Send(Step(Steps - 1, hostSession.Time()), protocol::Direction::Server());
            PumpReading(atJoin);
        },
        [&] { return !atJoin.moves.empty() && atJoin.moves.back() == float(Steps - 1) && atJoin.reliable.size() >= Records; }))
        << log.All();
    ExpectDelivered(atJoin.moves, atJoin.reliable, Steps, Records);
}

TEST_F(LossyLinkMovementTest, AClientsMovementAndReliableRecordsReachTheHost)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    constexpr int Steps = 200, Records = 60;
    // The host's handlers are the test's here: no level runs to apply them to.
    std::vector<float> moves;
    std::vector<int> reliable;
    host.ServerDispatcher().OnRecord<protocol::PlayerMovingRecord>(
        protocol::PlayerMoving, [&](protocol::Message&, const auto& record) { moves.push_back(record.position.x); });
    host.ServerDispatcher().OnRecord<protocol::SelectItemRecord>(
        protocol::SelectItem, [&](protocol::Message&, const auto& record) { reliable.push_back(record.item); });
    for (int i = 0; i < Steps; ++i) {
        joinSession.Send(Step(i, joinSession.Time()), protocol::Direction::Server());
        if (i < Records)
            joinSession.Send(protocol::SelectItemRecord{.character = 7, .item = std::uint16_t(i)},
                             protocol::Direction::Server());
        Pump()();
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            joinSession.Send(Step(Steps - 1, joinSession.Time()), protocol::Direction::Server());
            Pump()();
        },
        [&] { return !moves.empty() && moves.back() == float(Steps - 1) && reliable.size() >= Records; }))
        << log.All();
    ExpectDelivered(moves, reliable, Steps, Records);
}

} // namespace
