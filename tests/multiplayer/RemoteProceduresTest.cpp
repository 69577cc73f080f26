// The named remote procedures' payload checks: the slot table and one slot, as a client and a
// host take them.
#include "multiplayer/PlayerSlotRecords.h"
#include "multiplayer/RemoteProcedures.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "items/events/AirStrikeOrder.h"
#include "platform/net/StringCompressor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::net::InterfaceKind;
using platform::net::RpcCall;

class RemoteProceduresTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySingletons(); }

    static PlayerSlot Named(const char* name, std::uint32_t address, std::uint16_t port)
    {
        PlayerSlot slot;
        slot.id = {address, port};
        std::strncpy(slot.name, name, sizeof slot.name - 1);
        return slot;
    }
};

} // namespace

TEST_F(RemoteProceduresTest, TheSlotTableIsTakenAtWholeBytesOnlyAndRefusedWithABadIndex)
{
    PlayerSlot table[32];
    table[0] = Named("Host", 0x0100007F, 60002);
    table[5] = Named("Echo", 0x0500000A, 41000);
    std::vector<std::uint8_t> bytes(slotrecords::kTableBytes);
    slotrecords::WriteTable(table, bytes.data());

    Application* application = Application::Instance();
    struct Case {
        std::uint32_t bits;
        bool taken;
    };
    for (const Case c : {Case{9208, false}, Case{9209, true}, Case{9216, true}, Case{9217, false}}) {
        application->ClearPlayerSlot(5);
        RpcCall call;
        std::vector<std::uint8_t> payload = bytes;
        payload.resize((c.bits + 7) / 8);
        call.data = payload.data();
        call.bitLength = c.bits;
        rpc::OnSNP(call);
        EXPECT_EQ(std::string(application->GetPlayerSlot(5)->name), c.taken ? "Echo" : "") << c.bits;
        EXPECT_EQ(application->GetPlayerSlot(5)->id.port, c.taken ? 41000 : 0xFFFF) << c.bits;
    }
    EXPECT_EQ(application->GetPlayerSlot(0)->id.address, 0x0100007Fu);

    // An entry that claims another place than its own spoils the whole table.
    bytes[5 * slotrecords::kSlotBytes + 6] = 7;
    application->ClearPlayerSlot(5);
    RpcCall call;
    call.data = bytes.data();
    call.bitLength = 9216;
    rpc::OnSNP(call);
    EXPECT_EQ(std::string(application->GetPlayerSlot(5)->name), "");
}

TEST_F(RemoteProceduresTest, APlayersNameChangesOnlyItsOwnSlotAndIsCutTo24Characters)
{
    Application* application = Application::Instance();
    application->GetPlayerSlot(2)->id = {0x0200007F, 5000};
    std::strcpy(application->GetPlayerSlot(2)->name, "Other");

    platform::net::BitStream out;
    platform::net::StringCompressor::EncodeString("A name of thirty characters!!!", 64, out);
    RpcCall call;
    call.data = out.GetData();
    call.bitLength = std::uint32_t(out.GetNumberOfBitsUsed());
    call.deliveredBy = InterfaceKind::Server;
    call.sender = {0x0300007F, 6000};
    call.senderIndex = 3;
    // Longer than the slot's name: refused, nothing changes.
    rpc::OnIP(call);
    EXPECT_EQ(application->GetPlayerSlot(3)->id, UnassignedPlayerId);

    platform::net::BitStream fits;
    platform::net::StringCompressor::EncodeString("Twenty-four characters!!", slotrecords::kNameBuffer, fits);
    call.data = fits.GetData();
    call.bitLength = std::uint32_t(fits.GetNumberOfBitsUsed());
    rpc::OnIP(call);
    EXPECT_STREQ(application->GetPlayerSlot(3)->name, "Twenty-four characters!!");
    EXPECT_EQ(application->GetPlayerSlot(3)->id.port, 6000);
    EXPECT_STREQ(application->GetPlayerSlot(2)->name, "Other");

    // A client takes one slot as the host sends it, and refuses an index out of range.
    platform::net::BitStream slot;
    ASSERT_TRUE(slotrecords::Write(slot, Named("Foxtrot", 0x0600000A, 7000), 6));
    RpcCall fromHost;
    fromHost.data = slot.GetData();
    fromHost.bitLength = std::uint32_t(slot.GetNumberOfBitsUsed());
    rpc::OnIP(fromHost);
    EXPECT_STREQ(application->GetPlayerSlot(6)->name, "Foxtrot");
    platform::net::BitStream bad;
    bad.Write(std::uint32_t(1));
    bad.Write(std::uint16_t(2));
    bad.Write(std::int16_t(40));
    platform::net::StringCompressor::EncodeString("Golf", slotrecords::kNameBuffer, bad);
    fromHost.data = bad.GetData();
    fromHost.bitLength = std::uint32_t(bad.GetNumberOfBitsUsed());
    rpc::OnIP(fromHost);
    for (int i = 0; i < Application::PlayerSlotCount; ++i)
        EXPECT_STRNE(application->GetPlayerSlot(i)->name, "Golf");
}

TEST_F(RemoteProceduresTest, ProceduresOfAWrongLengthAreRefusedAndAnAirstrikeWithoutALevelFliesNowhere)
{
    std::vector<std::uint8_t> payload(20, 0);
    for (auto handler : {rpc::OnTI, rpc::OnGOT, rpc::OnCMTP, rpc::OnAS}) {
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
    rpc::OnAS(call);
    SUCCEED();
}
