// Damage and deaths as the program's own network takes them on the demo mission: on a host without
// a client of its own (dedicated) and on one whose own client plays (listen), a report, a player's
// or the host's own, takes hold in the host's world exactly once.
#include "tests/multiplayer/handlers/GameRecordFixture.h"
#include "tests/platform/net/NetFixture.h"

#include <chrono>
#include <thread>

namespace {

class HostReportsTest : public GameRecordHandlersTest {
protected:
    void SetUpOnMission() override
    {
        ASSERT_NO_FATAL_FAILURE(GameRecordHandlersTest::SetUpOnMission());
        network = Program().network.get();
        ASSERT_NE(network, nullptr);
        network->UsePort(0);
        ASSERT_TRUE(network->StartServer(4)) << programrun::ReadFile("q3D.log");
        mission->session.SetRole(NetworkRole::Host);
    }

    void TearDown() override
    {
        if (network) {
            network->Disconnect();
            network->StopServer();
        }
        GameRecordHandlersTest::TearDown();
    }

    // The program's client joins its own server: the host plays as well.
    void ConnectOwnClient()
    {
        ASSERT_TRUE(network->Connect("127.0.0.1"));
        ASSERT_TRUE(nettest::WaitUntil([this] { network->ReceivePackets(); },
                                       [this] { return network->OwnSlot() != NoPlayer; }))
            << programrun::ReadFile("q3D.log");
        ASSERT_NE(network->OwnSlot(), kPlayerSlot);
    }

    // Both loops of the network, `turns` times.
    void Pump(int turns = 1)
    {
        for (int i = 0; i < turns; ++i)
            network->ReceivePackets();
    }

    // Turns until `done` holds (bounded), then a few more, in which a second copy of anything
    // would arrive as well.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const bool held = nettest::WaitUntil([this] { Pump(); }, done);
        for (int i = 0; i < 20; ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return held;
    }

    // A player's record as the host's loop takes it from his slot.
    DispatchResult FromPlayer(std::vector<std::uint8_t> record)
    {
        return network->ServerDispatcher().Dispatch(record.data(), record.size(), kPlayerSlot);
    }

    // The host's own world reports a heavy hit on the computer's soldier, from the player's leader
    // with no weapon the host knows: the host's report, as its own machine makes it.
    void HitEnemyHard()
    {
        enemy->TakeDamage(500, enemy->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, IdOf(leader), false);
    }

    std::vector<std::uint8_t> DamageBytes(Character* victim, int amount)
    {
        const protocol::DamageRecord damage{.amount = std::uint16_t(amount), .victim = IdOf(victim),
                                            .attacker = IdOf(enemy)};
        return Bytes(damage, protocol::Damage);
    }

    std::vector<std::uint8_t> DeathBytes(Character* victim, Character* killer)
    {
        protocol::DeathRecord death;
        death.victim = IdOf(victim);
        death.killer = IdOf(killer);
        death.weaponName.value = "NoSuchWeapon";
        return Bytes(death, protocol::Death);
    }

    GameNetwork* network = nullptr;
};

} // namespace

TEST_F(HostReportsTest, APlayersReportedDamageAndDeathTakeHoldOnADedicatedHost)
{
    ASSERT_EQ(network->OwnSlot(), NoPlayer);
    const int health = leader->health;
    const int deaths = mission->roster.GetDeaths(kPlayerSlot);

    ASSERT_EQ(FromPlayer(DamageBytes(leader, 9)).outcome, Outcome::Handled);
    Pump();
    EXPECT_EQ(leader->health, health - 9);

    ASSERT_EQ(FromPlayer(DeathBytes(leader, enemy)).outcome, Outcome::Handled);
    Pump();
    EXPECT_LE(leader->health, 0);
    EXPECT_EQ(mission->roster.GetDeaths(kPlayerSlot), deaths + 1);
    EXPECT_NE(leader->GetRespawnTime(), 0) << "the host brings back its dead";

    // His respawn request now waits only for its time.
    std::vector<std::uint8_t> respawn = protocol::Encode(protocol::RespawnCharacterRecord{.character = IdOf(leader)},
                                                         protocol::RespawnCharacter);
    const DispatchResult asked = FromPlayer(respawn);
    EXPECT_EQ(asked.reason.find("lives"), std::string::npos) << asked.reason;
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::Death), 0u);
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::Damage), 0u);
}

TEST_F(HostReportsTest, TheHostsOwnReportOfAComputerSoldiersDeathTakesHoldOnADedicatedHost)
{
    ASSERT_EQ(network->OwnSlot(), NoPlayer);
    const int kills = mission->roster.GetKills(kPlayerSlot);
    HitEnemyHard();
    // The hit and the death it causes take hold as the host reports them, once.
    EXPECT_LE(enemy->health, 0);
    EXPECT_EQ(mission->roster.GetKills(kPlayerSlot), kills + 1);
    Pump(5);
    EXPECT_EQ(mission->roster.GetKills(kPlayerSlot), kills + 1);
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::Death), 0u);
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::DamageReport), 0u);
}

// A player's hit and death take hold on the host as its server takes them, the host's own as it
// reports them; its own client, which its server tells too, applies nothing a second time.
TEST_F(HostReportsTest, AListenHostsOwnClientAppliesEachReportOnce)
{
    ASSERT_NO_FATAL_FAILURE(ConnectOwnClient());
    const int health = leader->health;
    const int deaths = mission->roster.GetDeaths(kPlayerSlot);
    const int kills = mission->roster.GetKills(kPlayerSlot);

    ASSERT_EQ(FromPlayer(DamageBytes(leader, 9)).outcome, Outcome::Handled);
    EXPECT_TRUE(PumpUntil([&] { return leader->health != health; }));
    EXPECT_EQ(leader->health, health - 9);

    ASSERT_EQ(FromPlayer(DeathBytes(leader, enemy)).outcome, Outcome::Handled);
    EXPECT_TRUE(PumpUntil([&] { return leader->health <= 0; }));
    EXPECT_EQ(mission->roster.GetDeaths(kPlayerSlot), deaths + 1);

    HitEnemyHard();
    EXPECT_TRUE(PumpUntil([&] { return enemy->health <= 0; }));
    EXPECT_EQ(mission->roster.GetKills(kPlayerSlot), kills + 1);

    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::Death), 0u);
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::Damage), 0u);
    EXPECT_EQ(network->ClientDispatcher().Refusals(protocol::DamageReport), 0u);
}
