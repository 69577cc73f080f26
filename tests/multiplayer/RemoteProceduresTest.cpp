// The named remote procedures' payload checks: the slot table and one slot, as a client and a
// host take them.
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/RemoteProcedures.h"

#include "app/framework/Application.h"
#include "multiplayer/ShellOverApplication.h"
#include "app/framework/Singletons.h"
#include "items/events/AirStrikeOrder.h"
#include "mission/MissionState.h"
#include "multiplayer/NetworkServer.h"
#include "platform/net/StringCompressor.h"
#include "tests/platform/net/NetFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::net::InterfaceKind;
using platform::net::RpcCall;

class RemoteProceduresTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySingletons(); }

    static PlayerSlot Named(const char* name, std::uint32_t address, std::uint16_t port, int index)
    {
        PlayerSlot slot;
        slot.id = {address, port};
        slot.index = std::int16_t(index);
        std::strncpy(slot.name, name, sizeof slot.name - 1);
        return slot;
    }

    // The server the handlers are handed; never started unless a test starts it.
    NetworkServer server;
    PlayerSlots slots;
    ShellOverApplication shell{*Application::Instance(), *Options::Instance()};
};

} // namespace

TEST_F(RemoteProceduresTest, TheSlotTableIsTakenAtWholeBytesOnlyAndRefusedWithABadIndex)
{
    PlayerSlots table;
    *table.Get(0) = Named("Host", 0x0100007F, 60002, 0);
    *table.Get(5) = Named("Echo", 0x0500000A, 41000, 5);
    std::vector<std::uint8_t> bytes = table.WriteTable();
    ASSERT_EQ(bytes.size(), PlayerSlots::TableBytes);

    struct Case {
        std::uint32_t bits;
        bool taken;
    };
    for (const Case c : {Case{9208, false}, Case{9209, true}, Case{9216, true}, Case{9217, false}}) {
        slots.Clear(5);
        RpcCall call;
        std::vector<std::uint8_t> payload = bytes;
        payload.resize((c.bits + 7) / 8);
        call.data = payload.data();
        call.bitLength = c.bits;
        rpc::OnSNP(call, slots, shell);
        EXPECT_EQ(std::string(slots.Get(5)->name), c.taken ? "Echo" : "") << c.bits;
        EXPECT_EQ(slots.Get(5)->id.port, c.taken ? 41000 : 0xFFFF) << c.bits;
    }
    EXPECT_EQ(slots.Get(0)->id.binaryAddress, 0x0100007Fu);

    // An entry that claims another place than its own spoils the whole table.
    bytes[5 * PlayerSlot::TableEntryBytes + 6] = 7;
    slots.Clear(5);
    RpcCall call;
    call.data = bytes.data();
    call.bitLength = 9216;
    rpc::OnSNP(call, slots, shell);
    EXPECT_EQ(std::string(slots.Get(5)->name), "");

    // A free entry (index -1) frees its place, whatever address it carries.
    bytes[5 * PlayerSlot::TableEntryBytes + 6] = 0xFF;
    bytes[5 * PlayerSlot::TableEntryBytes + 7] = 0xFF;
    rpc::OnSNP(call, slots, shell);
    EXPECT_FALSE(slots.InUse(5));
    EXPECT_STREQ(slots.Get(0)->name, "Host");
}

TEST_F(RemoteProceduresTest, APlayersNameChangesOnlyItsOwnSlotAndIsCutTo24Characters)
{
    *slots.Get(2) = Named("Other", 0x0200007F, 5000, 2);

    platform::net::BitStream out;
    platform::net::StringCompressor::EncodeString("A name of thirty characters!!!", 64, out);
    RpcCall call;
    call.data = out.GetData();
    call.bitLength = std::uint32_t(out.GetNumberOfBitsUsed());
    call.deliveredBy = InterfaceKind::Server;
    call.sender = {0x0300007F, 6000};
    call.senderIndex = 3;
    // Longer than the slot's name: refused, nothing changes.
    rpc::OnIP(call, server, slots, shell);
    EXPECT_EQ(slots.Get(3)->id, platform::net::kUnassignedPlayerId);

    platform::net::BitStream fits;
    platform::net::StringCompressor::EncodeString("Twenty-four characters!!", PlayerSlot::NameSize, fits);
    call.data = fits.GetData();
    call.bitLength = std::uint32_t(fits.GetNumberOfBitsUsed());
    rpc::OnIP(call, server, slots, shell);
    EXPECT_STREQ(slots.Get(3)->name, "Twenty-four characters!!");
    EXPECT_EQ(slots.Get(3)->id.port, 6000);
    EXPECT_EQ(slots.Get(3)->index, 3);
    EXPECT_STREQ(slots.Get(2)->name, "Other");

    // A client takes one slot as the host sends it, and refuses an index out of range.
    platform::net::BitStream slot;
    ASSERT_TRUE(Named("Foxtrot", 0x0600000A, 7000, 6).Write(slot));
    RpcCall fromHost;
    fromHost.data = slot.GetData();
    fromHost.bitLength = std::uint32_t(slot.GetNumberOfBitsUsed());
    rpc::OnIP(fromHost, server, slots, shell);
    EXPECT_STREQ(slots.Get(6)->name, "Foxtrot");
    platform::net::BitStream bad;
    bad.Write(std::uint32_t(1));
    bad.Write(std::uint16_t(2));
    bad.Write(std::int16_t(40));
    platform::net::StringCompressor::EncodeString("Golf", PlayerSlot::NameSize, bad);
    fromHost.data = bad.GetData();
    fromHost.bitLength = std::uint32_t(bad.GetNumberOfBitsUsed());
    rpc::OnIP(fromHost, server, slots, shell);
    for (int i = 0; i < PlayerSlots::Count; ++i)
        EXPECT_STRNE(slots.Get(i)->name, "Golf");
}

TEST_F(RemoteProceduresTest, ProceduresOfAWrongLengthAreRefusedAndAnAirstrikeWithoutALevelFliesNowhere)
{
    std::vector<std::uint8_t> payload(20, 0);
    const SessionLife& life = *MissionState::Instance();
    using Handler = std::function<void(const RpcCall&)>;
    for (const Handler& handler : {Handler([this](const RpcCall& call) { rpc::OnTI(call, server); }),
                                   Handler([this](const RpcCall& call) { rpc::OnGOT(call, server); }),
                                   Handler([this](const RpcCall& call) { rpc::OnCMTP(call, server); }),
                                   Handler([this, &life](const RpcCall& call) { rpc::OnAS(call, server, life); })}) {
        RpcCall call;
        call.data = payload.data();
        call.bitLength = 24; // three bytes: none of them is that long, an airstrike order far longer
        handler(call);
    }
    // A complete order read without a level: nothing starts.
    AirStrikeOrder order;
    platform::net::BitStream out;
    ASSERT_TRUE(order.Write(out));
    RpcCall call;
    call.data = out.GetData();
    call.bitLength = std::uint32_t(out.GetNumberOfBitsUsed());
    rpc::OnAS(call, server, life);
    SUCCEED();
}

// A player who names himself as another player in the game does gets a name of his own, unless
// the host allows one name for several players; his own earlier name and free slots never count.
TEST_F(RemoteProceduresTest, ASecondPlayerOfOneNameGetsANameOfHisOwnUnlessTheHostAllowsIt)
{
    *slots.Get(0) = Named("Host", 0x0100007F, 60002, 0);
    *slots.Get(1) = Named("Player", 0x0100007F, 5001, 1);
    *slots.Get(2) = Named("Player(2)", 0x0100007F, 5002, 2);
    *slots.Get(4) = Named("Twenty-four characters!!", 0x0100007F, 5004, 4);
    const auto nameFrom = [this](int index, const char* name, bool allowed) {
        platform::net::BitStream out;
        platform::net::StringCompressor::EncodeString(name, PlayerSlot::NameSize, out);
        RpcCall call;
        call.data = out.GetData();
        call.bitLength = std::uint32_t(out.GetNumberOfBitsUsed());
        call.deliveredBy = InterfaceKind::Server;
        call.sender = {0x0100007F, std::uint16_t(5000 + index)};
        call.senderIndex = std::uint16_t(index);
        rpc::OnIP(call, server, slots, shell, allowed);
        return std::string(slots.Get(index)->name);
    };
    const struct {
        int slot;
        const char* name;
        bool allowed;
        const char* taken;
    } cases[] = {
        {3, "Charlie", false, "Charlie"},
        {3, "Player", false, "Player(3)"},
        {3, "Player", true, "Player"},
        // His own name again, or a name only a free slot had.
        {1, "Player", false, "Player"},
        {3, "Nobody", false, "Nobody"},
        {5, "host", false, "host"},
        // Cut short to fit the suffix.
        {3, "Twenty-four characters!!", false, "Twenty-four character(2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.allowed ? ", allowed" : ""));
        EXPECT_EQ(nameFrom(c.slot, c.name, c.allowed), c.taken);
        slots.Clear(3);
        slots.Clear(5);
    }
    EXPECT_STREQ(slots.Get(1)->name, "Player");
    EXPECT_STREQ(slots.Get(2)->name, "Player(2)");
}

// A name with control bytes reaches no log line and no notice as it came: each of the three ways a
// name arrives (a player naming himself to the host, the host's one slot, the host's whole table)
// keeps it with every control byte made a space.
TEST_F(RemoteProceduresTest, ANameWithControlBytesIsCleanedWhereverItArrives)
{
    const char* hostile = "Ev\nFake\rline\x07\x1B";
    const char* cleaned = "Ev Fake line  ";

    // A player names himself to the host.
    platform::net::BitStream own;
    platform::net::StringCompressor::EncodeString(hostile, PlayerSlot::NameSize, own);
    RpcCall named;
    named.data = own.GetData();
    named.bitLength = std::uint32_t(own.GetNumberOfBitsUsed());
    named.deliveredBy = InterfaceKind::Server;
    named.sender = {0x0300007F, 6000};
    named.senderIndex = 3;
    rpc::OnIP(named, server, slots, shell);
    EXPECT_STREQ(slots.Get(3)->name, cleaned);

    // A client takes one slot as a host sends it, and then the host's whole table.
    PlayerSlot raw = Named("", 0x0600000A, 7000, 6);
    std::memcpy(raw.name, hostile, std::strlen(hostile) + 1);
    platform::net::BitStream slot;
    ASSERT_TRUE(raw.Write(slot));
    RpcCall fromHost;
    fromHost.data = slot.GetData();
    fromHost.bitLength = std::uint32_t(slot.GetNumberOfBitsUsed());
    rpc::OnIP(fromHost, server, slots, shell);
    EXPECT_STREQ(slots.Get(6)->name, cleaned);

    PlayerSlots table;
    *table.Get(9) = raw;
    table.Get(9)->index = 9;
    std::vector<std::uint8_t> bytes = table.WriteTable();
    RpcCall whole;
    whole.data = bytes.data();
    whole.bitLength = std::uint32_t(bytes.size() * 8);
    rpc::OnSNP(whole, slots, shell);
    EXPECT_STREQ(slots.Get(9)->name, cleaned);
}

// What one player sends the host passes on to the others through the server the handlers were
// handed, not through whichever server was made last: a launcher's aim from another player reaches
// a player connected to it.
TEST_F(RemoteProceduresTest, AProcedureIsRelayedThroughTheServerTheHandlersWereHanded)
{
    server.SetPort(0);
    ASSERT_TRUE(server.Start(4));
    NetworkServer later;
    platform::net::Client guest;
    std::vector<std::vector<std::uint8_t>> relayed;
    ASSERT_TRUE(guest.RegisterRemoteProcedure("TI", [&relayed](const RpcCall& call) {
        relayed.emplace_back(call.data, call.data + (call.bitLength + 7) / 8);
    }));
    ASSERT_TRUE(guest.Connect("127.0.0.1", server.GetPort(), 0));
    const auto pump = [&] {
        while (platform::net::Packet* packet = server.Receive())
            server.DeallocatePacket(packet);
        while (platform::net::Packet* packet = guest.Receive())
            guest.DeallocatePacket(packet);
    };
    ASSERT_TRUE(nettest::WaitUntil(pump, [&] { return guest.IsConnected(); }));

    // Object 0x7FFF (none here), pitch and yaw 0, from a player in another slot than the guest's.
    std::uint8_t payload[10] = {0xFF, 0x7F};
    RpcCall call;
    call.data = payload;
    call.bitLength = 80;
    call.deliveredBy = InterfaceKind::Server;
    call.senderIndex = std::uint16_t(guest.GetPlayerIndex() + 1);
    rpc::OnTI(call, server);
    ASSERT_TRUE(nettest::WaitUntil(pump, [&] { return !relayed.empty(); }));
    EXPECT_EQ(relayed.front(), std::vector<std::uint8_t>(std::begin(payload), std::end(payload)));
    guest.Disconnect(0);
    server.Stop();
}
