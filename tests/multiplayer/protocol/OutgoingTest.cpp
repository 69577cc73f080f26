// What a sender hands to the session: a record encoded under the identifier clients handle, a
// named remote procedure's payload, and the way back for whoever checks what was sent.
#include "protocol/Outgoing.h"

#include "protocol/Records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace outgoingtest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(OutgoingTest, ATableRecordIsEncodedUnderItsRemoteIdentifierBehindAZeroStamp)
{
    // A pair's record: the remote identifier, whichever machine sends it; the session rewrites it.
    const EncodedRecord select = EncodeOutgoing(SelectItemRecord{.character = 0x0102, .item = 0x0304});
    EXPECT_TRUE(select.valid);
    EXPECT_EQ(select.procedure, nullptr);
    EXPECT_EQ(select.id, SelectItem);
    EXPECT_EQ(select.bytes, (Bytes{Timestamp, 0, 0, 0, 0, SelectItem, 0x02, 0x01, 0x04, 0x03}));

    // A record without a stamp starts with its identifier.
    const EncodedRecord health = EncodeOutgoing(HealthRecord{.object = 0x0102, .health = 75});
    EXPECT_EQ(health.bytes, (Bytes{Health, 0x02, 0x01, 75, 0, 0, 0}));
}

TEST(OutgoingTest, TheSessionsIdentifierAndTimeGiveTheBytesOfTheOldEncoding)
{
    // What the session does to the encoded bytes is what a sender of the old way encoded at once.
    const PosturePreviousRecord record{.character = 0x0203, .value = 1};
    EncodedRecord encoded = EncodeOutgoing(record);
    ASSERT_TRUE(RewriteRecordId(encoded.bytes.data(), encoded.bytes.size(), PosturePreviousHost));
    ASSERT_TRUE(WriteRecordTime(encoded.bytes.data(), encoded.bytes.size(), 0x12345678u));
    EXPECT_EQ(encoded.bytes, Encode(record, PosturePreviousHost, 0x12345678u));
    EXPECT_EQ(RecordTime(encoded.bytes.data(), encoded.bytes.size()), 0x12345678u);
}

TEST(OutgoingTest, ATimeIsWrittenOnlyIntoAStampedRecord)
{
    Bytes plain{Health, 1, 2, 3, 4, 5, 6};
    const Bytes before = plain;
    EXPECT_FALSE(WriteRecordTime(plain.data(), plain.size(), 99));
    EXPECT_EQ(plain, before);
    Bytes shortStamp{Timestamp, 1, 2, 3, 4};
    EXPECT_FALSE(WriteRecordTime(shortStamp.data(), shortStamp.size(), 99));
    EXPECT_FALSE(WriteRecordTime(nullptr, 8, 99));
}

TEST(OutgoingTest, AProcedureCarriesItsNameParametersAndExactBitLength)
{
    const EncodedRecord aim = EncodeOutgoing(LauncherAimCall{.launcher = 0x0A0B, .pitch = 0.5f, .yaw = -1.0f});
    EXPECT_STREQ(aim.procedure, "TI");
    EXPECT_EQ(aim.bits, 10u * 8u);
    EXPECT_EQ(aim.bytes, (Bytes{0x0B, 0x0A, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF}));
    EXPECT_EQ(aim.parameters.reliability, platform::net::PacketReliability::ReliableSequenced);
    EXPECT_EQ(aim.parameters.channel, LauncherAimCall::Channel);

    const EncodedRecord cancel = EncodeOutgoing(CancelMoveCall{.member = 0x0103});
    EXPECT_STREQ(cancel.procedure, "CMTP");
    EXPECT_EQ(cancel.bytes, (Bytes{0x03, 0x01}));
    EXPECT_EQ(cancel.parameters.reliability, platform::net::PacketReliability::ReliableOrdered);
    EXPECT_EQ(cancel.parameters.channel, 0);
}

// A procedure whose payload cannot be written goes nowhere.
struct RefusedCall {
    static constexpr const char* Procedure = "XX";
    bool Write(platform::net::BitStream&) const { return false; }
};

TEST(OutgoingTest, AProcedureThatCannotBeWrittenIsNotValid)
{
    EXPECT_FALSE(EncodeOutgoing(RefusedCall{}).valid);
}

TEST(OutgoingTest, ARecordReadsBackOnlyAsItsOwnType)
{
    const EncodedRecord encoded = EncodeOutgoing(SetPostureRecord{.character = 0x0405, .posture = 3});
    const auto posture = DecodeOutgoing<SetPostureRecord>(encoded);
    ASSERT_TRUE(posture.has_value());
    EXPECT_EQ(posture->character, 0x0405);
    EXPECT_EQ(posture->posture, 3);
    EXPECT_FALSE(DecodeOutgoing<HealthRecord>(encoded).has_value());
    EXPECT_FALSE(DecodeOutgoing<HealthRecord>(EncodeOutgoing(CancelMoveCall{.member = 71})).has_value());
}

TEST(OutgoingTest, ASendersTextIsCutToWhatItsFieldCarries)
{
    const std::string longName(60, 'w');
    struct Case {
        const char* given;
        std::string kept;
    };
    const Case cases[] = {
        {"M16", "M16"},
        {nullptr, ""},
        {longName.c_str(), std::string(DeathRecord::WeaponNameLimit - 1, 'w')},
    };
    for (const Case& c : cases) {
        DeathRecord death{.victim = 7, .killer = 8, .weaponKind = 2};
        death.weaponName = death.weaponName.Of(c.given);
        EXPECT_EQ(death.weaponName.value, c.kept);
        // What is cut still reads back whole, as a receiver takes it.
        const auto read = DecodeOutgoing<DeathRecord>(EncodeOutgoing(death));
        ASSERT_TRUE(read.has_value()) << c.kept;
        EXPECT_EQ(read->weaponName.value, c.kept);
    }
}

TEST(OutgoingTest, CountsAndRatingsAreClampedIntoTheirFields)
{
    struct Count {
        int given;
        std::uint8_t sent;
    };
    for (const Count c : {Count{-1, 0}, Count{0, 0}, Count{30, 30}, Count{255, 255}, Count{300, 255}})
        EXPECT_EQ(WeaponModeRecord::CountOf(c.given), c.sent) << c.given;
    struct Rating {
        float given;
        std::uint16_t sent;
    };
    for (const Rating r : {Rating{-3.4e38f, 0}, Rating{20000.7f, 20000}, Rating{1.0e9f, 65535},
                           Rating{std::numeric_limits<float>::quiet_NaN(), 0},
                           Rating{std::numeric_limits<float>::infinity(), 0}})
        EXPECT_EQ(AITargetRecord::RatingOf(r.given), r.sent) << r.given;
}

} // namespace

} // namespace outgoingtest
