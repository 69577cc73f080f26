/*
 * Compares what EncodeToSend writes for each movement record with golden bytes built field by
 * field, using the hex form so a mismatch shows the byte. Each record is encoded under both
 * identifiers of its pair, and the moving record is decoded back. A non-finite position must be
 * refused with its offset. The pitch and yaw angle bytes are checked against their formulas both
 * ways.
 */
#include "ByteBuilder.h"

#include "protocol/Angles.h"
#include "protocol/MovementRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace movementrecordtest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;

// The movement records with the values a running game puts in them, against their bytes.
TEST(MovementRecordTest, PlayerMovingAndStandingLieAsTheProtocolLaysThemOut)
{
    PlayerMovingRecord moving;
    moving.time = 4000;
    moving.keys = 0x05;
    moving.position = {10.5f, -2.0f, 300.25f};
    // Pitch 0 encodes to 128 and yaw 1 to 168, as the golden bytes expect.
    moving.pitch = PitchToByte(0.0f);
    moving.yaw = YawToByte(1.0f);
    moving.movement = {0.75f, -0.5f};
    moving.character = 0x1234;
    const std::vector<std::uint8_t> golden = ByteBuilder()
                                                 .Stamp(4000, 50)
                                                 .U32(4000)
                                                 .U8(0x05)
                                                 .F32(10.5f)
                                                 .F32(-2.0f)
                                                 .F32(300.25f)
                                                 .U8(128)
                                                 .U8(168)
                                                 .F32(0.75f)
                                                 .F32(-0.5f)
                                                 .U16(0x1234)
                                                 .bytes;
    // The second argument picks the identifier at byte 5, 50 without hosting and 51 with it. The
    // third is the stamp's time, which is separate from the record's own time field.
    EXPECT_EQ(Hex(EncodeToSend(moving, false, 4000)), Hex(golden));
    std::vector<std::uint8_t> hosting = golden;
    hosting[5] = 51;
    EXPECT_EQ(Hex(EncodeToSend(moving, true, 4000)), Hex(hosting));
    // 35 bytes, the fixed length the dispatcher demands of player moving.
    ASSERT_EQ(golden.size(), 35u);

    PlayerMovingRecord read;
    std::string reason;
    // Decode accepts the host identifier 51 as well as 50.
    ASSERT_TRUE(Decode(hosting.data(), hosting.size(), read, reason)) << reason;
    EXPECT_EQ(read.time, 4000u);
    EXPECT_EQ(read.keys, 5);
    EXPECT_EQ(read.position.z, 300.25f);
    EXPECT_EQ(read.movement[1], -0.5f);
    EXPECT_EQ(read.character, 0x1234);

    PlayerStandingRecord standing;
    standing.time = 9;
    standing.position = {1.0f, 2.0f, 3.0f};
    standing.pitch = 200;
    standing.yaw = 3;
    standing.character = 7;
    const std::vector<std::uint8_t> still =
        ByteBuilder().Stamp(77, 69).U32(9).U8(0).F32(1.0f).F32(2.0f).F32(3.0f).U8(200).U8(3).U16(7).bytes;
    EXPECT_EQ(Hex(EncodeToSend(standing, true, 77)), Hex(still));
    // 27 bytes for standing, against 35 for moving.
    EXPECT_EQ(still.size(), 27u);
}

TEST(MovementRecordTest, SquadMemberRecordsLieAsTheProtocolLaysThemOut)
{
    SquadMemberUpdateRecord update;
    update.time = 0xAABBCCDD;
    update.position = {1.0f, 2.0f, 3.0f};
    update.pitch = 1;
    update.yaw = 2;
    update.soldier = 0x0203;
    update.second = {4.0f, 5.0f, 6.0f};
    const std::vector<std::uint8_t> golden = ByteBuilder()
                                                 .Stamp(1, 190)
                                                 .U32(0xAABBCCDD)
                                                 .F32(1.0f)
                                                 .F32(2.0f)
                                                 .F32(3.0f)
                                                 .U8(1)
                                                 .U8(2)
                                                 .U16(0x0203)
                                                 .F32(4.0f)
                                                 .F32(5.0f)
                                                 .F32(6.0f)
                                                 .bytes;
    // Squad member update is sent as 190 and hosted as 139 and is 38 bytes long; squad member move
    // uses 192 and 191 and is 26 bytes long.
    EXPECT_EQ(Hex(EncodeToSend(update, false, 1)), Hex(golden));
    EXPECT_EQ(golden.size(), 38u);
    EXPECT_EQ(EncodeToSend(update, true, 1)[5], 139);

    SquadMemberMoveRecord move;
    move.time = 5;
    move.position = {-1.0f, 0.0f, 1.0f};
    move.pitch = 9;
    move.yaw = 10;
    move.soldier = 11;
    const std::vector<std::uint8_t> moving =
        ByteBuilder().Stamp(2, 192).U32(5).F32(-1.0f).F32(0.0f).F32(1.0f).U8(9).U8(10).U16(11).bytes;
    EXPECT_EQ(Hex(EncodeToSend(move, false, 2)), Hex(moving));
    EXPECT_EQ(moving.size(), 26u);
    EXPECT_EQ(EncodeToSend(move, true, 2)[5], 191);
}

TEST(MovementRecordTest, APositionThatIsNotFiniteIsRefused)
{
    const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
    for (float value : wild) {
        const std::vector<std::uint8_t> bytes =
            ByteBuilder().Stamp(2, 192).U32(5).F32(0.0f).F32(value).F32(1.0f).U8(9).U8(10).U16(11).bytes;
        SquadMemberMoveRecord read;
        std::string reason;
        EXPECT_FALSE(Decode(bytes.data(), bytes.size(), read, reason));
        // The offset counts from the record's first byte.
        EXPECT_NE(reason.find("not finite at offset 14"), std::string::npos) << reason;
    }
}

TEST(MovementRecordTest, AngleBytesEncodeAndDecodeByTheProtocolsFormula)
{
    struct Case {
        float pitch;
        int pitchByte;
    };
    // truncate((pitch + 1.5707964) x 81.48733)
    const Case pitches[] = {{-1.5707964f, 0}, {0.0f, 128}, {1.0f, 209}, {1.5707f, 255}, {-3.0f, 0}, {3.0f, 255}};
    for (const Case& c : pitches)
        EXPECT_EQ(PitchToByte(c.pitch), c.pitchByte) << c.pitch;
    EXPECT_FLOAT_EQ(PitchFromByte(0), -1.5707964f);
    // One byte step is 0.012271847, that is pi/256, above -pi/2.
    EXPECT_FLOAT_EQ(PitchFromByte(128), 128 * 0.012271847f - 1.5707964f);
    EXPECT_FLOAT_EQ(PitchFromByte(255), 255 * 0.012271847f - 1.5707964f);

    // truncate((yaw + 3.1415927) x 40.743664); a yaw past half a turn wraps as the angle does.
    const Case yaws[] = {{-3.1415927f, 0}, {0.0f, 128}, {1.0f, 168}, {3.14f, 255}, {3.1415927f, 0},
                         {-3.2f, 253}, {1.0f + 6.2831855f * 2, 168}};
    for (const Case& c : yaws)
        EXPECT_EQ(YawToByte(c.pitch), c.pitchByte) << c.pitch;
    EXPECT_FLOAT_EQ(YawFromByte(0), -3.1415927f);
    EXPECT_FLOAT_EQ(YawFromByte(128), 128 * 0.024543693f - 3.1415927f);
    // A NaN or infinite angle encodes as 0.
    EXPECT_EQ(PitchToByte(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(YawToByte(std::numeric_limits<float>::infinity()), 0);

    // A byte decoded and encoded again is the same byte.
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(YawToByte(YawFromByte(std::uint8_t(b)) + 0.001f), b);
        EXPECT_EQ(PitchToByte(PitchFromByte(std::uint8_t(b)) + 0.001f), b);
    }
}

} // namespace movementrecordtest
