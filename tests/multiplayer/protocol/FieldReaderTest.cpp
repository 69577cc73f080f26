/*
 * Checks FieldReader through a generic field list. Once a field fails its range check, that field
 * and every field after it read as zero, and Failure names the value and its offset. A field read
 * before the failure keeps the value it had in the bytes.
 */
#include "ByteBuilder.h"

#include "protocol/Fields.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A record of a few fields: a value with a range, then plain fields and a text behind it.
struct Sample {
    std::uint8_t team = 0;
    std::uint16_t slot = 0;
    std::uint32_t count = 0;
    float speed = 0;
    char name[6] = {};
};

// The field list is written once, in wire order. Any F that offers Team, Slot, a call operator and
// Terminated can walk it, the reader here among them.
template <class F>
void SampleFields(Sample& r, F& f)
{
    f.Team(r.team), f.Slot(r.slot), f(r.count), f(r.speed), f.Terminated(r.name);
}

} // namespace

TEST(FieldReaderTest, AFieldThatFailsItsCheckAndEveryLaterFieldReadZero)
{
    // The tail holds count 77 and speed 2.5, then six nonzero bytes with no zero to end the
    // six-byte name.
    const std::vector<std::uint8_t> tail = ByteBuilder().U32(77).F32(2.5f).U32(0x41414141).U16(0x4141).bytes;
    const struct {
        const char* what;
        std::vector<std::uint8_t> head;
        const char* reason;
        std::uint8_t team; // a field before the failure reads as it lies
    } cases[] = {
        {"a team of 9", ByteBuilder().U8(9).U16(3).bytes, "team 9 at offset 0", 0},
        {"a slot of 32", ByteBuilder().U8(2).U16(32).bytes, "player slot 32 at offset 1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = c.head;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        protocol::FieldReader reader(bytes.data(), bytes.size());
        Sample read;
        SampleFields(read, reader);
        ASSERT_TRUE(reader.Failed());
        EXPECT_NE(reader.Failure().find(c.reason), std::string::npos) << reader.Failure();
        // When the slot is the one that fails, the team read before it still holds 2; when the
        // team fails, it reads 0.
        EXPECT_EQ(read.team, c.team);
        EXPECT_EQ(read.slot, 0);
        EXPECT_EQ(read.count, 0u);
        EXPECT_EQ(read.speed, 0.0f);
        // The unterminated text behind the failure is never taken as it lies.
        EXPECT_EQ(std::string(read.name, sizeof read.name), std::string(sizeof read.name, '\0'));
    }
}

TEST(FieldReaderTest, AGoodRecordReadsWhole)
{
    const std::vector<std::uint8_t> bytes =
        ByteBuilder().U8(8).U16(31).U32(77).F32(2.5f).U32(0x6c6c6548).U16(0x006f).bytes;
    protocol::FieldReader reader(bytes.data(), bytes.size());
    Sample read;
    SampleFields(read, reader);
    ASSERT_FALSE(reader.Failed()) << reader.Failure();
    EXPECT_EQ(read.team, 8);
    EXPECT_EQ(read.slot, 31);
    EXPECT_EQ(read.count, 77u);
    EXPECT_EQ(read.speed, 2.5f);
    EXPECT_STREQ(read.name, "Hello");
}
