/*
 * Runs the built master-server program as a child process and talks to it over loopback. A host
 * lists itself with two rules, and a browser fetches the list and reads an integer rule back. A
 * raw ENet peer then sends a record with an unknown first byte, which the program must name on its
 * error output. At the end the program is asked to stop and must exit with status 0.
 */
#include "platform/net/MasterClient.h"
#include "tests/platform/net/MasterPatience.h"
#include "tests/platform/net/MasterProgram.h"

#include <gtest/gtest.h>

#include <enet/enet.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace platform::net;
using Clock = std::chrono::steady_clock;
using nettest::kPatience;
using nettest::MasterProgram;

// Updates each client with an argument of 1 on every turn and checks the condition afterwards,
// until it holds or kPatience passes. The program runs on its own, so only the clients are pumped.
bool PumpUntil(const std::function<bool()>& done, std::initializer_list<MasterClient*> clients)
{
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
        for (MasterClient* client : clients)
            client->Update(1);
        if (done())
            return true;
    }
    return false;
}

TEST(MasterProgram, ListsAHostForABrowserAndReportsBadRecords)
{
    MasterProgram program;
    const std::uint16_t port = program.WaitForPort();
    ASSERT_NE(port, 0) << program.ErrorOutput();

    MasterClient host, browser;
    ASSERT_TRUE(host.Connect("127.0.0.1", port, 0, 60001));
    ASSERT_TRUE(browser.Connect("127.0.0.1", port, 0, 0));
    host.SetRule("Host Name", "Program");
    host.SetRule("Num Players", 3);
    host.ListServer();
    ASSERT_TRUE(PumpUntil([&] { return host.IsListed() && browser.IsConnected(); }, {&host, &browser}));
    browser.RequestServerList();
    ASSERT_TRUE(PumpUntil([&] { return browser.GetServerCount() == 1; }, {&host, &browser}));
    std::int32_t players = 0;
    EXPECT_TRUE(browser.GetRuleInt(0, "Num Players", players));
    EXPECT_EQ(players, 3);

    // A record no client writes is refused and named on the program's error output.
    ENetHost* raw = enet_host_create(nullptr, 1, 1, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = port;
    // Connects without waiting; the loop below sends once ENet reports the connection.
    ENetPeer* peer = enet_host_connect(raw, &address, 1, 0);
    const std::uint8_t junk[] = {200, 1, 2, 3};
    bool sent = false;
    const auto end = Clock::now() + kPatience;
    // Rereads the whole error file on each turn until the expected line shows or patience runs
    // out.
    while (Clock::now() < end && program.ErrorOutput().find("unknown record 200") == std::string::npos) {
        ENetEvent event;
        // Services for up to 5 ms at a time. The sent flag makes the junk go out only once, on the
        // connect event.
        if (enet_host_service(raw, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT && !sent)
            sent = enet_peer_send(peer, 0, enet_packet_create(junk, sizeof junk, ENET_PACKET_FLAG_RELIABLE)) == 0;
    }
    // The raw host is destroyed without disconnecting, and the program must still stop cleanly
    // afterwards.
    enet_host_destroy(raw);
    EXPECT_NE(program.ErrorOutput().find("unknown record 200"), std::string::npos);

    host.Disconnect(100);
    browser.Disconnect(100);
    // Stop sends SIGTERM. It returns -1 if the program did not exit by itself within patience,
    // which fails this check just as a nonzero status does.
    EXPECT_EQ(program.Stop(), 0);
}

} // namespace
