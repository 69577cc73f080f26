// The host's administration records as a client's loop takes them (the score table, another
// player kicked, this player kicked) and the health record as the host's loop takes it: each
// read whole with its checks before anything is applied.
#include "multiplayer/GameNetwork.h"

#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "protocol/SessionRecords.h"
#include "tests/multiplayer/LogLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using multiplayertest::LogLines;
using protocol::DispatchResult;
using protocol::Outcome;

// The 32 slots' scores, deaths and kills at two bytes each make 192 bytes, and the 8 team scores
// add 16, so 208 bytes follow the identifier.
constexpr std::size_t kScoreBytes = 208;

// Writes a signed counter little-endian one byte past the identifier, so offsets count from the
// table's start. For -2 the bits are 0xFFFE, giving 0xFE then 0xFF.
void PutCounter(std::vector<std::uint8_t>& record, std::size_t offset, std::int16_t value)
{
    const auto bits = std::uint16_t(value);
    record[1 + offset] = std::uint8_t(bits);
    record[1 + offset + 1] = std::uint8_t(bits >> 8);
}

// Feeds records straight to the client's or the host's dispatcher, with no connection, and reads
// the outcome and the log lines each one leaves.
class ConnectionRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        // A zeroed table gives each test a known start, so any counter a test did not write reads
        // as 0.
        std::memset(mission->roster.scoreTable, 0, sizeof mission->roster.scoreTable);
    }
    void TearDown() override { DestroySingletons(); }

    // The record is taken by value, so a test can pass a braced list of bytes.
    DispatchResult ToClient(std::vector<std::uint8_t> record)
    {
        return network.ClientDispatcher().Dispatch(record.data(), record.size());
    }

    LogLines log;
    GameNetwork network{MissionState::Instance()->SessionParts(), *Application::Instance(), *Options::Instance()};
    MissionState* mission = nullptr;
};

} // namespace

TEST_F(ConnectionRecordsTest, TheScoreTableIsTakenByteForByteAndOnlyWhole)
{
    // Scores, deaths and kills of the 32 slots, then the 8 team scores, little-endian.
    std::vector<std::uint8_t> table(1 + kScoreBytes, 0);
    table[0] = protocol::ScoreTable;
    PutCounter(table, 0 * 2, 7);
    // Deaths begin at offset 64; slot 5's pair is at 64 + 10, and -2 checks that the sign
    // survives.
    PutCounter(table, 64 + 5 * 2, -2);
    // 300 does not fit in one byte, so this checks that the high byte is read.
    PutCounter(table, 128 + 31 * 2, 300);
    PutCounter(table, 192 + 7 * 2, -4);

    const DispatchResult taken = ToClient(table);
    ASSERT_EQ(taken.outcome, Outcome::Handled) << taken.reason;
    EXPECT_EQ(std::memcmp(mission->roster.scoreTable, table.data() + 1, kScoreBytes), 0);
    EXPECT_EQ(mission->roster.GetScore(0), 7);
    EXPECT_EQ(mission->roster.GetDeaths(5), -2);
    EXPECT_EQ(mission->roster.GetKills(31), 300);
    // The getter's team 8 reads the last pair, at 192 + 7 * 2, the offset written above.
    EXPECT_EQ(mission->roster.GetTeamScore(8), -4);

    // A table a byte short or long is refused and the one held stays.
    for (std::size_t length : {kScoreBytes, kScoreBytes + 2}) {
        // kScoreBytes is one byte short of the 209 a whole record needs, and kScoreBytes + 2 is
        // one over. The 0x55 fill would turn slot 0's score into 0x5555 if it were applied, so a
        // score still at 7 shows nothing was taken.
        std::vector<std::uint8_t> wrong(length, 0x55);
        wrong[0] = protocol::ScoreTable;
        EXPECT_EQ(ToClient(wrong).outcome, Outcome::Refused) << length;
        EXPECT_EQ(mission->roster.GetScore(0), 7) << length;
    }
}

TEST_F(ConnectionRecordsTest, AnotherPlayerKickedIsNamedOnlyForASlotThatExists)
{
    struct Case {
        std::uint8_t low, high;
        bool taken;
    };
    // The slot is low | high << 8: 3 and 31 lie within the 32 slots, while 32, 0xFFFF and 256 lie
    // outside.
    const Case cases[] = {{3, 0, true}, {31, 0, true}, {32, 0, false}, {0xFF, 0xFF, false}, {0, 1, false}};
    int notices = 0;
    for (const Case& c : cases) {
        const DispatchResult result = ToClient({protocol::PlayerKicked, c.low, c.high});
        const int slot = c.low | c.high << 8;
        if (c.taken) {
            EXPECT_EQ(result.outcome, Outcome::Handled) << slot << ": " << result.reason;
            ++notices;
        } else {
            EXPECT_EQ(result.outcome, Outcome::Refused) << slot;
            EXPECT_FALSE(result.reason.empty()) << slot;
        }
        // The count is cumulative, so a refused case must leave it where the last accepted one put
        // it.
        EXPECT_EQ(log.Count("has been kicked out of the server."), notices) << slot << "\n" << log.All();
    }
    // One slot byte cannot carry the 16-bit slot number.
    EXPECT_EQ(ToClient({protocol::PlayerKicked, 3}).outcome, Outcome::Refused) << "a record a byte short";
    EXPECT_EQ(log.Count("has been kicked out of the server."), notices);
}

TEST_F(ConnectionRecordsTest, ThisPlayerKickedIsTheIdentifierAlone)
{
    // One trailing byte is enough to refuse the record, and nothing is logged for it.
    EXPECT_EQ(ToClient({protocol::Kicked, 0}).outcome, Outcome::Refused);
    EXPECT_EQ(log.Count("You have been kicked out of the server."), 0);
    const DispatchResult taken = ToClient({protocol::Kicked});
    EXPECT_EQ(taken.outcome, Outcome::Handled) << taken.reason;
    EXPECT_EQ(log.Count("<Network/Client> You have been kicked out of the server."), 1) << log.All();
}

// Another player's ban is named with the kind of ban; this client is not the one banned, so it
// plays on.
TEST_F(ConnectionRecordsTest, AnotherPlayerBannedIsNamedWithTheKindOfBan)
{
    protocol::PlayerBannedRecord banned;
    banned.index = 3;
    banned.name.value = "Cy";
    const DispatchResult exact = ToClient(protocol::Encode(banned, protocol::PlayerBanned));
    EXPECT_EQ(exact.outcome, Outcome::Handled) << exact.reason;
    EXPECT_EQ(log.Count("<Network/Client> Cy has been banned from the server."), 1) << log.All();
    protocol::PlayerSubnetBannedRecord subnet;
    subnet.index = 4;
    subnet.name.value = "Di";
    const DispatchResult wide = ToClient(protocol::Encode(subnet, protocol::PlayerSubnetBanned));
    EXPECT_EQ(wide.outcome, Outcome::Handled) << wide.reason;
    EXPECT_EQ(log.Count("<Network/Client> Di has been subnet banned from the server."), 1) << log.All();
    EXPECT_EQ(log.Count("You have been banned"), 0) << log.All();
}

TEST_F(ConnectionRecordsTest, TheHostRefusesAHealthRecordOfAnotherLengthOrFromNoSlot)
{
    // Six bytes, one short of what the host takes, so this one is refused from slot 1 even though
    // slot 1 is a real sender.
    std::vector<std::uint8_t> record{protocol::Health, 5, 0, 101, 0, 0};
    DispatchResult result = network.ServerDispatcher().Dispatch(record.data(), record.size(), 1);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    // With seven bytes the length is right and the health reads 101, so any refusal that follows
    // comes from the sender's slot alone.
    record.push_back(0);
    // A health over 100 from no player's slot bans nobody.
    result = network.ServerDispatcher().Dispatch(record.data(), record.size(), protocol::NoPlayer);
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_NE(result.reason.find("slot"), std::string::npos) << result.reason;
    EXPECT_EQ(log.Count("autoban effected"), 0) << log.All();
}
