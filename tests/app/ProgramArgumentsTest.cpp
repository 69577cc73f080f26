/*
 * Tests how one command-line string becomes a ProgramArguments. The string is cut into
 * blank-separated tokens, and switches match only by their exact lower-case name. A switch that
 * takes a value always uses the next token, even when that token is another switch. Each case
 * parses into a freshly built object through Parse and checks only the fields it cares about, so
 * every other field keeps the defaults pinned by the first test. Refused values for -s and
 * -waitrate fall back to a fixed value and add one line to problems. JoinProgramArguments rebuilds
 * such a line from shell argv, and the last test feeds its output back through the parser.
 */
#include "app/program/ProgramArguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Starts from a default-constructed ProgramArguments, so a switch missing from commandLine leaves
// its field at the value DefaultsBeforeAnySwitch checks.
ProgramArguments Parse(const std::string& commandLine)
{
    ProgramArguments arguments;
    ParseProgramArguments(commandLine.c_str(), arguments);
    return arguments;
}

// One table row: name labels failures through SCOPED_TRACE, and check holds a different lambda per
// row, run on the parsed result.
struct Case {
    const char* name;
    std::string commandLine;
    std::function<void(const ProgramArguments&)> check;
};

} // namespace

// Blank lines, whitespace-only lines and words without a leading dash all leave every field at its
// default; the third line shows non-switch words are skipped.
TEST(ProgramArgumentsTest, DefaultsBeforeAnySwitch)
{
    for (const char* line : {"", "   ", "unknown words only"}) {
        SCOPED_TRACE(line);
        ProgramArguments a = Parse(line);
        EXPECT_EQ(a.width, 800);
        EXPECT_EQ(a.height, 600);
        // The screen sizes stay -1 until -w, or -h for the height, is given; -h alone still leaves
        // screenWidth at -1.
        EXPECT_EQ(a.screenWidth, -1);
        EXPECT_EQ(a.screenHeight, -1);
        EXPECT_FALSE(a.windowed);
        EXPECT_FALSE(a.quitOnLeave);
        // Stays -1 without -s; with -s it becomes 32 or the accepted limit.
        EXPECT_EQ(a.serverPlayerLimit, -1);
        EXPECT_STREQ(a.settings.messageOfTheDay, "No message of the day");
        EXPECT_STREQ(a.settings.serverName, "Unnamed");
        EXPECT_STREQ(a.serverName, "");
        EXPECT_EQ(a.settings.gameType, 2);
        EXPECT_EQ(a.settings.respawnTime, 3000);
        EXPECT_EQ(a.settings.looseItemTime, 30000);
        EXPECT_EQ(a.settings.mineSpawnRadius, -1);
        EXPECT_EQ(a.settings.lives, 255);
        EXPECT_EQ(a.settings.intermission, 5);
        EXPECT_EQ(a.settings.rounds, 1);
        // Empty, not false: neither listing switch was given, which the last-one-wins case tells
        // apart from an explicit refusal.
        EXPECT_FALSE(a.listedOnMasterServer.has_value());
    }
    // A null command line returns without touching the object, so the 800 default survives.
    ProgramArguments untouched;
    ParseProgramArguments(nullptr, untouched);
    EXPECT_EQ(untouched.width, 800);
}

TEST(ProgramArgumentsTest, Switches)
{
    // 300 characters is longer than the 255 kept for -map and -campaign and longer than the
    // message-of-the-day field, so each cut shows up.
    const std::string longName(300, 'm');
    const Case cases[] = {
        {"-w sets both sizes", "-w 1024",
         [](const ProgramArguments& a) {
             EXPECT_EQ(a.width, 1024);
             // The height is width * 3 / 4 in integer arithmetic, so -w 1023 gives 3069 / 4 = 767,
             // as the next-but-one case checks.
             EXPECT_EQ(a.height, 768);
             EXPECT_EQ(a.screenWidth, 1024);
             EXPECT_EQ(a.screenHeight, 768);
         }},
        {"-h after -w", "-w 1024 -h 700",
         [](const ProgramArguments& a) {
             EXPECT_EQ(a.width, 1024);
             // An -h after -w replaces the 768 that -w derived, and both height fields follow it.
             EXPECT_EQ(a.height, 700);
             EXPECT_EQ(a.screenHeight, 700);
         }},
        {"-h alone keeps the width", "-h 700",
         [](const ProgramArguments& a) {
             // Width and screenWidth keep their defaults when only -h is given.
             EXPECT_EQ(a.width, 800);
             EXPECT_EQ(a.height, 700);
             EXPECT_EQ(a.screenWidth, -1);
         }},
        {"-w truncates three quarters", "-w 1023", [](const ProgramArguments& a) { EXPECT_EQ(a.height, 767); }},
        {"-s last gives 32", "-win -s",
         [](const ProgramArguments& a) {
             // An -s with no token after it gives the limit 32, and starting a server also sets
             // quitOnLeave.
             EXPECT_TRUE(a.startServer);
             EXPECT_EQ(a.serverPlayerLimit, 32);
             EXPECT_TRUE(a.quitOnLeave);
         }},
        {"-s with a limit", "-s 8 -win",
         [](const ProgramArguments& a) {
             // The 8 is used up as the limit, and -win after it is still read as a switch.
             EXPECT_EQ(a.serverPlayerLimit, 8);
             EXPECT_TRUE(a.windowed);
         }},
        {"-c with 16 characters is ignored", "-c 1234567890123456",
         [](const ProgramArguments& a) {
             // The 16-character address is refused, yet quitOnLeave is set anyway, so that flag
             // follows the switch and not its value.
             EXPECT_FALSE(a.connect);
             EXPECT_STREQ(a.connectAddress, "");
             EXPECT_TRUE(a.quitOnLeave);
         }},
        {"-c with 15 characters", "-c 192.168.100.200",
         [](const ProgramArguments& a) {
             EXPECT_TRUE(a.connect);
             EXPECT_STREQ(a.connectAddress, "192.168.100.200");
             EXPECT_TRUE(a.quitOnLeave);
         }},
        {"-c without a value does nothing", "-c", [](const ProgramArguments& a) { EXPECT_FALSE(a.quitOnLeave); }},
        {"no -port keeps the game's ports", "-s 4", [](const ProgramArguments& a) { EXPECT_FALSE(a.port); }},
        {"-port 0 asks for any port", "-s 4 -port 0",
         [](const ProgramArguments& a) { EXPECT_EQ(a.port, std::optional<std::uint16_t>(0)); }},
        {"-port 65535", "-c 127.0.0.1 -port 65535",
         [](const ProgramArguments& a) { EXPECT_EQ(a.port, std::optional<std::uint16_t>(65535)); }},
        {"-port 65536 is ignored", "-port 65536", [](const ProgramArguments& a) { EXPECT_FALSE(a.port); }},
        {"-port negative is ignored", "-port -1", [](const ProgramArguments& a) { EXPECT_FALSE(a.port); }},
        {"-port with letters is ignored", "-port 60001x", [](const ProgramArguments& a) { EXPECT_FALSE(a.port); }},
        {"dropped records are logged only on asking", "-logdrops",
         [](const ProgramArguments& a) { EXPECT_TRUE(a.logDroppedRecords); }},
        {"a player joins with fire unless the harness asks", "-s 4",
         [](const ProgramArguments& a) { EXPECT_FALSE(a.joinAtOnce); }},
        {"the harness's player joins at once", "-s 4 -joinatonce",
         [](const ProgramArguments& a) { EXPECT_TRUE(a.joinAtOnce); }},
        {"-port takes the next switch and ignores it", "-port -win",
         [](const ProgramArguments& a) {
             // -port uses up "-win" as its value and rejects it, so -win is never read as a
             // switch.
             EXPECT_FALSE(a.port);
             EXPECT_FALSE(a.windowed);
         }},
        {"-squad 9", "-squad 9", [](const ProgramArguments& a) { EXPECT_EQ(a.squad, 0); }},
        {"-squad 7", "-squad 7", [](const ProgramArguments& a) { EXPECT_EQ(a.squad, 7); }},
        {"-squad low byte", "-squad 259", [](const ProgramArguments& a) { EXPECT_EQ(a.squad, 3); }},
        {"-squad negative", "-squad -1", [](const ProgramArguments& a) { EXPECT_EQ(a.squad, 0); }},
        {"-squad alone", "-squad 3 -squad", [](const ProgramArguments& a) { EXPECT_EQ(a.squad, 0); }},
        {"-numteams 1", "-numteams 1", [](const ProgramArguments& a) { EXPECT_EQ(a.settings.teamCount, 0); }},
        {"-numteams 4", "-numteams 4", [](const ProgramArguments& a) { EXPECT_EQ(a.settings.teamCount, 4); }},
        {"-numteams 9", "-numteams 9", [](const ProgramArguments& a) { EXPECT_EQ(a.settings.teamCount, 0); }},
        {"-gametype 1 forces one team", "-gametype 1 -numteams 4",
         [](const ProgramArguments& a) {
             // Game type 1 forces one team whatever -numteams gave, before or after it. -numteams
             // gives 0 for both 1 and 9, while 4 is kept.
             EXPECT_EQ(a.settings.gameType, 1);
             EXPECT_EQ(a.settings.teamCount, 1);
         }},
        {"-gametype 1 before or after", "-numteams 4 -gametype 1",
         [](const ProgramArguments& a) { EXPECT_EQ(a.settings.teamCount, 1); }},
        {"-gametype 2 becomes 0", "-gametype 2", [](const ProgramArguments& a) { EXPECT_EQ(a.settings.gameType, 0); }},
        {"-gametype 0", "-gametype 0 -numteams 4",
         [](const ProgramArguments& a) {
             // Game type 0 keeps the -numteams count; -gametype 2 is stored as 0.
             EXPECT_EQ(a.settings.gameType, 0);
             EXPECT_EQ(a.settings.teamCount, 4);
         }},
        {"a hosted mission without a game type is cooperative", "-s 8 -map Maps/Demo/Demo.MIS",
         [](const ProgramArguments& a) {
             // When hosting with no -gametype, a map ending in .MIS (upper case here) makes the
             // game cooperative with one team, and an .mpb map makes it a deathmatch. An explicit
             // -gametype wins over both, and without -s the settings default stays.
             EXPECT_EQ(a.settings.gameType, 1);
             EXPECT_EQ(a.settings.teamCount, 1);
         }},
        {"a hosted bare map without a game type is a deathmatch", "-s 8 -map Maps/Multiplayer/arena.mpb",
         [](const ProgramArguments& a) { EXPECT_EQ(a.settings.gameType, 0); }},
        {"a hosted map keeps the given game type", "-gametype 0 -s 8 -map Maps/Demo/Demo.mis",
         [](const ProgramArguments& a) { EXPECT_EQ(a.settings.gameType, 0); }},
        {"a map without hosting leaves the settings' game type", "-map Maps/Demo/Demo.mis",
         [](const ProgramArguments& a) { EXPECT_EQ(a.settings.gameType, ServerSettings().gameType); }},
        {"-servername in quotes", "-servername \"My Server\"",
         [](const ProgramArguments& a) {
             // The quotes are stripped and the name goes into both fields. An unquoted value loses
             // its first character instead ("MyServer" becomes "yServer").
             EXPECT_STREQ(a.settings.serverName, "My Server");
             EXPECT_STREQ(a.serverName, "My Server");
         }},
        {"-servername without quotes loses its first character", "-servername MyServer",
         [](const ProgramArguments& a) { EXPECT_STREQ(a.settings.serverName, "yServer"); }},
        {"-servername keeps 29 characters", "-servername \"abcdefghijklmnopqrstuvwxyz0123456789\"",
         [](const ProgramArguments& a) {
             // 36 characters are cut to 29 in both copies.
             EXPECT_STREQ(a.settings.serverName, "abcdefghijklmnopqrstuvwxyz012");
             EXPECT_STREQ(a.serverName, "abcdefghijklmnopqrstuvwxyz012");
         }},
        {"-servername of a lone quote", "-servername \"",
         [](const ProgramArguments& a) { EXPECT_STREQ(a.settings.serverName, ""); }},
        {"another letter case is ignored", "-WIN -Win -NOSOUND win",
         [](const ProgramArguments& a) {
             // Upper-case or mixed-case switches and a word with no dash set nothing.
             EXPECT_FALSE(a.windowed);
             EXPECT_FALSE(a.noSound);
         }},
        {"unknown switches are ignored", "-foo -win -bar 3",
         [](const ProgramArguments& a) { EXPECT_TRUE(a.windowed); }},
        {"several blanks", "-win     -nosound", [](const ProgramArguments& a) {
             // A run of blanks separates tokens the same way a single blank does.
             EXPECT_TRUE(a.windowed);
             EXPECT_TRUE(a.noSound);
         }},
        {"a value is the next token, whatever it is", "-name -win",
         [](const ProgramArguments& a) {
             // -name takes "-win" as the player name, so the window switch is not applied.
             EXPECT_STREQ(a.playerName, "-win");
             EXPECT_FALSE(a.windowed);
         }},
        {"quoted blanks stay in the token", "-map \"My Map.mis\" -win",
         [](const ProgramArguments& a) {
             // Blanks inside quotes stay in the token, and for -map the quotes stay in the stored
             // value, unlike -servername.
             EXPECT_STREQ(a.mapName, "\"My Map.mis\"");
             EXPECT_TRUE(a.windowed);
         }},
        {"-map is cut at 255", "-map " + longName,
         [](const ProgramArguments& a) { EXPECT_EQ(std::string(a.mapName), std::string(255, 'm')); }},
        {"-campaign is cut at 255", "-campaign " + longName,
         [](const ProgramArguments& a) { EXPECT_EQ(std::string(a.campaignName), std::string(255, 'm')); }},
        {"-motd is cut at its field", "-motd " + longName,
         [](const ProgramArguments& a) {
             // The message keeps MessageOfTheDaySize - 1 characters, which leaves room for the
             // terminating null.
             EXPECT_EQ(std::string(a.settings.messageOfTheDay), std::string(ServerSettings::MessageOfTheDaySize - 1, 'm'));
         }},
        {"-name is cut at 24", "-name abcdefghijklmnopqrstuvwxyz",
         [](const ProgramArguments& a) {
             // The 26 letters are cut to 24, and nameGiven is set.
             EXPECT_TRUE(a.nameGiven);
             EXPECT_STREQ(a.playerName, "abcdefghijklmnopqrstuvwx");
         }},
        {"-name loses its control bytes", "-name Ev\nFake\tline\x1B[0m",
         [](const ProgramArguments& a) { EXPECT_STREQ(a.playerName, "Ev Fake line [0m"); }},
        {"a switch at the end without its value", "-win -campaign",
         [](const ProgramArguments& a) {
             // A valued switch at the end leaves its field empty and keeps the switches read
             // before it.
             EXPECT_TRUE(a.windowed);
             EXPECT_STREQ(a.campaignName, "");
         }},
        {"only 499 characters are read", std::string(495, 'x') + " -win -nosound",
         [](const ProgramArguments& a) {
             // 495 x's, then a blank at index 495: "-win" takes indices 496 to 499, so a
             // 499-character read (indices 0 to 498) ends at "-wi". Neither switch matches.
             EXPECT_FALSE(a.windowed);
             EXPECT_FALSE(a.noSound);
         }},
        {"the last switch within 499 characters", std::string(494, 'x') + " -win",
         [](const ProgramArguments& a) { EXPECT_TRUE(a.windowed); }},
        {"mode and start switches",
         "-nodinput -win -pathedit -nosound -cheats -skipmenu -options -loadsave",
         [](const ProgramArguments& a) {
             // quitOnLeave is set by the start switches; the next case shows -options alone is
             // enough.
             EXPECT_TRUE(a.noDirectInput);
             EXPECT_TRUE(a.windowed);
             EXPECT_TRUE(a.pathEdit);
             EXPECT_TRUE(a.noSound);
             EXPECT_TRUE(a.cheats);
             EXPECT_TRUE(a.skipMenu);
             EXPECT_TRUE(a.showOptions);
             EXPECT_TRUE(a.loadSave);
             EXPECT_TRUE(a.quitOnLeave);
         }},
        {"each start switch sets quit-on-leave", "-options", [](const ProgramArguments& a) { EXPECT_TRUE(a.quitOnLeave); }},
        {"settings values",
         "-respawnrate 5000 -looseitem 1000 -nominespawnradius 50 -cycletime 15 -cyclescore 100 -rounds 3 "
         "-intermission 10 -maxAI 20 -lives 3 -enemylives 4",
         [](const ProgramArguments& a) {
             // Numeric switches are copied into the matching ServerSettings fields as given.
             EXPECT_EQ(a.settings.respawnTime, 5000);
             EXPECT_EQ(a.settings.looseItemTime, 1000);
             EXPECT_EQ(a.settings.mineSpawnRadius, 50);
             EXPECT_EQ(a.settings.mapCycleTime, 15);
             EXPECT_EQ(a.settings.cycleScore, 100);
             EXPECT_EQ(a.settings.rounds, 3);
             EXPECT_EQ(a.settings.intermission, 10);
             EXPECT_EQ(a.settings.aiLimit, 20);
             EXPECT_EQ(a.settings.lives, 3);
             EXPECT_EQ(a.settings.enemyLives, 4);
         }},
        {"byte values keep their low byte", "-rounds 300 -lives -1",
         [](const ProgramArguments& a) {
             // Byte-sized fields keep the low byte: 300 - 256 = 44, and -1 becomes 255.
             EXPECT_EQ(a.settings.rounds, 44);
             EXPECT_EQ(a.settings.lives, 255);
         }},
        {"settings flags",
         "-indiscriminatemines -no3rd -friendlyfire -friendlyfireareadamage -noenemies -autobalanceteams",
         [](const ProgramArguments& a) {
             // Each flag switch stores 1 in its settings field.
             EXPECT_EQ(a.settings.indiscriminateMines, 1);
             EXPECT_EQ(a.settings.noThirdPerson, 1);
             EXPECT_EQ(a.settings.friendlyFire, 1);
             EXPECT_EQ(a.settings.friendlyFireAreaDamage, 1);
             EXPECT_EQ(a.settings.noEnemies, 1);
             EXPECT_EQ(a.settings.autobalanceTeams, 1);
         }},
        {"master-server listing, last one wins", "-listongamespy -donotlistongamespy",
         [](const ProgramArguments& a) { EXPECT_EQ(a.listedOnMasterServer, std::optional<bool>(false)); }},
        {"listed", "-listongamespy", [](const ProgramArguments& a) { EXPECT_EQ(a.listedOnMasterServer, std::optional<bool>(true)); }},
        {"password and filter", "-password secret -profanityfilter",
         [](const ProgramArguments& a) {
             // The password is stored and passwordGiven is set; -profanityfilter takes no value.
             EXPECT_TRUE(a.passwordGiven);
             EXPECT_EQ(a.password, "secret");
             EXPECT_TRUE(a.profanityFilter);
         }},
    };
    // Each row parses its own line from scratch, and SCOPED_TRACE names the row in any failure.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.check(Parse(row.commandLine));
    }
}

// The token after "-s" is its limit whatever it is, a switch included. A limit of 0 made the
// server turn away the host's own client as full: the server always gets a limit it can play
// with, and the log hears of a refused one.
TEST(ProgramArgumentsTest, ServerPlayerLimit)
{
    struct Row {
        const char* commandLine;
        int limit;
        bool refused;
        const char* playerName;  // what "-name" left, when the line has one
        bool windowed;
    };
    // Limits from 1 to 32 are accepted; 0, 33, negatives, overflowing numbers and words fall back
    // to 32 with one problem line. "8x" and "+8" both give 8. In "-s -name Host", -name is used up
    // as the limit and "Host" is an ignored word, so no name is set. In "-s eight -win", -win is
    // still read. A trailing bare -s sets 32 again with no problem line.
    const Row rows[] = {
        {"-s", 32, false, "", false},
        {"-s 8", 8, false, "", false},
        {"-s 2", 2, false, "", false},
        {"-s 32", 32, false, "", false},
        {"-s -name Host", 32, true, "", false},
        {"-s -win -name Host", 32, true, "Host", false},
        {"-name Host -s -win", 32, true, "Host", false},
        {"-s -5", 32, true, "", false},
        {"-s 0", 32, true, "", false},
        {"-s 1", 1, false, "", false},
        {"-s 33", 32, true, "", false},
        {"-s 4294967298", 32, true, "", false},
        {"-s eight -win", 32, true, "", true},
        {"-s 8x", 8, false, "", false},
        {"-s +8", 8, false, "", false},
        {"-s 4 -s", 32, false, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine);
        const ProgramArguments a = Parse(row.commandLine);
        // Both flags hold on every row, including the refused ones: only the limit falls back.
        EXPECT_TRUE(a.startServer);
        EXPECT_TRUE(a.quitOnLeave);
        EXPECT_EQ(a.serverPlayerLimit, row.limit);
        EXPECT_STREQ(a.playerName, row.playerName);
        // nameGiven is set exactly when a -name value survived the parse.
        EXPECT_EQ(a.nameGiven, row.playerName[0] != '\0');
        EXPECT_EQ(a.windowed, row.windowed);
        // A refusal adds exactly one line, which names the limit and the switch "-s".
        if (row.refused) {
            ASSERT_EQ(a.problems.size(), 1u);
            EXPECT_NE(a.problems[0].find("Player limit"), std::string::npos) << a.problems[0];
            EXPECT_NE(a.problems[0].find("-s"), std::string::npos) << a.problems[0];
        } else {
            EXPECT_TRUE(a.problems.empty());
        }
    }

    // A limit of any length is cut for the log line.
    const ProgramArguments longValue = Parse("-s " + std::string(400, '9'));
    // 400 nines are refused like any out-of-range limit, and the logged copy of the value is kept
    // under 200 characters.
    EXPECT_EQ(longValue.serverPlayerLimit, 32);
    ASSERT_EQ(longValue.problems.size(), 1u);
    EXPECT_LT(longValue.problems[0].size(), 200u);
}

// The harness's fast clock for a client's waits between maps: a rate it can keep, else the real
// clock with a line for the log.
TEST(ProgramArgumentsTest, WaitRate)
{
    struct Row {
        const char* commandLine;
        std::uint32_t rate;
        bool refused;
    };
    // Without -waitrate the rate is 1. Values from 1 to 100 are kept; anything else, trailing
    // letters included ("10x", which -s would accept), gives 1 and one problem line.
    const Row rows[] = {
        {"-c 127.0.0.1", 1, false},
        {"-waitrate 10", 10, false},
        {"-waitrate 1", 1, false},
        {"-waitrate 100", 100, false},
        {"-waitrate 101", 1, true},
        {"-waitrate 0", 1, true},
        {"-waitrate -4", 1, true},
        {"-waitrate 10x", 1, true},
        {"-waitrate 4294967306", 1, true},
        {"-waitrate -straightin", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commandLine);
        const ProgramArguments a = Parse(row.commandLine);
        EXPECT_EQ(a.waitRate, row.rate);
        // straightIn stays false on every row, including the last, where "-straightin" is used up
        // as the rate.
        EXPECT_FALSE(a.straightIn);
        if (row.refused) {
            ASSERT_EQ(a.problems.size(), 1u);
            EXPECT_NE(a.problems[0].find("-waitrate"), std::string::npos) << a.problems[0];
        } else {
            EXPECT_TRUE(a.problems.empty());
        }
    }
}

TEST(ProgramArgumentsTest, OptionalSquadTakesTheNextTokenWhateverItIs)
{
    const ProgramArguments a = Parse("-squad 5 -squad -win");
    // The second -squad takes "-win" as its value and falls back to 0, and the window switch is
    // lost.
    EXPECT_EQ(a.squad, 0);
    EXPECT_FALSE(a.windowed);
    // The first -squad uses up "-name", so "Host" is an ignored word and the later "-squad 5"
    // wins. Squad refusals add no problem line.
    const ProgramArguments b = Parse("-squad -name Host -squad 5 -win");
    EXPECT_STREQ(b.playerName, "");
    EXPECT_EQ(b.squad, 5);
    EXPECT_TRUE(b.windowed);
    EXPECT_TRUE(b.problems.empty());
}

// argv[0] is dropped and the remaining tokens are joined by single blanks. Values with blanks,
// server names and empty values get quotes, a value already in quotes is kept as it is, and plain
// values like 1024 stay bare.
TEST(ProgramArgumentsTest, ShellArgumentsJoinIntoOneLine)
{
    const struct {
        std::vector<const char*> argv;
        const char* joined;
    } cases[] = {
        {{"bexal"}, ""},
        {{"bexal", "-win", "-w", "1024"}, "-win -w 1024"},
        {{"bexal", "-map", "My Map.mis"}, "-map \"My Map.mis\""},
        {{"bexal", "-servername", "Solo", "-win"}, "-servername \"Solo\" -win"},
        {{"bexal", "-servername", "\"Quoted\""}, "-servername \"Quoted\""},
        {{"bexal", "-motd", ""}, "-motd \"\""},
        {{"bexal", "-servername", "\"My Server\""}, "-servername \"My Server\""},
    };
    for (const auto& row : cases)
        EXPECT_EQ(JoinProgramArguments(int(row.argv.size()), row.argv.data()), row.joined);

    // The shell took the quotes away; the server name still arrives whole.
    const char* argv[] = {"bexal", "-servername", "Solo", "-win"};
    // Parsing an unquoted -servername value drops its first character, so only the quotes that the
    // join adds let "Solo" arrive whole.
    ProgramArguments a = Parse(JoinProgramArguments(4, argv));
    EXPECT_STREQ(a.settings.serverName, "Solo");
    EXPECT_TRUE(a.windowed);
}
