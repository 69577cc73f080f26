#include "ByteBuilder.h"
#include "RecordLayouts.h"

#include "protocol/CombatRecords.h"
#include "protocol/SessionRecords.h"

#include <gtest/gtest.h>

namespace textrecordtest {

// The directive stays in the file's own namespace, away from the files compiled with it.
using namespace protocol;

// Texts from peers: within their limits they arrive whole, beyond them the record is refused, and
// a fixed field that fills up is cut to keep its terminator.
TEST(TextRecordTest, CompressedTextsArriveWholeWithinTheirLimitsAndAreRefusedBeyond)
{
    struct Case {
        int id;
        const char* prefix; // the fields before the text
        std::size_t limit;
    };
    const Case cases[] = {{178, "u16 u16 u8", 40}, {70, "u8=0 i16=-1 u16=2", 500}, {79, "u16 v v u32*3 u16 u16 u16 u8", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const MessageRow* row = FindMessage(std::uint8_t(c.id));
        for (std::size_t length : {c.limit - 1, c.limit}) {
            const std::vector<std::uint8_t> record = BuildRecord(
                c.id, row->timestamped, std::string(c.prefix) + " t" + std::to_string(c.limit + 1) + "=" + std::string(length, 'w'));
            std::string reason;
            const bool taken = row->clientRecord->Check(record.data(), record.size(), reason);
            EXPECT_EQ(taken, length < c.limit) << length << " " << reason;
            if (!taken) {
                EXPECT_NE(reason.find("longer than " + std::to_string(c.limit - 1) + " characters"), std::string::npos)
                    << reason;
            }
        }
    }

    // Bytes after a text make the record too long.
    std::vector<std::uint8_t> death = BuildRecord(178, false, "u16 u16 u8 t40=Knife");
    death.push_back(0);
    std::string reason;
    EXPECT_FALSE(FindMessage(178)->clientRecord->Check(death.data(), death.size(), reason));
    EXPECT_NE(reason.find("1 bytes after the text"), std::string::npos) << reason;

    DeathRecord read;
    death.pop_back();
    ASSERT_TRUE(Decode(death.data(), death.size(), read, reason)) << reason;
    EXPECT_EQ(read.weaponName.value, "Knife");
}

TEST(TextRecordTest, AMapNameThatFillsItsFieldIsCutToKeepItsTerminator)
{
    std::vector<std::uint8_t> record = ByteBuilder().Stamp(3, 129).bytes;
    record.insert(record.end(), 60, 'M');
    ChangeMapRecord read;
    std::string reason;
    ASSERT_TRUE(Decode(record.data(), record.size(), read, reason)) << reason;
    EXPECT_EQ(std::string(read.map.value), std::string(59, 'M'));
    const std::vector<std::uint8_t> written = Encode(read, ChangeMap, 3);
    EXPECT_EQ(written.size(), 66u);
    EXPECT_EQ(written.back(), 0);
}

TEST(TextRecordTest, TheAutosaveHoldsItsFileBehindItsSizeOrNothing)
{
    const std::vector<std::uint8_t> file{1, 2, 3};
    const std::vector<std::uint8_t> record = Encode(AutoSaveRecord::FromFile(file), AutoSave);
    EXPECT_EQ(Hex(record), Hex(ByteBuilder().U8(179).U32(3).U8(1).U8(2).U8(3).bytes));
    AutoSaveRecord read;
    std::string reason;
    ASSERT_TRUE(Decode(record.data(), record.size(), read, reason)) << reason;
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(read.File(out));
    EXPECT_EQ(out, file);

    // No file: the identifier alone, which still reads (the download ends without a file).
    const std::vector<std::uint8_t> none = Encode(AutoSaveRecord::FromFile({}), AutoSave);
    EXPECT_EQ(none, std::vector<std::uint8_t>{179});
    ASSERT_TRUE(Decode(none.data(), none.size(), read, reason)) << reason;
    EXPECT_FALSE(read.File(out));

    // A size that disagrees with the bytes that follow gives no file.
    for (std::uint32_t size : {2u, 4u, 0xFFFFFFFFu}) {
        const std::vector<std::uint8_t> wrong = ByteBuilder().U8(179).U32(size).U8(1).U8(2).U8(3).bytes;
        ASSERT_TRUE(Decode(wrong.data(), wrong.size(), read, reason));
        EXPECT_FALSE(read.File(out)) << size;
    }
}

} // namespace textrecordtest
