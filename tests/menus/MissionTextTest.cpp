// How the briefing, debriefing and art screens lay out the mission's texts and statistics, and
// which keys the save screen's name takes.
#include "menus/flow/DebriefStatistics.h"
#include "menus/flow/TextLines.h"
#include "menus/saves/Save.h"
#include "platform/os/VirtualKeys.h"
#include "tests/menus/FixedWidthText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LineList = std::vector<std::string>;

TEST(MissionTextTest, LinesBreakAtLineBreaksAndBlanksWithinTheWidth)
{
    struct Case {
        const char* text;
        int width;
        LineList lines;
    };
    const Case cases[] = {
        {"", 100, {}},
        {"one line", 100, {"one line"}},
        {"first\nsecond", 100, {"first", "second"}},
        {"first\r\nsecond\r\n", 100, {"first", "second"}},
        {"above\n\nbelow", 100, {"above", "", "below"}},
        {"the quick brown fox", 100, {"the quick", "brown fox"}},
        // A word wider than the area is cut where the width ends (a line stays below it).
        {"abcdefghijklmno", 100, {"abcdefghi", "jklmno"}},
        // A width too narrow for any character still ends, a character a line.
        {"abc", 5, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BreakLines(c.text, c.width, Measure), c.lines);
    }
}

// The debriefing's pen: each word moves it by a blank and the word at scale 0.8 (10-pixel letters
// give 8 pixels each), and a word that would take it past 490 starts the next line.
TEST(MissionTextTest, TheDebriefingsWordsBreakWhereThePenPasses490)
{
    const std::string thirty(30, 'a');
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"one word", "Won", {"Won"}},
        // 2 x 31 x 8 = 496: the blank after the first word counts, although the line would be 488.
        {"two thirty-letter words", thirty + " " + thirty, {thirty, thirty}},
        {"short words stay together", "Hold the bridge", {"Hold the bridge"}},
        {"a break inside a word", "Hold\r\nthe bridge", {"Hold", "the bridge"}},
        {"an empty line", "Won.\n\nWell done", {"Won.", "", "Well done"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakWords(c.text, 490.0f, 0.8f, Measure), c.lines) << c.name;
}

TEST(MissionTextTest, BytesAboveTheFontsRangeAreFoundAndDrawnAsX)
{
    struct Case {
        std::string text;
        int invalidAt;
        std::string drawn;
    };
    const Case cases[] = {
        {"plain", -1, "plain"},
        {"caf\xE9 au lait", 3, "cafX au lait"},
        {"\x93quoted\x94", 0, "XquotedX"},
        {"", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawn);
        EXPECT_EQ(FindInvalidCharacter(c.text), c.invalidAt);
        EXPECT_EQ(ReplaceInvalidCharacters(c.text), c.drawn);
    }
}

TEST(MissionTextTest, TheMissionTimeIsWholeMinutesAndSeconds)
{
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {125.7f, "Time: 2 minutes 5 seconds"},
        {0.0f, "Time: 0 minutes 0 seconds"},
        {59.99f, "Time: 0 minutes 59 seconds"},
        {3600.0f, "Time: 60 minutes 0 seconds"},
        {-3.0f, "Time: 0 minutes 0 seconds"},
    };
    for (const auto& c : cases) {
        DebriefStatistics statistics;
        statistics.missionSeconds = c.seconds;
        EXPECT_EQ(statistics.TimeText(), c.text) << c.seconds;
    }
}

TEST(MissionTextTest, TheHitPercentageIsTruncatedAndZeroWithoutShots)
{
    const struct {
        int hits, shots, percent;
    } cases[] = {{0, 0, 0}, {3, 4, 75}, {1, 3, 33}, {2, 3, 66}, {5, 5, 100}, {4, 0, 0}};
    for (const auto& c : cases) {
        DebriefStatistics::Member member;
        member.hits = c.hits;
        member.shots = c.shots;
        EXPECT_EQ(member.HitPercentage(), c.percent) << c.hits << "/" << c.shots;
    }
}

TEST(MissionTextTest, MemberBlocksStandTwoARow)
{
    const struct {
        int member, x, y;
    } cases[] = {{0, 140, 337}, {1, 400, 337}, {2, 140, 422}, {3, 400, 422}};
    for (const auto& c : cases) {
        int x = 0, y = 0;
        DebriefStatistics::BlockPosition(c.member, &x, &y);
        EXPECT_EQ(x, c.x) << c.member;
        EXPECT_EQ(y, c.y) << c.member;
    }
}

TEST(MissionTextTest, TheSaveNameTakesLettersDigitsBlankAndMinusOnly)
{
    using namespace platform::os;
    const struct {
        int code;
        bool shift;
        char typed;
    } cases[] = {
        {'A', false, 'a'}, {'A', true, 'A'}, {'Z', false, 'z'}, {'0', false, '0'}, {'9', true, '9'},
        {VK_SPACE, false, ' '}, {VK_OEM_MINUS, false, '-'}, {VK_OEM_MINUS, true, '-'},
        {VK_DELETE, false, 0}, {0xBA /* ; */, false, 0}, {VK_SHIFT, true, 0}, {'a', false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Save::TypedCharacter(c.code, c.shift), c.typed) << c.code << (c.shift ? " shifted" : "");
}

} // namespace
