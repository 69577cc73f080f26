/*
 * Checks the line splitter ForEachTextLine, the file reader ReadDataText and ConfigLineValues,
 * mostly as tables of named cases that compare a whole expected result at once. The helper Lines
 * collects every line the splitter hands its visitor into a vector. Its visitor returns false once
 * a chosen count is reached, which lets one test check that the walk stops early. The file-reading
 * test uses the pack-file fixture, which writes a file first so there is something real to open.
 */
#include "engine/filesystem/TextLines.h"
#include "tests/engine/filesystem/PackFileFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The default stopAfter of -1 never equals a line count of one or more, so the visitor keeps
// returning true and every line is collected.
std::vector<std::string> Lines(std::string_view text, std::size_t maxLength, int stopAfter = -1)
{
    std::vector<std::string> lines;
    ForEachTextLine(text, maxLength, [&](std::string_view line) {
        lines.emplace_back(line);
        // Returning false ends the walk; with stopAfter 2 on "a\nb\nc\n" the size reaches 2 after
        // "b", so "c" is never visited.
        return int(lines.size()) != stopAfter;
    });
    return lines;
}

} // namespace

TEST(TextLines, WalksEveryLineOfEveryEndingAlike)
{
    using L = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t maxLength;
        L lines;
    } cases[] = {
        {"empty text has no lines", "", 80, {}},
        {"one newline is one empty line", "\n", 80, {""}},
        {"last line without its newline counts", "a\nb", 80, {"a", "b"}},
        {"CRLF and LF read alike", "a\r\nb\nc\r\n", 80, {"a", "b", "c"}},
        {"blank lines stay", "a\n\n\r\nb", 80, {"a", "", "", "b"}},
        {"a lone CR inside a line stays", "a\rb\n", 80, {"a\rb"}},
        {"long line is cut, its rest dropped", "abcdef\ngh\n", 3, {"abc", "gh"}},
        {"cut after the CR is taken off", "abc\r\n", 3, {"abc"}},
        {"zero length keeps the count of lines", "ab\ncd", 0, {"", ""}},
        {"bytes past a NUL are text", std::string_view("a\0b\n", 4), 80, {std::string("a\0b", 3)}},
    };
    // Each case's name is streamed into the failure message, so a failing row of the table
    // identifies itself.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text, c.maxLength), c.lines) << c.name;
}

TEST(TextLines, VisitorStopsTheWalk)
{
    EXPECT_EQ(Lines("a\nb\nc\n", 80, 2), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PackFileTest, ReadDataTextAppendsTheWholeFileAndRefusesWhatDoesNotOpen)
{
    WriteText("Data/table.txt", "one\r\ntwo");
    // The string starts non-empty so the check shows the file's bytes are appended after "kept:",
    // CRLF included, rather than replacing the text.
    std::string text = "kept:";
    ASSERT_TRUE(ReadDataText("Data/table.txt", text));
    EXPECT_EQ(text, "kept:one\r\ntwo");

    // Both refusals must leave the string exactly as the successful read left it, which the check
    // below confirms; a null path is refused like a missing file.
    EXPECT_FALSE(ReadDataText("Data/missing.txt", text));
    EXPECT_FALSE(ReadDataText(nullptr, text));
    EXPECT_EQ(text, "kept:one\r\ntwo");
}

TEST(TextLines, ConfigurationValuesSkipCommentAndBlankLines)
{
    using L = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string_view text;
        std::size_t count, maxLength;
        L values;
    } cases[] = {
        {"comment and blank lines skipped", "// head\n\n\r\na\n", 2, 80, {"a", ""}},
        {"a trailing comment dropped", "wav/x.wav // the sound\r\nb", 2, 80, {"wav/x.wav", "b"}},
        {"trailing blanks, tabs and commas dropped", "12, \t,\n", 1, 80, {"12"}},
        {"a comma inside stays", "1, two\n", 1, 80, {"1, two"}},
        {"leading blanks stay", "  a\n", 1, 80, {"  a"}},
        {"a comment after blanks leaves an empty value", "  // note\nb\n", 2, 80, {"", "b"}},
        {"cut to the length", "abcdef\n", 1, 3, {"abc"}},
        {"only the count is read", "a\nb\nc\n", 2, 80, {"a", "b"}},
    };
    // count is the number of values returned even when the text runs out: the first case has only
    // one value line, so its second value is empty.
    for (const Case& c : cases)
        EXPECT_EQ(ConfigLineValues(c.text, c.count, c.maxLength), c.values) << c.name;
}
