/*
 * Feeds raw records to a client Dispatcher and a host Dispatcher and checks the Outcome, the
 * refusal reason and the lines each one logs. A shared Fixture collects every log line, and its
 * running flag decides whether the client sees a level as running. Records are either spelt out
 * with ByteBuilder or taken from Moving. Most tests build a new Fixture, so log lines and refusal
 * counts never carry over from one test to the next.
 */
#include "ByteBuilder.h"

#include "protocol/Dispatcher.h"
#include "protocol/MovementRecords.h"
#include "protocol/SessionRecords.h"

#include <gtest/gtest.h>

namespace dispatchertest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;

namespace {

struct Fixture {
    std::vector<std::string> lines;
    bool running = true;
    // Only the client takes a running predicate. Flipping running between dispatches changes which
    // records it accepts, as the idle tests below rely on.
    Dispatcher client{Side::Client, [this](const std::string& line) { lines.push_back(line); }, [this] { return running; }};
    Dispatcher host{Side::Host, [this](const std::string& line) { lines.push_back(line); }};
};

// A 35-byte player-moving record under the given identifier. It holds the 6-byte stamp header with
// time 10, then time, keys, three position floats, pitch, yaw, two movement floats and character 6
// as the last U16.
std::vector<std::uint8_t> Moving(int id)
{
    return ByteBuilder().Stamp(10, unsigned(id)).U32(1).U8(2).F32(1).F32(2).F32(3).U8(4).U8(5).F32(0.5f).F32(0).U16(6).bytes;
}

} // namespace

TEST(DispatcherTest, APairReachesOneTypedHandlerUnderEitherIdentifier)
{
    Fixture f;
    std::vector<std::pair<bool, std::uint16_t>> seen;
    // OnPair registers one typed handler for both identifiers of the pair. The message tells which
    // one arrived through hostVariant and who sent it through sender.
    f.host.OnPair<PlayerMovingRecord>([&](Message& message, const PlayerMovingRecord& record) {
        seen.push_back({message.hostVariant, message.sender});
        EXPECT_EQ(record.character, 6);
        EXPECT_EQ(message.time, 10u);
    });
    // 50 is the pair's remote identifier and 51 its host identifier, so the first call must report
    // hostVariant false and the second true. The 4 passed to Dispatch comes back as the sender.
    for (int id : {50, 51}) {
        std::vector<std::uint8_t> record = Moving(id);
        EXPECT_EQ(f.host.Dispatch(record.data(), record.size(), 4).outcome, Outcome::Handled);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].first);
    EXPECT_TRUE(seen[1].first);
    EXPECT_EQ(seen[1].second, 4);
    // Handled records log nothing.
    EXPECT_TRUE(f.lines.empty());
}

// Hostile records: each is refused with a logged reason and never reaches a handler.
TEST(DispatcherTest, HostileRecordsAreRefusedWithALoggedReason)
{
    struct Case {
        const char* what;
        bool toHost;
        std::vector<std::uint8_t> record;
        const char* reason;
    };
    // Removing or adding a byte moves the record off its fixed 35 bytes, and the refusal reason
    // names both lengths.
    std::vector<std::uint8_t> shortMove = Moving(50);
    shortMove.pop_back();
    std::vector<std::uint8_t> longMove = Moving(51);
    longMove.push_back(0);
    std::vector<std::uint8_t> unstamped = Moving(50);
    // Dropping the five stamp bytes leaves 50 as the first byte, so the identifier is still
    // recognised but the stamp it requires is missing.
    unstamped.erase(unstamped.begin(), unstamped.begin() + 5);
    // Slot and team fields are range-checked: 32, 40, 99, 0xFFFF and 0xFFFE (-2) fall outside the
    // slots, and 9 and 255 outside the teams. In the last chat case the text starting at offset 6
    // runs past the end of the record.
    const Case cases[] = {
        {"empty", true, {}, "an empty record"},
        {"a time stamp without its identifier", true, {23, 1, 2, 3, 4}, "too short for its identifier"},
        {"player moving, short", true, shortMove, "34 bytes, not 35"},
        {"player moving, long", true, longMove, "36 bytes, not 35"},
        {"player moving without its time stamp", true, unstamped, "without a time stamp"},
        {"a host identifier to a client", false, Moving(51), "reaches no client"},
        {"a record only the host takes, to a client", false, {94}, "never reaches the clients"},
        {"a record only clients take, to the host", true, {200}, "never reaches the host"},
        {"kicked player's slot 32", false, ByteBuilder().U8(147).U16(32).bytes, "player slot 32"},
        {"ready toggle of slot 0xFFFF", false, ByteBuilder().U8(146).U16(0xFFFF).bytes, "player slot 65535"},
        {"team 255", true, ByteBuilder().U8(141).U8(255).U16(5).U8(0).U16(1).bytes, "team 255"},
        {"team 9", false, ByteBuilder().U8(141).U8(9).U16(5).U8(1).U16(1).bytes, "team 9"},
        {"team answer for slot 40", false, ByteBuilder().U8(141).U8(2).U16(5).U8(1).U16(40).bytes, "player slot 40"},
        {"finished loading, previous slot -2", true, ByteBuilder().U8(163).U8(1).U16(0xFFFE).U16(3).bytes, "player slot -2"},
        {"vote of type 3", true, ByteBuilder().Stamp(1, 155).U32(3).U32(0).U16(1).U32(0).bytes, "value 3"},
        {"chat from slot 99", true, ByteBuilder().U8(70).U8(0).U16(0xFFFF).U16(99).U8(0).U8(0).bytes, "player slot 99"},
        {"chat flag 2", true, ByteBuilder().U8(70).U8(2).U16(0xFFFF).U16(1).U8(0).U8(0).bytes, "value 2"},
        {"chat cut inside its text", true, ByteBuilder().U8(70).U8(0).U16(0xFFFF).U16(1).U8(9).U8(0).bytes, "a text at offset 6"},
        {"pause 7", false, ByteBuilder().U8(159).U8(7).bytes, "value 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // toHost chooses which side receives the record; refusals for the wrong direction depend
        // on that side.
        Dispatcher& dispatcher = c.toHost ? f.host : f.client;
        std::vector<std::uint8_t> record = c.record;
        // Without a handler the record is read all the same, so the refusal shows.
        const DispatchResult result = dispatcher.Dispatch(record.data(), record.size(), 2);
        EXPECT_EQ(result.outcome, Outcome::Refused) << result.reason;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << result.reason;
        // Each refusal writes exactly one log line, and it carries the same reason as the result.
        ASSERT_EQ(f.lines.size(), 1u);
        EXPECT_NE(f.lines[0].find(c.reason), std::string::npos) << f.lines[0];
    }
}

TEST(DispatcherTest, ATypedHandlerRefusesWhatItsRecordsChecksRefuse)
{
    Fixture f;
    int calls = 0;
    f.client.OnRecord<PlayerKickedRecord>(PlayerKicked, [&](Message&, const PlayerKickedRecord&) { ++calls; });
    // 31 + 1 is one past the highest slot, so the record is refused; 31 itself is accepted.
    std::vector<std::uint8_t> bad = ByteBuilder().U8(147).U16(31 + 1).bytes;
    std::vector<std::uint8_t> good = ByteBuilder().U8(147).U16(31).bytes;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.client.Dispatch(bad.data(), bad.size()).outcome, Outcome::Refused);
    EXPECT_EQ(f.client.Dispatch(good.data(), good.size()).outcome, Outcome::Handled);
    EXPECT_EQ(calls, 1);
    // Refusals counts all five drops of identifier 147, even though only one of them was logged.
    EXPECT_EQ(f.client.Refusals(147), 5u);
    // Logged once, not once per record.
    ASSERT_EQ(f.lines.size(), 1u);
    // The log line has the form "<side> dropped record <identifier>: <record name>: <reason with
    // offset and range>".
    EXPECT_EQ(f.lines[0], "Client dropped record 147: player slot record: player slot 32 at offset 1 out of 0-31");
}

TEST(DispatcherTest, AHandlersOwnRefusalIsLoggedWithItsReason)
{
    Fixture f;
    // A handler can refuse a record that decoded correctly. Its reason replaces the decoder's, and
    // the host logs under the name Server.
    f.host.On(Health, [](Message& message) { message.Refuse("object 9 does not resolve"); });
    // Identifier 71 followed by object 9 and the value 50.
    std::vector<std::uint8_t> record = ByteBuilder().U8(71).U16(9).U32(50).bytes;
    const DispatchResult result = f.host.Dispatch(record.data(), record.size(), 1);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0], "Server dropped record 71: object 9 does not resolve");
}

TEST(DispatcherTest, WhileNoLevelRunsAClientTakesOnlyTheRecordsValidAtAnyTime)
{
    Fixture f;
    f.running = false;
    int calls = 0;
    f.client.On(PlayerMoving, [&](Message&) { ++calls; });
    f.client.On(Chat, [&](Message&) { ++calls; });
    std::vector<std::uint8_t> moving = Moving(50);
    // While no level runs, player moving is held back as NotRunning and its handler does not run,
    // whereas chat is one of the records a client takes at any time.
    EXPECT_EQ(f.client.Dispatch(moving.data(), moving.size()).outcome, Outcome::NotRunning);
    // Both 0xFFFF fields pass here, unlike slot 99 in the hostile cases, so 0xFFFF is a value the
    // chat record accepts.
    std::vector<std::uint8_t> chat = ByteBuilder().U8(70).U8(0).U16(0xFFFF).U16(0xFFFF).U8(0).U8(0).bytes;
    EXPECT_EQ(f.client.Dispatch(chat.data(), chat.size()).outcome, Outcome::Handled);
    EXPECT_EQ(calls, 1);
    f.running = true;
    EXPECT_EQ(f.client.Dispatch(moving.data(), moving.size()).outcome, Outcome::Handled);
    EXPECT_EQ(calls, 2);
}

TEST(DispatcherTest, LayerNoticesAreReleasedByTheLoopsThatListThem)
{
    struct Case {
        int id;
        bool clientIdle, clientRunning, host;
    };
    // Each case says where the two-byte notice comes back Ignored. For example 53 is ignored by a
    // client whether idle or running but not by the host, while 55 is ignored only by the host.
    const Case cases[] = {{49, false, true, true},   {53, true, true, false}, {55, false, false, true},
                          {60, true, true, true},    {61, false, true, false}, {62, false, false, true},
                          {63, false, true, false}, {64, false, false, true}, {65, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        std::uint8_t record[] = {std::uint8_t(c.id), 0};
        f.running = false;
        // The same record is dispatched three times: to the idle client, to the running client,
        // and to the host.
        const Outcome idle = f.client.Dispatch(record, 2).outcome;
        EXPECT_EQ(idle == Outcome::Ignored, c.clientIdle);
        // Ignored only while a level runs, it is taken for a game record before: the turn ends.
        if (!c.clientIdle && c.clientRunning)
            EXPECT_EQ(idle, Outcome::NotRunning);
        f.running = true;
        EXPECT_EQ(f.client.Dispatch(record, 2).outcome == Outcome::Ignored, c.clientRunning);
        EXPECT_EQ(f.host.Dispatch(record, 2).outcome == Outcome::Ignored, c.host);
    }
}

TEST(DispatcherTest, UnknownAndUnhandledIdentifiersAreLoggedOnceEach)
{
    Fixture f;
    std::uint8_t unknown[] = {0, 1, 2};
    std::uint8_t moving[] = {1};
    for (int i = 0; i < 3; ++i) {
        // Identifier 0 is not in the table, while 51 is known but has no handler. The three rounds
        // show that each identifier is logged only the first time.
        EXPECT_EQ(f.host.Dispatch(unknown, 3).outcome, Outcome::Unknown);
        std::vector<std::uint8_t> record = Moving(51);
        EXPECT_EQ(f.host.Dispatch(record.data(), record.size()).outcome, Outcome::Unhandled);
    }
    (void)moving;
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0], "Server unknown packet error: type 0");
    // An unhandled identifier is logged with the same "unknown packet error" wording as an unknown
    // one.
    EXPECT_EQ(f.lines[1], "Server unknown packet error: type 51");
}

TEST(DispatcherTest, AHandlerThatPushedThePacketBackStopsTheLoop)
{
    Fixture f;
    f.client.On(ChangeMap, [](Message& message) { message.keep = true; });
    // Stamp 129 followed by 60 zero bytes gives 66 bytes in all, which the dispatcher has to
    // accept for the handler to run.
    std::vector<std::uint8_t> record = ByteBuilder().Stamp(5, 129).Zeros(60).bytes;
    const DispatchResult result = f.client.Dispatch(record.data(), record.size());
    EXPECT_EQ(result.outcome, Outcome::Handled);
    // Setting keep in the handler comes back in the result, next to a Handled outcome.
    EXPECT_TRUE(result.keep);
}

TEST(DispatcherTest, TheLayersEventsPassWithoutALengthCheck)
{
    Fixture f;
    int calls = 0;
    f.client.On(ReceivedStaticData, [&](Message&) { ++calls; });
    // 2065 zero bytes with identifier 24 at the front. The record goes through while idle and
    // without its length being checked.
    std::vector<std::uint8_t> record(2065, 0);
    record[0] = 24;
    f.running = false;
    EXPECT_EQ(f.client.Dispatch(record.data(), record.size()).outcome, Outcome::Handled);
    EXPECT_EQ(calls, 1);
}

} // namespace dispatchertest
