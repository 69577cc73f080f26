// The responder on its own UDP socket on 127.0.0.1: queries from a browsing socket, heartbeats to
// a socket standing in for the master server, the clock in the test's hand.
#include "multiplayer/query/GameSpyResponder.h"

#include "multiplayer/query/AnswerBudget.h"
#include "platform/net/NetTypes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::net::UdpEndpoint;
using platform::net::UdpSocket;

UdpEndpoint Loopback(std::uint16_t port)
{
    UdpEndpoint to;
    EXPECT_TRUE(platform::net::ParseAddress("127.0.0.1", to.address));
    to.port = port;
    return to;
}

// Both sockets open on port 0, so the system picks free ports. The responder gets the master
// socket's port as its master port and reads the time from the fixture's now, so heartbeat timing
// moves only when a test changes now.
class ResponderLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The master socket must be open before the setup is filled in, because GetPort supplies
        // setup.masterPort below.
        ASSERT_TRUE(master.Open("127.0.0.1", 0)) << master.GetLastError();
        ASSERT_TRUE(browser.Open("127.0.0.1", 0)) << browser.GetLastError();
        GameSpyResponder::Setup setup;
        setup.gameName = "bexal";
        setup.secretKey = "key";
        setup.queryAddress = "127.0.0.1";
        setup.masterAddress = "127.0.0.1";
        setup.masterPort = master.GetPort();
        // The answer callbacks write into the responder's buffer with snprintf, which stops at
        // size; the players callback reads the fixture field on every call, so a test can replace
        // players before it asks.
        setup.basic = [](char* buffer, std::size_t size) { std::snprintf(buffer, size, "\\gamename\\bexal"); };
        setup.info = [](char* buffer, std::size_t size) { std::snprintf(buffer, size, "\\hostname\\Loop"); };
        setup.rules = [](char* buffer, std::size_t size) { std::snprintf(buffer, size, "\\lives\\3"); };
        setup.players = [this](char* buffer, std::size_t size) { std::snprintf(buffer, size, "%s", players.c_str()); };
        setup.ticks = [this] { return now; };
        setup.log = [this](const std::string& line) { log.push_back(line); };
        responder = std::make_unique<GameSpyResponder>(std::move(setup));
        // SetUp requires both a query socket and heartbeats, which need a master address that
        // parses; ResponderSetup below covers one that does not.
        ASSERT_TRUE(responder->IsOpen());
        ASSERT_TRUE(responder->SendsHeartbeats());
    }

    // Sends a query and gathers the answer's datagrams until one carries "\\final\\", running the
    // responder's frames meanwhile; at most a few seconds.
    std::vector<std::string> Ask(const std::string& query)
    {
        // The query goes to the port the responder reports; nothing is read or answered until
        // Process runs, so the loop below calls it on every turn.
        EXPECT_TRUE(browser.SendTo(query.data(), query.size(), Loopback(responder->GetQueryPort())));
        std::vector<std::string> answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            responder->Process();
            char buffer[2048];
            UdpSocket::Datagram datagram;
            // Each receive waits up to 5 ms; on a timeout the loop runs Process again until the
            // five-second deadline.
            if (!browser.Receive(buffer, sizeof buffer, datagram, 5))
                continue;
            // Answers must come from the query port itself.
            EXPECT_EQ(datagram.from.port, responder->GetQueryPort());
            answer.emplace_back(buffer, datagram.length);
            // Gathering stops at the first datagram holding "\\final\\"; an answer without one
            // runs to the deadline and returns whatever arrived.
            if (answer.back().find("\\final\\") != std::string::npos)
                break;
        }
        return answer;
    }

    // The heartbeats that reached the master's socket; waits up to a second for the first only
    // when one is expected.
    std::vector<std::string> Heartbeats(bool expectOne)
    {
        std::vector<std::string> beats;
        char buffer[512];
        UdpSocket::Datagram datagram;
        // Waits 1000 ms only while a beat is expected and none has come yet; otherwise the timeout
        // is 0 and the loop just drains what is queued, so Heartbeats(false) returns at once.
        while (master.Receive(buffer, sizeof buffer, datagram, expectOne && beats.empty() ? 1000 : 0))
            beats.emplace_back(buffer, datagram.length);
        return beats;
    }
    // The expected heartbeat text: the query port, the game name and, for a state change, the
    // statechanged flag.
    std::string Beat(bool stateChanged = false) const
    {
        return "\\heartbeat\\" + std::to_string(responder->GetQueryPort()) + "\\gamename\\bexal" +
               (stateChanged ? "\\statechanged\\1" : "");
    }
    // Counts lines that contain the text, not occurrences; a line holding it twice counts once.
    int Logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : log)
            count += line.find(text) != std::string::npos;
        return count;
    }

    // Starting at 5000 leaves room for the 10-tick step back in HeartbeatsFollowTheClock.
    std::uint32_t now = 5000;
    std::string players = "\\player_0\\Anna";
    std::vector<std::string> log;
    UdpSocket master;
    UdpSocket browser;
    std::unique_ptr<GameSpyResponder> responder;
};

} // namespace

TEST_F(ResponderLoopbackTest, AQueryIsAnsweredToItsSender)
{
    // The echo pair follows all four status parts in the same datagram, and the first query is
    // numbered 1.
    const std::vector<std::string> answer = Ask("\\status\\\\echo\\ping");
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], "\\gamename\\bexal\\hostname\\Loop\\lives\\3\\player_0\\Anna\\echo\\ping\\final\\\\queryid\\1.1");
    EXPECT_EQ(Ask("\\rules\\"), std::vector<std::string>{"\\lives\\3\\final\\\\queryid\\2.1"});
}

TEST_F(ResponderLoopbackTest, ALongAnswerArrivesInNumberedPacketsSplitAtKeys)
{
    // Each pair is "\\player_", the number, "\\" and 40 letters: 50 characters for 0 to 9 and 51
    // for 10 to 26, so 500 + 17 × 51 = 1367, over 1350 but under AnswerSize.
    players.clear();
    for (int n = 0; n < 27; ++n)
        players += "\\player_" + std::to_string(n) + "\\" + std::string(40, char('a' + n % 26));
    ASSERT_GT(players.size(), 1350u);
    ASSERT_LT(players.size(), GameSpyResponder::AnswerSize);
    const std::vector<std::string> packets = Ask("\\packets\\");
    // With packets, basic, info and rules each get a packet of their own, and the 1367 characters
    // of players are split into two.
    ASSERT_EQ(packets.size(), 5u);
    std::string joined;
    for (std::size_t at = 0; at < packets.size(); ++at) {
        const std::string number = "\\queryid\\1." + std::to_string(at + 1);
        ASSERT_GE(packets[at].size(), number.size());
        EXPECT_EQ(packets[at].substr(packets[at].size() - number.size()), number) << packets[at];
        EXPECT_LT(packets[at].size(), 1400u);
        // rfind with position 0 checks only whether the packet starts with a backslash, that is,
        // whether each packet begins at a key.
        EXPECT_EQ(packets[at].rfind("\\", 0), 0u);
        joined += packets[at].substr(0, packets[at].size() - number.size());
    }
    EXPECT_EQ(packets[0], "\\gamename\\bexal\\queryid\\1.1");
    EXPECT_EQ(packets[1], "\\hostname\\Loop\\queryid\\1.2");
    EXPECT_EQ(packets[2], "\\lives\\3\\queryid\\1.3");
    // The players' answer is cut only before a "\\player_" key.
    EXPECT_EQ(packets[4].rfind("\\player_", 0), 0u);
    // Stripping only the numbers leaves the final marker on the last packet, so the pieces joined
    // in order must rebuild the whole answer.
    EXPECT_EQ(joined, "\\gamename\\bexal\\hostname\\Loop\\lives\\3" + players + "\\final\\");
}

TEST_F(ResponderLoopbackTest, BadDatagramsAreCutOrRefusedWithALogLine)
{
    // Longer than a query may be: cut to 255 bytes, the echo value with it.
    const std::string oversize = "\\echo\\" + std::string(1000, 'z');
    // The datagram is 6 + 1000 = 1006 bytes; cut to 255 bytes, it keeps 249 z's of the echo value,
    // and the log line gives the full length and the sender.
    const std::vector<std::string> echo = Ask(oversize);
    ASSERT_EQ(echo.size(), 1u);
    EXPECT_EQ(echo[0], "\\echo\\" + std::string(255 - 6, 'z') + "\\final\\\\queryid\\1.1");
    EXPECT_EQ(Logged("a query of 1006 bytes from 127.0.0.1"), 1);

    // A refused challenge still uses up a query number: this is query 2.
    EXPECT_EQ(Ask("\\secure\\" + std::string(129, 'c')), std::vector<std::string>{"\\final\\\\queryid\\2.1"});
    EXPECT_EQ(Logged("a challenge of 129 characters"), 1);
    EXPECT_EQ(Ask("\\nothing\\here"), std::vector<std::string>{"\\final\\\\queryid\\3.1"});
    EXPECT_EQ(Logged("holds no known key"), 1);
    const std::string zeros(64, '\0');
    // All 64 bytes are zero, so the query ends at its first byte and is answered with a bare
    // final.
    EXPECT_EQ(Ask(zeros), std::vector<std::string>{"\\final\\\\queryid\\4.1"});
    // Still answering.
    EXPECT_EQ(Ask("\\basic\\"), std::vector<std::string>{"\\gamename\\bexal\\final\\\\queryid\\5.1"});
}

TEST_F(ResponderLoopbackTest, AFloodIsTakenAFewDatagramsPerFrame)
{
    // The first Process takes exactly MaxQueriesPerProcess datagrams and the second takes the
    // other 10, which QueryCount shows.
    const int sent = GameSpyResponder::MaxQueriesPerProcess + 10;
    for (int n = 0; n < sent; ++n)
        ASSERT_TRUE(browser.SendTo("\\basic\\", 7, Loopback(responder->GetQueryPort())));
    // Loopback delivers at once; one frame takes at most its share.
    responder->Process();
    EXPECT_EQ(responder->QueryCount(), std::uint32_t(GameSpyResponder::MaxQueriesPerProcess));
    responder->Process();
    EXPECT_EQ(responder->QueryCount(), std::uint32_t(sent));
}

// A query of a few bytes asks for an answer of many more, and its sender address may be forged:
// the answers to one address are limited in rate, whole answers or none, other addresses unaffected.
TEST_F(ResponderLoopbackTest, AnswersToOneAddressAreLimitedInRateAndKeepTheirLayout)
{
    // The same 1367-character players, so every status answer runs to more than one packet and
    // more than 1400 bytes in total.
    players.clear();
    for (int n = 0; n < 27; ++n)
        players += "\\player_" + std::to_string(n) + "\\" + std::string(40, char('a' + n % 26));
    const std::string query = "\\status\\";
    // Sends count queries from the given socket, runs four frames and drains its socket without
    // waiting.
    const auto flood = [&](UdpSocket& from, int count) {
        for (int n = 0; n < count; ++n)
            EXPECT_TRUE(from.SendTo(query.data(), query.size(), Loopback(responder->GetQueryPort())));
        // Loopback delivers at once and answers leave as the frame runs.
        for (int frame = 0; frame < 4; ++frame)
            responder->Process();
        std::vector<std::string> datagrams;
        char buffer[2048];
        UdpSocket::Datagram datagram;
        while (from.Receive(buffer, sizeof buffer, datagram, 0))
            datagrams.emplace_back(buffer, datagram.length);
        return datagrams;
    };
    const auto bytes = [](const std::vector<std::string>& datagrams) {
        std::size_t total = 0;
        for (const std::string& d : datagrams)
            total += d.size();
        return total;
    };
    // Every answer whole: its packets numbered from 1 in turn, the last one ending it. Returns the
    // number of answers.
    const auto answers = [](const std::vector<std::string>& datagrams) {
        std::size_t count = 0, part = 0;
        std::string query;
        for (const std::string& d : datagrams) {
            // Each datagram must end in "\\queryid\\N.P"; at + 9 skips those nine characters, N
            // must stay the same within an answer, and P must count up from 1 until a final resets
            // it.
            const std::size_t at = d.rfind("\\queryid\\");
            EXPECT_NE(at, std::string::npos) << d;
            // After the failure is recorded, the answers counted so far are returned.
            if (at == std::string::npos)
                return count;
            const std::string id = d.substr(at + 9);
            const std::string number = id.substr(0, id.find('.'));
            if (part == 0)
                query = number;
            EXPECT_EQ(number, query) << "an answer was left unfinished";
            EXPECT_EQ(id.substr(id.find('.') + 1), std::to_string(++part)) << d;
            if (d.find("\\final\\") != std::string::npos) {
                ++count;
                part = 0;
            }
        }
        EXPECT_EQ(part, 0u) << "the last answer was left unfinished";
        return count;
    };

    const int asked = 40;
    const std::vector<std::string> first = flood(browser, asked);
    const std::size_t answered = answers(first);
    ASSERT_GT(answered, 0u);
    // The mean bytes per answer serve as the allowance for one answer beyond the burst.
    const std::size_t answer = bytes(first) / answered;
    ASSERT_GT(answer, 1400u);
    // The bytes sent reach BurstBytes but stay under BurstBytes plus one answer plus 100, and
    // fewer answers come than queries.
    EXPECT_GE(bytes(first), std::size_t(query::AnswerBudget::BurstBytes));
    EXPECT_LT(bytes(first), std::size_t(query::AnswerBudget::BurstBytes) + answer + 100);
    EXPECT_LT(answered, std::size_t(asked));
    // A single log line covers the whole flood, not one per dropped query.
    EXPECT_EQ(Logged("left unanswered"), 1);

    // Another address has its own budget.
    UdpSocket neighbour;
    ASSERT_TRUE(neighbour.Open("127.0.0.2", 0)) << neighbour.GetLastError();
    // The neighbour's two answers come through even though the first address has used up its
    // budget.
    const std::vector<std::string> other = flood(neighbour, 2);
    EXPECT_EQ(answers(other), 2u);

    // The clock stands still: nothing more for the first; once its burst has come back at the
    // steady rate, a burst's worth again.
    EXPECT_TRUE(flood(browser, 5).empty());
    // The *1000 means ticks are thousandths of a second: this is the time for a burst plus one
    // answer to come back at BytesPerSecond.
    now += std::uint32_t((query::AnswerBudget::BurstBytes + answer) * 1000 / query::AnswerBudget::BytesPerSecond);
    const std::vector<std::string> later = flood(browser, asked);
    // After refilling, the first address gets as many whole answers as in its first flood.
    EXPECT_EQ(answers(later), answered);
    EXPECT_GE(bytes(later), std::size_t(query::AnswerBudget::BurstBytes));
    EXPECT_LT(bytes(later), std::size_t(query::AnswerBudget::BurstBytes) + answer + 100);
}

TEST_F(ResponderLoopbackTest, HeartbeatsFollowTheClock)
{
    // The first Process sends a heartbeat at once.
    responder->Process();
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat()});
    // At exactly HeartbeatInterval no beat is due; one more tick sends it.
    now += GameSpyResponder::HeartbeatInterval;
    responder->Process();
    EXPECT_TRUE(Heartbeats(false).empty());
    now += 1;
    responder->Process();
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat()});
    // A clock that went back sends one at once.
    now -= 10;
    responder->Process();
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat()});
}

TEST_F(ResponderLoopbackTest, AStateChangeIsRepeatedTenTimesUnlessAQueryComes)
{
    responder->Process();
    Heartbeats(true);
    // StateChanged sends the flagged beat at once, without waiting for a Process.
    responder->StateChanged();
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat(true)});
    int repeats = 0;
    // In each step no beat comes one tick before StateChangeInterval and one may come at it; ten
    // steps bring a beat and the four after them bring none.
    for (int step = 0; step < 14; ++step) {
        now += GameSpyResponder::StateChangeInterval - 1;
        responder->Process();
        EXPECT_TRUE(Heartbeats(false).empty()) << step;
        now += 1;
        responder->Process();
        repeats += int(Heartbeats(step < 10).size());
    }
    EXPECT_EQ(repeats, 10);

    responder->StateChanged();
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat(true)});
    now += GameSpyResponder::StateChangeInterval;
    responder->Process();
    // The repeat is the plain heartbeat, without the statechanged flag.
    EXPECT_EQ(Heartbeats(true), std::vector<std::string>{Beat()});
    // A query stops the repeats.
    Ask("\\basic\\");
    now += GameSpyResponder::StateChangeInterval;
    responder->Process();
    EXPECT_TRUE(Heartbeats(false).empty());
}

TEST(ResponderSetup, ABadMasterAddressSendsNoHeartbeatsButAnswers)
{
    std::vector<std::string> log;
    GameSpyResponder::Setup setup;
    setup.gameName = "bexal";
    setup.queryAddress = "127.0.0.1";
    // A host name is refused: one log line, no heartbeats, yet the query socket is open and
    // Process runs without a master.
    setup.masterAddress = "master.example";
    setup.log = [&log](const std::string& line) { log.push_back(line); };
    GameSpyResponder responder(std::move(setup));
    EXPECT_TRUE(responder.IsOpen());
    EXPECT_FALSE(responder.SendsHeartbeats());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("is not an IPv4 address"), std::string::npos);
    responder.Process();
}
