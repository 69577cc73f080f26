/*
 * Checks the fixed-size byte record that ServerSettings writes and reads back. Defaults are
 * checked at fixed little-endian offsets and against a full golden record. Non-default values must
 * survive a round trip, and long texts are cut to their record fields. Malformed records are
 * refused with a reason that names the fault, and they leave the target at its defaults. Reset and
 * SetDefaults agree on the default record, but only Reset clears the score block.
 */
#include "multiplayer/ServerSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Assembles four bytes, lowest first; for example B8 0B 00 00 gives 3000. The top byte is widened
// before the shift by 24 because a promoted int would overflow for bytes of 0x80 and up. `at`+3
// must lie inside the record.
std::uint32_t U32At(const std::vector<std::uint8_t>& record, std::size_t at)
{
    return record[at] | record[at + 1] << 8 | record[at + 2] << 16 | std::uint32_t(record[at + 3]) << 24;
}

// Every value here differs from its default (respawn 4500 against 3000, game type 1 against 2,
// lives 3 against 255, and so on). A field that the writer or reader dropped would therefore come
// back as its default and fail.
ServerSettings Changed()
{
    ServerSettings settings;
    std::strcpy(settings.messageOfTheDay, "Welcome");
    std::strcpy(settings.serverName, "Loopback");
    settings.respawnTime = 4500;
    settings.looseItemTime = 0;
    settings.indiscriminateMines = 1;
    settings.mineSpawnRadius = 300;
    settings.noThirdPerson = 1;
    settings.lives = 3;
    settings.enemyLives = 7;
    settings.friendlyFire = 1;
    settings.friendlyFireAreaDamage = 1;
    settings.mapCycleTime = 20;
    settings.cycleScore = 50;
    settings.aiLimit = 4;
    settings.intermission = 9;
    settings.rounds = 2;
    settings.gameType = 1;
    settings.teamCount = 8;
    settings.autobalanceTeams = 1;
    settings.noEnemies = 1;
    settings.permissions[0] = 0;
    settings.permissions[1] = 1;
    return settings;
}

} // namespace

TEST(ServerSettingsRecordTest, DefaultsLieAtTheirOffsetsLittleEndian)
{
    const std::vector<std::uint8_t> record = ServerSettings{}.WriteRecord();
    ASSERT_EQ(record.size(), ServerSettings::RecordSize);
    EXPECT_EQ(U32At(record, 478), 3000u);
    EXPECT_EQ(U32At(record, 482), 30000u);
    // Bytes 489 and 490 hold the no-mine radius of -1 as two little-endian bytes.
    EXPECT_EQ(record[489], 0xFF);
    EXPECT_EQ(record[490], 0xFF);
    EXPECT_EQ(record[492], 255);
    EXPECT_EQ(record[493], 255);
    EXPECT_EQ(record[502], 5);
    EXPECT_EQ(record[503], 1);
    EXPECT_EQ(U32At(record, 504), 2u);
    EXPECT_EQ(record[511], 1);
    EXPECT_EQ(record[512], 1);
    // The message of the day starts at 0 and the server name at 120. Empty texts leave their first
    // byte zero.
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[120], 0);
}

TEST(ServerSettingsRecordTest, EveryNamedFieldSurvivesTheRecord)
{
    const ServerSettings written = Changed();
    const std::vector<std::uint8_t> record = written.WriteRecord();
    ServerSettings read;
    std::string error;
    ASSERT_TRUE(read.ReadRecord(record.data(), record.size(), error)) << error;
    EXPECT_STREQ(read.messageOfTheDay, "Welcome");
    EXPECT_STREQ(read.serverName, "Loopback");
    EXPECT_EQ(read.respawnTime, 4500);
    EXPECT_EQ(read.looseItemTime, 0);
    EXPECT_EQ(read.indiscriminateMines, 1);
    EXPECT_EQ(read.mineSpawnRadius, 300);
    EXPECT_EQ(read.noThirdPerson, 1);
    EXPECT_EQ(read.lives, 3);
    EXPECT_EQ(read.enemyLives, 7);
    EXPECT_EQ(read.friendlyFire, 1);
    EXPECT_EQ(read.friendlyFireAreaDamage, 1);
    EXPECT_EQ(read.mapCycleTime, 20);
    EXPECT_EQ(read.cycleScore, 50);
    EXPECT_EQ(read.aiLimit, 4);
    EXPECT_EQ(read.intermission, 9);
    EXPECT_EQ(read.rounds, 2);
    EXPECT_EQ(read.gameType, 1);
    EXPECT_EQ(read.teamCount, 8);
    EXPECT_EQ(read.autobalanceTeams, 1);
    EXPECT_EQ(read.noEnemies, 1);
    EXPECT_EQ(read.permissions[0], 0);
    EXPECT_EQ(read.permissions[1], 1);
}

TEST(ServerSettingsRecordTest, TextsAreCutToTheirFieldsWithTheirTerminators)
{
    ServerSettings long_;
    // Fills each text up to its last byte. However long the struct's arrays are, the record keeps
    // 49 and 29 characters plus a terminator, since its fields are 50 and 30 bytes.
    std::memset(long_.messageOfTheDay, 'm', sizeof long_.messageOfTheDay - 1);
    std::memset(long_.serverName, 's', sizeof long_.serverName - 1);
    const std::vector<std::uint8_t> record = long_.WriteRecord();
    ServerSettings read;
    std::string error;
    ASSERT_TRUE(read.ReadRecord(record.data(), record.size(), error)) << error;
    EXPECT_EQ(std::string(read.messageOfTheDay), std::string(49, 'm'));
    EXPECT_EQ(std::string(read.serverName), std::string(29, 's'));
}

TEST(ServerSettingsRecordTest, ABadRecordIsRefusedWithItsReasonAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* reason;
    };
    // The reasons show that the length must be exactly RecordSize, 2064 bytes, and that the error
    // names the length received. Game type at 504 is read as a signed 32-bit value, so four 0xFF
    // bytes give -1. Team count at 508 refuses 9 and accepts the 8 that Changed writes.
    const Case cases[] = {
        {"one byte short", [](auto& r) { r.pop_back(); }, "2063 bytes"},
        {"one byte over", [](auto& r) { r.push_back(0); }, "2065 bytes"},
        {"empty", [](auto& r) { r.clear(); }, "0 bytes"},
        {"message of the day unterminated", [](auto& r) { std::memset(r.data(), 'x', 50); }, "unterminated"},
        {"server name unterminated", [](auto& r) { std::memset(r.data() + 120, 'x', 30); }, "unterminated"},
        {"game type 3", [](auto& r) { r[504] = 3; }, "game type 3"},
        {"game type negative", [](auto& r) { r[504] = r[505] = r[506] = r[507] = 0xFF; }, "game type -1"},
        {"nine teams", [](auto& r) { r[508] = 9; }, "9 teams"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Starting from Changed rather than the defaults means any field copied before the refusal
        // would make the checks below fail.
        std::vector<std::uint8_t> record = Changed().WriteRecord();
        row.spoil(record);
        ServerSettings kept;
        std::string error;
        EXPECT_FALSE(kept.ReadRecord(record.data(), record.size(), error));
        EXPECT_NE(error.find(row.reason), std::string::npos) << error;
        EXPECT_EQ(kept.respawnTime, 3000);
        EXPECT_EQ(kept.gameType, 2);
        EXPECT_STREQ(kept.serverName, "");
    }
    ServerSettings kept;
    std::string error;
    // A null pointer is refused even when it is given the right size.
    EXPECT_FALSE(kept.ReadRecord(nullptr, ServerSettings::RecordSize, error));
}

// The default record byte for byte: every field of the record at its offset.
TEST(ServerSettingsRecordTest, TheDefaultRecordIsAllZeroButItsDefaults)
{
    std::vector<std::uint8_t> golden(ServerSettings::RecordSize, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            golden[at + i] = std::uint8_t(value >> (8 * i));
    };
    put32(478, 3000);   // respawn delay
    put32(482, 30000);  // loose item deletion delay
    // Byte 488 is not checked by the first test, so only this golden record pins it.
    golden[488] = 1;    // realistic damage
    golden[489] = golden[490] = 0xFF; // no-mine radius -1
    golden[492] = 255;  // lives
    golden[493] = 255;  // enemy lives
    golden[502] = 5;    // intermission
    golden[503] = 1;    // games per map
    put32(504, 2);      // game type undefined
    golden[511] = 1;    // names over heads
    golden[512] = 1;    // enemy direction arrows
    // The 50 allowed-item flags fill 513 to 562. The 50 item names of 30 bytes follow from 563,
    // ending at 2062, and 2063 is the last byte.
    for (std::size_t i = 513; i < 563; ++i)
        golden[i] = 1;  // every item allowed
    EXPECT_EQ(ServerSettings().WriteRecord(), golden);

    ServerSettings reset;
    // Reset must give the same defaults as construction, byte for byte.
    reset.Reset();
    EXPECT_EQ(reset.WriteRecord(), golden);
}

TEST(ServerSettingsRecordTest, ResetClearsTheScoreBlockAndSetDefaultsKeepsIt)
{
    ServerSettings settings;
    std::strcpy(settings.serverName, "Kept?");
    std::strcpy(settings.itemNames[3], "M16");
    settings.allowedItems[3] = 0;
    settings.gameType = ServerSettings::Deathmatch;
    settings.lives = 3;
    settings.scores.scores[31] = 12;
    settings.scores.teamScores[7] = -4;
    // SetDefaults restores every setting, allowed item and item name but leaves the scores as set.
    // Reset, below, zeroes them.
    settings.SetDefaults();
    EXPECT_STREQ(settings.serverName, "");
    EXPECT_EQ(settings.gameType, 2);
    EXPECT_EQ(settings.lives, 255);
    EXPECT_EQ(settings.enemyLives, 255);
    EXPECT_EQ(settings.respawnTime, 3000);
    EXPECT_EQ(settings.looseItemTime, 30000);
    EXPECT_EQ(settings.permissions[0], 1);
    EXPECT_EQ(settings.permissions[1], 1);
    for (std::size_t i = 0; i < ServerSettings::ItemCount; ++i) {
        EXPECT_EQ(settings.allowedItems[i], 1);
        // Compares the whole name field, so a stray byte past the terminator also fails.
        EXPECT_EQ(std::string(settings.itemNames[i], ServerSettings::ItemNameSize),
                  std::string(ServerSettings::ItemNameSize, '\0'));
    }
    EXPECT_EQ(settings.scores.scores[31], 12);
    EXPECT_EQ(settings.scores.teamScores[7], -4);
    settings.Reset();
    EXPECT_EQ(settings.scores.scores[31], 0);
    EXPECT_EQ(settings.scores.teamScores[7], 0);
}

TEST(ServerSettingsRecordTest, EveryFieldOfTheRecordSurvivesIt)
{
    ServerSettings written = Changed();
    std::strcpy(written.mapPath, "Maps/Demo/Demo.mis");
    std::strcpy(written.mapPlaylist, "Demo\nValley");
    written.scores.scores[0] = 7;
    written.scores.deaths[5] = 2;
    written.scores.kills[31] = -1;
    written.scores.teamScores[0] = 300;
    written.difficulty = 2;
    written.damageRealism = 0;
    written.bothLimits = 1;
    written.allowedItems[49] = 0;
    std::strcpy(written.itemNames[0], "Knife");
    std::memset(written.itemNames[49], 'x', ServerSettings::ItemNameSize - 1);
    written.passwordSet = 1;
    const std::vector<std::uint8_t> record = written.WriteRecord();
    ASSERT_EQ(record.size(), ServerSettings::RecordSize);
    // The score block starts at 270 with two bytes per entry. deaths[5] lies at 270+64+10, and
    // team scores start 192 bytes in, after scores, deaths and kills of 64 bytes each. So
    // teamScores[0] = 300 puts its low byte, 44, at 462.
    EXPECT_EQ(record[270], 7);         // the score block's first score
    EXPECT_EQ(record[270 + 64 + 10], 2);
    EXPECT_EQ(record[270 + 192], 300 & 0xFF);
    EXPECT_EQ(record[487], 2);
    EXPECT_EQ(record[501], 1);
    EXPECT_EQ(record[562], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[563])), "Knife");
    EXPECT_EQ(record[2063], 1);

    ServerSettings read;
    std::string error;
    ASSERT_TRUE(read.ReadRecord(record.data(), record.size(), error)) << error;
    // Writing the read settings again must reproduce every byte, including fields this test does
    // not name.
    EXPECT_EQ(read.WriteRecord(), record);
    EXPECT_STREQ(read.mapPath, "Maps/Demo/Demo.mis");
    EXPECT_STREQ(read.mapPlaylist, "Demo\nValley");
    EXPECT_EQ(read.scores.kills[31], -1);
    // The 30-byte item field keeps 29 characters and its terminator.
    EXPECT_EQ(std::string(read.itemNames[49]), std::string(29, 'x'));
}

TEST(ServerSettingsRecordTest, ABadFieldOfTheLaterTablesIsRefused)
{
    struct Case {
        const char* name;
        std::size_t at;
        std::size_t width;
        const char* reason;
    };
    // The error gives the field's width and offset. The last item name lies at 563+49*30 = 2033.
    // The difficulty byte at 487 filled with 'x' reads as 120, which is the value the error names.
    const Case cases[] = {
        {"map path unterminated", 50, 70, "unterminated text of 70 bytes at offset 50"},
        {"playlist unterminated", 150, 120, "unterminated text of 120 bytes at offset 150"},
        {"last item name unterminated", 563 + 49 * 30, 30, "unterminated text of 30 bytes at offset 2033"},
        {"difficulty 3", 487, 1, "difficulty 120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> record = ServerSettings().WriteRecord();
        // Fills the whole field, leaving it no terminator.
        std::memset(record.data() + c.at, 'x', c.width);
        ServerSettings kept;
        std::string error;
        EXPECT_FALSE(kept.ReadRecord(record.data(), record.size(), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // A refused record must leave every field at its default, not just the ones checked above.
        EXPECT_EQ(kept.WriteRecord(), ServerSettings().WriteRecord());
    }
}
