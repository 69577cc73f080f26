// The host screen's files and rules without the screen: "host.cfg" written and read back field by
// field, hostile files, the rule steps, the deathmatch map list from "dm.cfg" and the maps' start
// points, the master-server address file and rules, and the settings record the host publishes.
#include "engine/filesystem/PackFile.h"
#include "menus/host/HostConfig.h"
#include "menus/host/HostSettings.h"
#include "menus/host/MapScan.h"
#include "menus/host/MasterListing.h"
#include "multiplayer/ServerSettings.h"
#include "tools/demodata/writers/MapWriter.h"
#include "tools/demodata/writers/ZipWriter.h"
#include "world/map/MapDescription.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ends every line, the last one too, with CRLF, the line ending all the expected file texts here
// use.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// One game type's block of the file as the defaults write it.
std::string DefaultBlock(int type, std::initializer_list<const char*> playlist = {"0"})
{
    // Deathmatch (0) and cooperative (1) defaults differ in a few fields. Among them are the
    // seventh flag, disable enemies, set only for deathmatch, and the team count, 0 (free for all)
    // against 1.
    std::string text = type == 0 ? Lines({"1", "0", "0", "0", "0", "0", "1", "0", "0", "2", "-1", "0", "0", "30", "-1"})
                                 : Lines({"1", "0", "0", "0", "0", "0", "0", "0", "0", "2", "-1", "1", "0", "0", "0"});
    text += Lines(playlist);
    // Trailing lines are both limits, start delay and games per map; deathmatch plays 3 games per
    // map, cooperative 1.
    text += type == 0 ? Lines({"0", "10", "3"}) : Lines({"0", "10", "1"});
    return text;
}

// Moves a field in each section off its default, so the golden test shows where each one is
// written.
HostConfig SampleConfig()
{
    HostConfig config;
    config.serverName = "Dusk Patrol";
    config.message = "Welcome, stay sharp";
    config.gameType = 1;
    config.dedicated = true;
    config.maxPlayers = 12;
    config.rules[0].timeLimit = 25;
    config.rules[0].teamCount = 4;
    config.rules[0].friendlyFire = true;
    config.rules[1].respawnTime = 15;
    config.rules[1].bothLimits = true;
    config.playlists[0] = {{"Maps/Arena/arena.mpb", "The Arena"}};
    config.playlists[1] = {{"Maps/Demo/mission.mis", "Demo Mission"}, {"Maps/Dusk/mission.mis", "Dusk"}};
    config.listed = true;
    config.allowDuplicateNames = true;
    config.items.Add("M16", true);
    config.items.Add("Grenade", false);
    return config;
}

TEST(HostConfigFile, GoldenBytesFieldByField)
{
    // The header holds version 21, server name, message, game type, dedicated flag and max
    // players. After the two rule blocks come the listed and duplicate-names flags, the item
    // count, and a name and allowed-flag pair per item.
    const std::string expected =
        Lines({"21", "Dusk Patrol", "Welcome, stay sharp", "1", "1", "12"}) +
        // Deathmatch: flags, numbers, playlist, both limits, start delay, games per map.
        Lines({"1", "0", "0", "1", "0", "0", "1", "25", "0", "2", "-1", "4", "0", "30", "-1", "1", "Maps/Arena/arena.mpb",
               "The Arena", "0", "10", "3"}) +
        Lines({"1", "0", "0", "0", "0", "0", "0", "0", "0", "15", "-1", "1", "0", "0", "0", "2", "Maps/Demo/mission.mis",
               "Demo Mission", "Maps/Dusk/mission.mis", "Dusk", "1", "10", "1"}) +
        Lines({"1", "1", "2", "M16", "1", "Grenade", "0"});
    EXPECT_EQ(WriteHostConfig(SampleConfig()), expected);

    // Empty texts are written as "None" and read back empty.
    EXPECT_EQ(WriteHostConfig(HostConfig()),
              Lines({"21", "None", "None", "0", "0", "32"}) + DefaultBlock(0) + DefaultBlock(1) + Lines({"0", "0", "0"}));
}

TEST(HostConfigFile, RoundTripsThroughTheFile)
{
    // A folder of its own: the suite runs tests side by side.
    std::string pattern = (fs::temp_directory_path() / "bexal-host-config-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string path = (folder / "host.cfg").string();
    const HostConfig written = SampleConfig();
    ASSERT_TRUE(SaveHostConfig(path.c_str(), written));
    HostConfig read;
    std::vector<std::string> notes;
    ASSERT_TRUE(LoadHostConfig(path.c_str(), read, notes));
    // The streamed message is evaluated only when the expectation fails, so front() is reached
    // only when notes holds something.
    EXPECT_TRUE(notes.empty()) << notes.front();
    EXPECT_EQ(read, written);

    // The defaults, with "None" for both texts, come back as they went.
    ASSERT_TRUE(SaveHostConfig(path.c_str(), HostConfig()));
    // Loading into the config that still holds the sample checks that a load overwrites the
    // sample's values rather than keeping them.
    ASSERT_TRUE(LoadHostConfig(path.c_str(), read, notes));
    EXPECT_EQ(read, HostConfig());
    fs::remove_all(folder);
}

// Texts are cut to their fields: server name 29 characters, message 49, map path 259 (from 305
// here), title 255.
TEST(HostConfigFile, TextsAreCutToTheirFields)
{
    HostConfig config;
    config.serverName = std::string(40, 'N');
    config.message = std::string(70, 'M');
    config.playlists[0] = {{"Maps/" + std::string(300, 'p'), std::string(300, 't')}};
    const std::string text = WriteHostConfig(config);
    EXPECT_NE(text.find("\r\n" + std::string(29, 'N') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n" + std::string(49, 'M') + "\r\n"), std::string::npos);
    HostConfig read;
    std::vector<std::string> notes;
    ASSERT_TRUE(ReadHostConfig(text, read, notes));
    EXPECT_EQ(read.serverName, std::string(29, 'N'));
    EXPECT_EQ(read.message, std::string(49, 'M'));
    ASSERT_EQ(read.playlists[0].size(), 1u);
    EXPECT_EQ(read.playlists[0][0].path.size(), 259u);
    EXPECT_EQ(read.playlists[0][0].title, std::string(255, 't'));
}

// A hostile or damaged file: refused whole (the configuration untouched), or read with the damaged
// value at its default; each finding is noted.
TEST(HostConfigFile, HostileFilesGiveTheFallback)
{
    const std::string good = WriteHostConfig(SampleConfig());
    auto replaceLine = [&](int number, const std::string& with, std::string text = std::string()) {
        if (text.empty())
            text = good;
        std::size_t at = 0;
        for (int i = 1; i < number; ++i)
            at = text.find("\r\n", at) + 2;
        text.replace(at, text.find("\r\n", at) - at, with);
        return text;
    };
    const HostConfig sample = SampleConfig();
    struct Case {
        const char* name;
        std::string text;
        bool read;
        std::function<void(const HostConfig&)> check;
    };
    // A refused read must leave the config equal to a default-constructed one.
    const HostConfig untouched;
    // The first ten cases are refused whole. The rest are read with the damaged value at its
    // default: game type 7 gives 0, one player gives 32, respawn 7 (off the 2, 5, 10 ... 120
    // scale) gives 2, nine teams gives 0 and a cooperative 3 teams gives 1. A map path leaving the
    // data folder is dropped.
    const std::vector<Case> cases = {
        {"older version", replaceLine(1, "20"), false, nullptr},
        {"no version", replaceLine(1, "host"), false, nullptr},
        {"empty file", "", false, nullptr},
        {"ends after the name", Lines({"21", "Dusk"}), false, nullptr},
        {"ends inside the playlist", good.substr(0, good.find("The Arena")), false, nullptr},
        {"huge playlist count", replaceLine(22, "1000000000"), false, nullptr},
        {"negative playlist count", replaceLine(22, "-3"), false, nullptr},
        {"number beyond a long", replaceLine(8, "99999999999999999999999"), false, nullptr},
        {"huge item count", replaceLine(53, "4000000"), false, nullptr},
        {"51 items", replaceLine(53, "51"), false, nullptr},
        {"None names", replaceLine(3, "None"), true, [](const HostConfig& c) { EXPECT_EQ(c.message, ""); }},
        {"game type 7", replaceLine(4, "7"), true, [](const HostConfig& c) { EXPECT_EQ(c.gameType, 0); }},
        {"one player", replaceLine(6, "1"), true, [](const HostConfig& c) { EXPECT_EQ(c.maxPlayers, 32); }},
        {"time limit 5000", replaceLine(14, "5000"), true,
         [&](const HostConfig& c) {
             // 5000 is past the 120 maximum and falls back to 0; the block still reads on, so the
             // team count keeps the sample's 4.
             EXPECT_EQ(c.rules[0].timeLimit, 0);
             EXPECT_EQ(c.rules[0].teamCount, sample.rules[0].teamCount);
         }},
        {"respawn time 7", replaceLine(16, "7"), true, [](const HostConfig& c) { EXPECT_EQ(c.rules[0].respawnTime, 2); }},
        {"nine teams", replaceLine(18, "9"), true, [](const HostConfig& c) { EXPECT_EQ(c.rules[0].teamCount, 0); }},
        {"cooperative with three teams", replaceLine(39, "3"), true,
         [](const HostConfig& c) { EXPECT_EQ(c.rules[1].teamCount, 1); }},
        {"cooperative without enemies", replaceLine(34, "1"), true,
         [](const HostConfig& c) { EXPECT_FALSE(c.rules[1].disableEnemies); }},
        {"map outside the data folder", replaceLine(23, "../../etc/passwd"), true,
         [](const HostConfig& c) { EXPECT_TRUE(c.playlists[0].empty()); }},
        {"absolute map", replaceLine(23, "/etc/passwd"), true,
         [](const HostConfig& c) { EXPECT_TRUE(c.playlists[0].empty()); }},
        {"item listed twice, compared on 29 characters",
         replaceLine(56, std::string(29, 'x') + "two", replaceLine(54, std::string(29, 'x') + "one")), true,
         [](const HostConfig& c) {
             // The two names share their first 29 characters, so only one entry stays, stored
             // under the cut name.
             ASSERT_EQ(c.items.Count(), 1u);
             EXPECT_EQ(c.items.Items()[0].name, std::string(29, 'x'));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HostConfig config;
        std::vector<std::string> notes;
        EXPECT_EQ(ReadHostConfig(test.text, config, notes), test.read);
        if (!test.read)
            EXPECT_EQ(config, untouched);
        if (test.check)
            test.check(config);
        // "None" is the file's mark for an empty text, so only that case adds no note.
        if (std::string(test.name) != "None names")
            EXPECT_FALSE(notes.empty());
    }
}

// A 400-character server name is cut to 29, and the rest of its line is discarded rather than read
// as the message field.
TEST(HostConfigFile, LongLinesAreCutNotSplit)
{
    std::string text = WriteHostConfig(SampleConfig());
    const std::size_t at = text.find("Dusk Patrol");
    text.replace(at, 11, std::string(400, 'L'));
    HostConfig config;
    std::vector<std::string> notes;
    ASSERT_TRUE(ReadHostConfig(text, config, notes));
    EXPECT_EQ(config.serverName, std::string(29, 'L'));
    EXPECT_EQ(config.message, "Welcome, stay sharp");
}

// The table holds up to 50 entries, with names compared and stored on their first 29 characters.
// An empty name is refused, and a name not in the table counts as allowed.
TEST(AllowedItemsTable, FiftyNamesComparedOnTwentyNineCharacters)
{
    AllowedItems items;
    const std::string longName = std::string(29, 'a');
    // Both names share their first 29 characters, so the second Add is a duplicate and IsAllowed
    // follows the first entry's flag.
    EXPECT_TRUE(items.Add(longName + "-first", false));
    EXPECT_FALSE(items.Add(longName + "-second", true));
    EXPECT_FALSE(items.IsAllowed(longName + "-anything"));
    EXPECT_TRUE(items.IsAllowed("Unlisted"));
    EXPECT_FALSE(items.Add("", true));
    // Items 1 to 49 fill the table to 50 along with the first entry.
    for (int i = 1; i < 50; ++i)
        EXPECT_TRUE(items.Add("Item " + std::to_string(i), true));
    EXPECT_FALSE(items.Add("Item 50", true));
    EXPECT_EQ(items.Count(), 50u);

    ServerSettings settings;
    // CopyTo writes the stored names and their allowed flags, as 0 or 1, in table order.
    items.CopyTo(settings);
    EXPECT_EQ(std::string(settings.itemNames[0]), longName);
    EXPECT_EQ(settings.allowedItems[0], 0);
    EXPECT_EQ(std::string(settings.itemNames[49]), "Item 49");
    EXPECT_EQ(settings.allowedItems[49], 1);
}

// Starting from the game type's defaults, each Step moves one notch and wraps at the ends. Respawn
// 2 down gives 120, and teams run 0 (free for all), 2 ... 8, skipping 1. Cooperative teams stay at
// 1.
TEST(HostRuleSteps, StepsAndWraps)
{
    struct Case {
        const char* name;
        HostRules::Rule rule;
        int gameType;
        bool up;
        int steps;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"respawn up", HostRules::RespawnTime, 0, true, 3, {"Respawn Time: 5", "Respawn Time: 10", "Respawn Time: 15"}},
        {"respawn down wraps", HostRules::RespawnTime, 0, false, 2, {"Respawn Time: 120", "Respawn Time: 115"}},
        {"teams up from free for all", HostRules::NumberOfTeams, 0, true, 2, {"Number of Teams: 2", "Number of Teams: 3"}},
        {"teams down wraps", HostRules::NumberOfTeams, 0, false, 1, {"Number of Teams: 8"}},
        {"cooperative teams", HostRules::NumberOfTeams, 1, true, 2, {"Number of Teams: 1", "Number of Teams: 1"}},
        {"time limit down wraps", HostRules::TimeLimit, 0, false, 2, {"Time Limit: 120", "Time Limit: 115"}},
        {"score limit", HostRules::ScoreLimit, 0, true, 1, {"Score Limit: 5"}},
        {"player lives shown plus one", HostRules::PlayerLives, 0, true, 2, {"Player Lives: 1", "Player Lives: 2"}},
        {"player lives down wraps", HostRules::PlayerLives, 0, false, 1, {"Player Lives: 100"}},
        {"enemy lives in cooperative", HostRules::EnemyLives, 1, false, 2, {"Enemy Lives: Unlimited", "Enemy Lives: 100"}},
        {"item deletion", HostRules::ItemDeletionTime, 0, false, 3,
         {"Item Deletion Time: 20", "Item Deletion Time: 10", "Item Deletion Time: Never deleted."}},
        {"start delay wraps", HostRules::GameStartDelay, 0, false, 1, {"Game Start Delay: 55"}},
        {"games per map", HostRules::GamesPerMap, 1, false, 1, {"Games Per Map: 10"}},
        {"both limits", HostRules::BothLimits, 0, true, 2, {"AND", "OR"}},
        {"disable enemies", HostRules::DisableEnemies, 0, true, 1, {"Disable Enemies: No"}},
        {"cooperative keeps its enemies", HostRules::DisableEnemies, 1, true, 1, {"Disable Enemies: No"}},
        {"third person", HostRules::AllowThirdPerson, 0, false, 1, {"Allow 3rd Person: No"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HostRules rules = HostRules::Defaults(test.gameType);
        for (int i = 0; i < test.steps; ++i) {
            rules.Step(test.rule, test.up, test.gameType);
            EXPECT_EQ(rules.Label(test.rule), test.labels[std::size_t(i)]);
        }
    }
    // Respawn time goes round: 2, 5 ... 120, then 2 again.
    HostRules rules;
    // From 2, 24 steps up pass the 24 values 5, 10 ... 120, so the 25th step wraps to 2.
    for (int i = 0; i < 24; ++i)
        rules.Step(HostRules::RespawnTime, true, 0);
    EXPECT_EQ(rules.respawnTime, 120);
    rules.Step(HostRules::RespawnTime, true, 0);
    EXPECT_EQ(rules.respawnTime, 2);
    // Down from 2 teams is free for all.
    rules.teamCount = 2;
    rules.Step(HostRules::NumberOfTeams, false, 0);
    EXPECT_EQ(rules.Label(HostRules::NumberOfTeams), "Number of Teams: FFA");
}

// FillRecord returns the player count: the configured 12 when the second argument is 0, otherwise
// that argument. Respawn seconds become milliseconds (2 to 2000), unlimited lives (-1) become 255,
// and blocked respawn mining gives a radius of 10. Playlist titles are joined with line breaks.
TEST(HostSettingsRecord, FilledFromTheCurrentGameType)
{
    HostConfig config = SampleConfig();
    config.gameType = 0;
    config.rules[0].scoreLimit = 50;
    config.rules[0].bothLimits = true;
    config.rules[0].blockRespawnMining = true;
    config.rules[0].playerLives = -1;
    ServerSettings settings;
    EXPECT_EQ(hostsettings::FillRecord(config, 0, settings), 12);
    EXPECT_EQ(hostsettings::FillRecord(config, 8, settings), 8);
    EXPECT_STREQ(settings.serverName, "Dusk Patrol");
    EXPECT_STREQ(settings.messageOfTheDay, "Welcome, stay sharp");
    EXPECT_EQ(settings.gameType, 0);
    EXPECT_EQ(settings.mapCycleTime, 25);
    EXPECT_EQ(settings.cycleScore, 50);
    EXPECT_EQ(settings.bothLimits, 1);
    EXPECT_EQ(settings.teamCount, 4);
    EXPECT_EQ(settings.friendlyFire, 1);
    EXPECT_EQ(settings.mineSpawnRadius, 10);
    EXPECT_EQ(settings.lives, 255);
    EXPECT_EQ(settings.respawnTime, 2000);
    EXPECT_EQ(settings.looseItemTime, 30000);
    EXPECT_EQ(settings.noEnemies, 1);
    EXPECT_STREQ(settings.mapPlaylist, "The Arena");

    // Cooperative: one team, enemies kept, both limits only with both set.
    config.gameType = 1;
    // Set so the cooperative record can be seen to keep enemies anyway; its respawn of 15 s
    // becomes 15000.
    config.rules[1].disableEnemies = true;
    hostsettings::FillRecord(config, 0, settings);
    EXPECT_EQ(settings.gameType, 1);
    EXPECT_EQ(settings.teamCount, 1);
    EXPECT_EQ(settings.noEnemies, 0);
    EXPECT_EQ(settings.bothLimits, 0);
    EXPECT_EQ(settings.respawnTime, 15000);
    EXPECT_STREQ(settings.mapPlaylist, "Demo Mission\nDusk");
}

// Ten 40-character titles (a digit plus 39 letters) overflow MapPlaylistSize. The text is cut at a
// line break and ended with "...", and with these lengths only the first title fits.
TEST(HostSettingsRecord, LongPlaylistTextIsCutAtALineBreak)
{
    std::vector<PlaylistEntry> playlist;
    for (int i = 0; i < 10; ++i)
        playlist.push_back({"Maps/x.mpb", std::to_string(i) + std::string(39, 'a' + i)});
    const std::string text = hostsettings::PlaylistText(playlist);
    EXPECT_LT(text.size(), ServerSettings::MapPlaylistSize);
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_EQ(text[text.size() - 4], '\n');
    EXPECT_EQ(text, playlist[0].title + "\n...");
}

// Scans use relative Maps paths, so each test works in its own temporary folder made current.
// Archives with the .qa extension are read like a folder of the same name, as the Desert case
// shows.
class HostMapScan : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::current_path();
        // A folder of its own: the suite runs these tests side by side.
        std::string pattern = (fs::temp_directory_path() / "bexal-host-map-scan-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directories(folder / "Maps");
        fs::current_path(folder);
        PackFileSetArchiveExtension(".qa");
    }
    void TearDown() override
    {
        // Archives are closed before the folder holding them is left and deleted.
        PackFileCloseArchives();
        fs::current_path(home);
        fs::remove_all(folder);
    }

    static void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of the statement.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void Write(const std::string& path, const std::string& text)
    {
        Write(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // A small map whose one object type carries the line, with one placed object of it (or of
    // the plain type when placed is false).
    static std::vector<std::uint8_t> Map(const std::string& title, const std::string& line, bool placed = true)
    {
        MapFile map;
        map.title = title;
        map.width = map.height = 16;
        map.SizeBlocks();
        map.groups = {"Props"};
        map.entries.push_back({"plain.q3d", "Plain", {}, 0, 0});
        // Entry 1 is the start object, with the line in the second of its five text fields.
        map.entries.push_back({"start.q3d", "Start", {"", line, "", "", ""}, 0, 0});
        MapFilePlacement placement;
        // library indexes the entries, so the one placement uses the start object or the plain
        // one.
        placement.library = placed ? 1 : 0;
        map.placements = {placement};
        return WriteMapFile(map);
    }

    fs::path home, folder;
};

// A start line is MULTISTART in any letter case, either alone or followed by team1 to team8. A
// suffix, a bare "team", team9, extra words or an unplaced object each disqualify the map.
TEST_F(HostMapScan, StartPointLines)
{
    const struct {
        const char* line;
        bool placed;
        bool qualifies;
    } cases[] = {
        {"MULTISTART", true, true},   {"multistart team3", true, true}, {"MultiStart TEAM8", true, true},
        {"MULTISTART team9", true, false}, {"MULTISTART team", true, false}, {"MULTISTART team1 x", true, false},
        {"MULTISTARTS", true, false}, {"multistart", false, false},     {"", true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        Write("Maps/One/arena.mpb", Map("Arena", test.line, test.placed));
        MapDescription map;
        ASSERT_TRUE(map.Load("Maps/One/arena.mpb")) << map.GetLastError();
        EXPECT_EQ(mapscan::HasMultiplayerStart(map), test.qualifies);
    }
}

// Lines end in CRLF or LF, and blank ones are skipped. A path climbing out with "..", an absolute
// path and the 300-character line are each dropped with one note.
TEST_F(HostMapScan, DmListLines)
{
    std::vector<std::string> notes;
    const std::string text = "arena.mpb\r\n\r\n\nsub/yard.mpb\n../escape.mpb\n/abs.mpb\n" + std::string(300, 'x') +
                             "\nlast.mpb";
    EXPECT_EQ(mapscan::ReadDmList(text, notes), (std::vector<std::string>{"arena.mpb", "sub/yard.mpb", "last.mpb"}));
    EXPECT_EQ(notes.size(), 3u);
}

// A map is offered only if it is listed in its folder's or archive's dm.cfg, loads, and has a
// start point. plain.mpb loads but has no start and is left out without a log line; the missing
// and damaged maps each log once.
TEST_F(HostMapScan, FoldersAndArchivesOfferTheirQualifyingMaps)
{
    Write("Maps/Arena/dm.cfg", std::string("arena.mpb\r\nplain.mpb\r\nmissing.mpb\r\ndamaged.mpb\r\n"));
    Write("Maps/Arena/arena.mpb", Map("The Arena", "MULTISTART team1"));
    Write("Maps/Arena/plain.mpb", Map("Plain Field", ""));
    Write("Maps/Arena/damaged.mpb", std::string("not a map"));
    ZipWriter zip;
    zip.Add("dm.cfg", std::string_view("dunes.mpb\n"), ZipWriter::Method::Stored);
    const std::vector<std::uint8_t> dunes = Map("Dunes", "MULTISTART");
    zip.Add("dunes.mpb", dunes, ZipWriter::Method::Deflated);
    // The archive's maps are offered under Maps/Desert, the archive name without its extension.
    Write("Maps/Desert.qa", zip.Finish());
    // The shared folders are never scanned.
    Write("Maps/SharedObj/dm.cfg", std::string("shared.mpb\n"));
    Write("Maps/SharedObj/shared.mpb", Map("Shared", "MULTISTART"));
    // A folder without dm.cfg offers nothing.
    Write("Maps/Quiet/quiet.mpb", Map("Quiet", "MULTISTART"));

    std::vector<std::string> log;
    const std::vector<PlaylistEntry> maps = mapscan::DeathmatchMaps(log);
    EXPECT_EQ(maps, (std::vector<PlaylistEntry>{{"Maps/Arena/arena.mpb", "The Arena"}, {"Maps/Desert/dunes.mpb", "Dunes"}}));
    EXPECT_EQ(log.size(), 2u); // the missing and the damaged map
}

// Hostile lists: a name of "None", a map that is no map, and more maps than the dialog holds.
TEST_F(HostMapScan, HostileDmListsGiveTheirFallback)
{
    // The 300 copies of one map are each counted, not merged, until MaxMaps is reached. The "None"
    // line is looked up as a map and logged, and the over-limit note is logged once. The truncated
    // Broken map adds no line to the log.
    std::string list = "None\r\n";
    for (int i = 0; i < 300; ++i)
        list += "arena.mpb\r\n";
    Write("Maps/Arena/dm.cfg", list);
    Write("Maps/Arena/arena.mpb", Map("The Arena", "MULTISTART"));
    Write("Maps/Broken/dm.cfg", std::string("broken.mpb\n"));
    std::vector<std::uint8_t> broken = Map("Broken", "MULTISTART");
    broken.resize(broken.size() / 2);
    Write("Maps/Broken/broken.mpb", broken);
    std::vector<std::string> log;
    const std::vector<PlaylistEntry> maps = mapscan::DeathmatchMaps(log);
    EXPECT_EQ(maps.size(), mapscan::MaxMaps);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("Maps/Arena/None"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("More than 256 deathmatch maps"), std::string::npos) << log[1];
}

TEST(MasterListingFile, AddressFileDecoding)
{
    // Each character is stored as its value plus 127, and the text ends with byte 127, which
    // decodes to 0.
    auto encode = [](const std::string& text, bool terminated) {
        std::vector<std::uint8_t> bytes;
        for (char c : text)
            bytes.push_back(std::uint8_t(c + 127));
        if (terminated)
            bytes.push_back(127);
        return bytes;
    };
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* address;
        bool error;
    } cases[] = {
        {"address", encode("10.1.2.3", true), "10.1.2.3", false},
        {"text after the end", [&] { auto b = encode("10.1.2.3", true); b.push_back(200); return b; }(), "10.1.2.3", false},
        {"no terminator", encode("10.1.2.3", false), "127.0.0.1", true},
        {"terminator past 256 bytes", encode(std::string(256, 'a'), true), "127.0.0.1", true},
        {"empty", encode("", true), "127.0.0.1", true},
        {"control character", encode("10.1\n.2", true), "127.0.0.1", true},
        {"no bytes", {}, "127.0.0.1", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string error;
        EXPECT_EQ(masterlisting::DecodeAddress(test.bytes, error), test.address);
        EXPECT_EQ(!error.empty(), test.error);
    }
}

// SettingsRules returns the placeholder rules minus the first, Game, in the same order, so
// values[i] lines up with rules[i + 1]. An empty server name is published as "Unnamed Server" and
// game type 1 as "Coop". The two numeric arguments fill entries 3 and 4, and one team counts as no
// team play.
TEST(MasterListingFile, TwentyNineRulesWithPlaceholdersThenSettings)
{
    const auto rules = masterlisting::PlaceholderRules();
    ASSERT_EQ(rules.size(), masterlisting::RuleCount);
    EXPECT_EQ(rules[0], (platform::net::MasterRule{"Game", true, masterlisting::GameName, 0}));
    EXPECT_EQ(rules[1], (platform::net::MasterRule{"Host Name", true, "Data Not Received Yet", 0}));
    EXPECT_EQ(rules[2], (platform::net::MasterRule{"Game Type", true, "DM", 0}));
    // Numeric rules carry a value instead of text; the respawn rate starts at 2000.
    EXPECT_EQ(rules[10], (platform::net::MasterRule{"Respawn Rate", false, "", 2000}));
    EXPECT_EQ(rules[28], (platform::net::MasterRule{"Map Playlist", true, "Data Not Received Yet", 0}));

    ServerSettings settings;
    settings.gameType = 1;
    settings.teamCount = 1;
    settings.respawnTime = 6000;
    std::snprintf(settings.mapPlaylist, sizeof settings.mapPlaylist, "A\nB");
    const auto values = masterlisting::SettingsRules(settings, "A", 3, 8);
    ASSERT_EQ(values.size(), masterlisting::RuleCount - 1); // "Game" is never rewritten
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].name, rules[i + 1].name);
        EXPECT_EQ(values[i].isText, rules[i + 1].isText);
    }
    EXPECT_EQ(values[0].text, "Unnamed Server");
    EXPECT_EQ(values[1].text, "Coop");
    EXPECT_EQ(values[2].text, "A");
    EXPECT_EQ(values[3].value, 3);
    EXPECT_EQ(values[4].value, 8);
    EXPECT_EQ(values[8].value, 0); // one team is no team play
    EXPECT_EQ(values[9].value, 6000);
    EXPECT_EQ(values[27].text, "A\nB");
}

} // namespace
