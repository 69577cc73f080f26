/*
 * Checks SoldierRecord on its own: the defaults after Clear, the fixed 1624-byte saved form
 * written by Write and read back by Read, how Read handles bad bytes, the effective skill from
 * GetSkill, and the skill info table. SampleRecord fills a record with distinct values so that
 * each field can be found at its offset. IntAt reads a little-endian 32-bit integer from the
 * bytes. Read is expected to cut unterminated texts to their fields and to refuse out-of-range
 * numbers through the error channel that ErrorOf captures, leaving the target unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "campaign/roster/SoldierRecord.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

SoldierRecord SampleRecord()
{
    SoldierRecord record;
    // Clear comes first so the fields left alone hold the defaults, such as the bio that the
    // golden test finds at offset 25.
    record.Clear();
    std::strcpy(record.name, "Jan Novak");
    std::strcpy(record.rank, "Sergeant");
    record.modelIndex = 2;
    std::strcpy(record.iconPath, "GameData/Menus/SoldierIcons/Rifleman.tga");
    record.voiceIndex = 3;
    std::strcpy(record.itemNames[0], "Knife");
    std::strcpy(record.itemNames[1], "Rifle");
    record.ammoFirst[1] = 20;
    record.ammoSecond[1] = 3;
    record.medals[SoldierRecord::Bronze] = 2;
    record.medals[SoldierRecord::WoundMedal] = 1;
    record.health = 87;
    for (int s = 0; s < SoldierRecord::SkillCount; ++s)
        record.skills[s] = 0.1f * float(s + 1);
    record.morale = 6.5f;
    record.fieldFlag = 1;
    record.status = SoldierRecord::Injured;
    return record;
}

std::int32_t IntAt(const std::uint8_t* bytes, std::size_t at)
{
    // Assembles the bytes lowest first. The top byte is widened to uint32 before the 24-bit shift,
    // because shifting a byte of 0x80 or above as int would overflow. The sum is then taken as
    // signed, so four 0xFF bytes read as -1.
    return std::int32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24);
}

} // namespace

TEST(SoldierRecord, ClearedRecordHoldsTheDefaults)
{
    SoldierRecord record;
    record.Clear();
    EXPECT_STREQ(record.bio, "Unknown bio");
    EXPECT_EQ(record.health, 100);
    EXPECT_EQ(record.voiceIndex, 1);
    EXPECT_EQ(record.status, SoldierRecord::Ready);
    EXPECT_FLOAT_EQ(record.morale, 5.0f);
    for (float skill : record.skills)
        EXPECT_FLOAT_EQ(skill, 0.8f);
    for (int slot = 0; slot < SoldierRecord::SlotCount; ++slot) {
        EXPECT_EQ(record.ammoFirst[slot], -1);
        EXPECT_EQ(record.ammoSecond[slot], -1);
    }
}

// The saved form: 1624 bytes, each field at its offset with the natural padding zeroed.
TEST(SoldierRecord, GoldenBytes)
{
    // Layout traced from the offsets: name of 25 bytes at 0, bio of 1000 at 25, pad to 1028, model
    // at 1028, icon path of 100 at 1032, voice at 1132, six item names of 40 bytes from 1136, six
    // first and six second ammunition counts at 1376 and 1400, eleven medal counts at 1424, rank
    // of 100 at 1468, health at 1568, ten skills from 1572, morale at 1612, flag byte at 1616 with
    // three pad bytes, and status at 1620.
    std::uint8_t bytes[SoldierRecord::RecordBytes];
    SampleRecord().Write(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes)), "Jan Novak");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 25)), "Unknown bio");
    // Byte 1025 is the first pad byte after the bio and must be written as zero.
    EXPECT_EQ(bytes[1025], 0);
    EXPECT_EQ(IntAt(bytes, 1028), 2);                                    // model
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1032)), "GameData/Menus/SoldierIcons/Rifleman.tga");
    EXPECT_EQ(IntAt(bytes, 1132), 3);                                    // voice
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1136 + 40)), "Rifle");
    EXPECT_EQ(IntAt(bytes, 1376 + 4), 20);                               // first ammunition of slot 1
    EXPECT_EQ(IntAt(bytes, 1400 + 4), 3);                                // second ammunition of slot 1
    EXPECT_EQ(IntAt(bytes, 1424), 2);                                    // bronze
    EXPECT_EQ(IntAt(bytes, 1424 + 12), 1);                               // wound medal
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 1468)), "Sergeant");
    EXPECT_EQ(IntAt(bytes, 1568), 87);                                   // health
    float skill0;
    std::memcpy(&skill0, bytes + 1572, 4);
    EXPECT_FLOAT_EQ(skill0, 0.1f);
    float morale;
    std::memcpy(&morale, bytes + 1612, 4);
    EXPECT_FLOAT_EQ(morale, 6.5f);
    EXPECT_EQ(bytes[1616], 1);                                           // field flag
    EXPECT_EQ(bytes[1617] | bytes[1618] | bytes[1619], 0);
    EXPECT_EQ(IntAt(bytes, 1620), SoldierRecord::Injured);
}

TEST(SoldierRecord, RoundTripKeepsEveryField)
{
    const SoldierRecord original = SampleRecord();
    std::uint8_t bytes[SoldierRecord::RecordBytes];
    original.Write(bytes);
    SoldierRecord copy;
    copy.Read(bytes);
    std::uint8_t again[SoldierRecord::RecordBytes];
    copy.Write(again);
    // Comparing the rewritten bytes checks every field, padding included, without listing them.
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
    EXPECT_STREQ(copy.name, "Jan Novak");
    EXPECT_EQ(copy.status, SoldierRecord::Injured);
}

// Texts without terminator are cut to their field; out-of-range values are refused and leave the
// record as it was.
TEST(SoldierRecord, BadSavedRecordsAreRefusedOrCut)
{
    std::uint8_t bytes[SoldierRecord::RecordBytes];
    SampleRecord().Write(bytes);
    // The name and rank fill their whole width with no terminator. Read must still end them inside
    // their fields, giving 24 and 99 characters.
    std::memset(bytes, 'A', 25);
    std::memset(bytes + 1468, 'B', 100);
    SoldierRecord record;
    record.Read(bytes);
    EXPECT_EQ(std::strlen(record.name), 24u);
    EXPECT_EQ(std::strlen(record.rank), 99u);

    struct Case {
        std::size_t at;
        std::int32_t value;
        const char* message;
    } cases[] = {
        {1620, 7, "status 7"},
        {1620, -1, "status -1"},
        {1028, 500, "model index 500"},
        {1424 + 4 * 5, 4, "medal 5 awarded 4 times"},
        {1568, 101, "health 101"},
        {1612, 0x7fc00000, "morale is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::uint8_t bad[SoldierRecord::RecordBytes];
        SampleRecord().Write(bad);
        // Writes the value little-endian over one 4-byte field of an otherwise valid record. The
        // morale case stores a float bit pattern that the expected message calls not finite.
        for (int i = 0; i < 4; ++i)
            bad[c.at + std::size_t(i)] = std::uint8_t(std::uint32_t(c.value) >> (8 * i));
        SoldierRecord target = SampleRecord();
        // The target starts as a full sample, so the name check proves that a refused read leaves
        // the record as it was.
        const std::string error = ErrorOf([&] { target.Read(bad); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_STREQ(target.name, "Jan Novak");
    }
}

TEST(SoldierRecord, EffectiveSkills)
{
    // From a base skill of 0.5: each bronze multiplies by 1.02; injury or disablement turns
    // toughness 0.5 into 0.4 but leaves other skills alone; morale 0 and 10 give 0.45 and 0.55,
    // with 5 neutral and withMorale false ignoring morale; each blade-specialist award multiplies
    // hand-to-hand by 1.1; one tactician or commander award gives 0.525; the result is capped at
    // 1.
    struct Case {
        const char* what;
        int skill;
        int status;
        float morale;
        int medal;
        int awards;
        bool withMorale;
        float expected;
    } cases[] = {
        {"plain", 2, SoldierRecord::Ready, 5.0f, -1, 0, true, 0.5f},
        {"three bronze at morale 5", 2, SoldierRecord::Ready, 5.0f, SoldierRecord::Bronze, 3, true,
         0.5f * std::pow(1.02f, 3.0f)},
        {"injured toughness", 7, SoldierRecord::Injured, 5.0f, -1, 0, true, 0.4f},
        {"disabled toughness", 7, SoldierRecord::Disabled, 5.0f, -1, 0, false, 0.4f},
        {"injured small arms unchanged", 2, SoldierRecord::Injured, 5.0f, -1, 0, true, 0.5f},
        {"morale 0", 2, SoldierRecord::Ready, 0.0f, -1, 0, true, 0.45f},
        {"morale 10", 2, SoldierRecord::Ready, 10.0f, -1, 0, true, 0.55f},
        {"morale ignored", 2, SoldierRecord::Ready, 10.0f, -1, 0, false, 0.5f},
        {"blade specialist on hand-to-hand", 0, SoldierRecord::Ready, 5.0f, SoldierRecord::BladeSpecialist, 2, true,
         0.5f * 1.1f * 1.1f},
        {"blade specialist not on sidearms", 1, SoldierRecord::Ready, 5.0f, SoldierRecord::BladeSpecialist, 2, true,
         0.5f},
        {"tactician on explosives", 5, SoldierRecord::Ready, 5.0f, SoldierRecord::Tactician, 1, true, 0.525f},
        {"commander on medicine", 9, SoldierRecord::Ready, 5.0f, SoldierRecord::Commander, 1, true, 0.525f},
        {"clamped to 1", 2, SoldierRecord::Ready, 10.0f, SoldierRecord::Gold, 3, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoldierRecord record;
        record.Clear();
        // The string comparison picks out the clamp case, which starts from 0.95 so that the
        // bonuses push it past 1.
        record.skills[c.skill] = c.what == std::string("clamped to 1") ? 0.95f : 0.5f;
        record.status = c.status;
        record.morale = c.morale;
        if (c.medal >= 0)
            record.medals[c.medal] = c.awards;
        EXPECT_NEAR(SoldierRecord::GetSkill(record, c.skill, c.withMorale), c.expected, 1e-5f);
    }
}

TEST(SoldierRecord, SkillTableTitlesToughnessAfterItself)
{
    // Toughness is titled Small Arms and Small Arms is titled Rifleman. An index outside the
    // table, such as 42, gives an empty name rather than failing.
    EXPECT_STREQ(GetSkillInfo(SoldierRecord::Toughness).name, "Toughness");
    EXPECT_STREQ(GetSkillInfo(SoldierRecord::Toughness).title, "Small Arms");
    EXPECT_STREQ(GetSkillInfo(SoldierRecord::SmallArms).title, "Rifleman");
    EXPECT_STREQ(GetSkillInfo(42).name, "");
}
