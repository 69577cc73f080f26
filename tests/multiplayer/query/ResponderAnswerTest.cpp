// The responder's answers to queries, datagram by datagram, with fixed answers from the game.
#include "multiplayer/query/AnswerPackets.h"
#include "multiplayer/query/GameSpyResponder.h"
#include "tests/multiplayer/query/IdentityKey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using querytest::IdentityKey;

GameSpyResponder::Answer Fixed(const std::string* text)
{
    return [text](char* buffer, std::size_t size) {
        ASSERT_EQ(size, GameSpyResponder::AnswerSize);
        std::strncpy(buffer, text->c_str(), size);
    };
}

// A responder without sockets of its own use: the test hands it the queries.
class ResponderAnswerTest : public ::testing::Test {
protected:
    ResponderAnswerTest()
    {
        GameSpyResponder::Setup setup;
        setup.gameName = "test";
        setup.secretKey = IdentityKey();
        setup.queryAddress = "127.0.0.1";
        setup.basic = Fixed(&basic);
        setup.info = Fixed(&info);
        setup.rules = Fixed(&rules);
        setup.players = Fixed(&players);
        setup.raw = [this](std::string_view packet, const platform::net::UdpEndpoint&) { raw.emplace_back(packet); };
        setup.log = [this](const std::string& line) { log.push_back(line); };
        responder = std::make_unique<GameSpyResponder>(std::move(setup));
    }

    std::vector<std::string> Ask(const std::string& query)
    {
        std::vector<std::string> sent;
        responder->HandleQuery(query, {}, [&sent](std::string_view datagram) { sent.emplace_back(datagram); });
        return sent;
    }
    int Logged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : log)
            count += line.find(text) != std::string::npos;
        return count;
    }

    std::string basic = "\\gamename\\test";
    std::string info = "\\hostname\\h";
    std::string rules = "\\r\\1";
    std::string players = "\\player_0\\p";
    std::vector<std::string> raw;
    std::vector<std::string> log;
    std::unique_ptr<GameSpyResponder> responder;
};

using Datagrams = std::vector<std::string>;

} // namespace

TEST_F(ResponderAnswerTest, EachKeyAddsItsAnswer)
{
    struct Case {
        const char* query;
        Datagrams answer;
    };
    // The query numbers follow the queries in turn.
    const Case cases[] = {
        {"\\basic\\", {"\\gamename\\test\\final\\\\queryid\\1.1"}},
        {"\\info\\", {"\\hostname\\h\\final\\\\queryid\\2.1"}},
        {"\\rules\\", {"\\r\\1\\final\\\\queryid\\3.1"}},
        {"\\players\\", {"\\player_0\\p\\final\\\\queryid\\4.1"}},
        // Looked for in a fixed order, whatever the order in the query.
        {"\\players\\\\basic\\", {"\\gamename\\test\\player_0\\p\\final\\\\queryid\\5.1"}},
        {"\\status\\", {"\\gamename\\test\\hostname\\h\\r\\1\\player_0\\p\\final\\\\queryid\\6.1"}},
        // Basic on its own and again within status.
        {"\\status\\\\basic\\",
         {"\\gamename\\test\\gamename\\test\\hostname\\h\\r\\1\\player_0\\p\\final\\\\queryid\\7.1"}},
        {"\\packets\\",
         {"\\gamename\\test\\queryid\\8.1", "\\hostname\\h\\queryid\\8.2", "\\r\\1\\queryid\\8.3",
          "\\player_0\\p\\final\\\\queryid\\8.4"}},
        {"\\echo\\hello there", {"\\echo\\hello there\\final\\\\queryid\\9.1"}},
        {"\\echo\\abc\\basic\\", {"\\gamename\\test\\echo\\abc\\final\\\\queryid\\10.1"}},
        // "ABC" under the key that leaves the state in order scrambles to C5 0E 1A, "xQ4a".
        {"\\secure\\ABC", {"\\validate\\xQ4a\\final\\\\queryid\\11.1"}},
        {"\\basic\\\\secure\\ABC", {"\\gamename\\test\\validate\\xQ4a\\final\\\\queryid\\12.1"}},
        {"\\secure\\", {"\\validate\\\\final\\\\queryid\\13.1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.query), c.answer) << c.query;
    EXPECT_TRUE(log.empty());
}

TEST_F(ResponderAnswerTest, PacketsBeginningWithASemicolonGoToTheRawCallbackOnly)
{
    EXPECT_TRUE(Ask(";\\basic\\").empty());
    ASSERT_EQ(raw, (std::vector<std::string>{";\\basic\\"}));
    // It was not counted as a query.
    EXPECT_EQ(Ask("\\basic\\"), Datagrams{"\\gamename\\test\\final\\\\queryid\\1.1"});
}

TEST_F(ResponderAnswerTest, BadQueriesAreAnsweredWithFinalAndLogged)
{
    const std::string challenge129(129, 'c');
    const std::string challenge128(128, 'c');
    EXPECT_EQ(Ask("\\secure\\" + challenge129), Datagrams{"\\final\\\\queryid\\1.1"});
    EXPECT_EQ(Logged("a challenge of 129 characters"), 1);
    // 128 characters are still answered: 43 groups of four characters, the last one partial.
    const Datagrams answer = Ask("\\secure\\" + challenge128);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].size(), std::string("\\validate\\").size() + 172 + std::string("\\final\\\\queryid\\2.1").size());

    EXPECT_EQ(Ask("\\unknown\\key"), Datagrams{"\\final\\\\queryid\\3.1"});
    EXPECT_EQ(Ask(""), Datagrams{"\\final\\\\queryid\\4.1"});
    EXPECT_EQ(Ask("basic"), Datagrams{"\\final\\\\queryid\\5.1"});
    EXPECT_EQ(Logged("holds no known key"), 3);
    // A zero byte ends the query.
    EXPECT_EQ(Ask(std::string("\\echo\\ab\0\\basic\\", 16)), Datagrams{"\\echo\\ab\\final\\\\queryid\\6.1"});
    // Beyond the longest datagram read, nothing counts.
    EXPECT_EQ(Ask(std::string(GameSpyResponder::MaxQuery, 'x') + "\\basic\\"), Datagrams{"\\final\\\\queryid\\7.1"});
}

TEST_F(ResponderAnswerTest, AnAnswerTooLongForOnePacketIsCutBeforeAKey)
{
    // Three pairs of 460 characters (1380, within the callback's 1399): the cut falls on the third
    // pair's backslash (920), and the third pair no longer fits beside the first two.
    const std::string pair = "\\a\\" + std::string(457, 'x');
    players = pair + pair + pair;
    const Datagrams answer = Ask("\\players\\");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0], pair + pair + "\\queryid\\1.1");
    EXPECT_EQ(answer[1], pair + "\\final\\\\queryid\\1.2");
}

TEST_F(ResponderAnswerTest, EveryPacketOfOneQueryCarriesItsNumberInTurn)
{
    // 34 pairs of 40 characters (1360): too long for a packet; the last key start before 1350 is
    // the 34th pair's, at 1320. Basic (14) and the 33 pairs before it stay below 1350 together.
    players.clear();
    for (int n = 0; n < 34; ++n) {
        char pair[64];
        std::snprintf(pair, sizeof pair, "\\player_%02d\\%029d", n, n);
        ASSERT_EQ(std::strlen(pair), 40u);
        players += pair;
    }
    const Datagrams answer = Ask("\\basic\\\\players\\");
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer[0], basic + players.substr(0, 1320) + "\\queryid\\1.1");
    EXPECT_EQ(answer[1], players.substr(1320) + "\\final\\\\queryid\\1.2");
    for (const std::string& datagram : answer)
        EXPECT_LT(datagram.size(), std::size_t(GameSpyResponder::AnswerSize));
    // The next query starts its packets at 1 again.
    EXPECT_EQ(Ask("\\info\\"), Datagrams{"\\hostname\\h\\final\\\\queryid\\2.1"});
}

TEST_F(ResponderAnswerTest, AnAnswerWithNowhereToCutIsLeftOutAndLogged)
{
    players = "\\big\\" + std::string(1390, 'y');
    EXPECT_EQ(Ask("\\basic\\\\players\\"), Datagrams{"\\gamename\\test\\final\\\\queryid\\1.1"});
    EXPECT_EQ(Logged("has no key to cut at"), 1);
}

TEST(AnswerPackets, TextsJoinBelowTheLimitAndStartTheNextPacketAtIt)
{
    std::vector<std::string> sent;
    query::AnswerPackets out(7, [&sent](std::string_view datagram) { sent.emplace_back(datagram); });
    out.Flush();
    EXPECT_TRUE(sent.empty());
    const std::string a = "\\a\\" + std::string(997, 'x');  // 1000
    const std::string b = "\\b\\" + std::string(346, 'y');  // 349: 1349 stays in
    const std::string c = "\\c\\" + std::string(1347, 'z'); // 1350: a packet of its own
    out.Add(a);
    out.Add(b);
    out.Add("\\d\\");
    out.Add(c);
    out.Flush();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], a + b + "\\queryid\\7.1");
    EXPECT_EQ(sent[1], "\\d\\\\queryid\\7.2");
    EXPECT_EQ(sent[2], c + "\\queryid\\7.3");
    EXPECT_EQ(out.PacketsSent(), 3u);
}

TEST(AnswerPackets, KeyCutTakesTheLastEvenBackslashBeforeTheLimit)
{
    struct Case {
        const char* text;
        std::size_t limit;
        std::size_t cut;
    };
    const Case cases[] = {
        {"\\a\\1\\b\\2\\c\\3", 100, 8}, {"\\a\\1\\b\\2\\c\\3", 8, 4}, {"\\a\\1\\b\\2\\c\\3", 4, std::string::npos},
        {"\\abc", 100, std::string::npos}, {"x\\a\\1", 100, 1},  {"", 10, std::string::npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(query::KeyCut(c.text, c.limit), c.cut) << c.text << " " << c.limit;
}
