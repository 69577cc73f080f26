/*
 * Tests the text tables behind animations. The names list is read by ParseAnimationNames and
 * ReadAnimationNames. The options list, holding a file name, a loop count and an optional speed,
 * is read by ParseAnimationOptions and ReadAnimationOptions and searched by FindAnimationOption
 * and ListedLoopCount. VariationFileName and AppendVariationSuffix build names such as Idle01.gr2
 * from a base and a variation number. Table-driven cases spell out how each reader treats
 * comments, blank lines, bad fields and over-long text, and the file tests remove their temporary
 * files before checking.
 */
#include "characters/body/AnimationTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/ErrorText.h"

namespace {

using Names = std::vector<std::string>;

struct NamesCase {
    const char* label;
    std::string text;
    std::size_t maxCount;
    Names names;
};

} // namespace

TEST(AnimationTablesTest, AnimationNamesTable)
{
    const std::string longName(300, 'x');
    // Rules the cases show: the text before the first comma is the name, lines starting with a
    // slash and blank lines are skipped, and an empty name stops the list. Spaces are kept,
    // entries past maxCount are dropped, and a name is cut to 255 characters.
    const NamesCase cases[] = {
        {"one name a line, comment after the comma", "Idle,stand still\nWalk\nRun, fast\n", 16,
         {"Idle", "Walk", "Run"}},
        {"CRLF and no final newline", "Idle\r\nWalk\r\nRun", 16, {"Idle", "Walk", "Run"}},
        {"comment and blank lines skipped", "// names\n\nIdle\n\r\n/Walk\nRun\n", 16, {"Idle", "Run"}},
        {"an empty name ends the list", "Idle\n,nothing\nWalk\n", 16, {"Idle"}},
        {"blanks are part of the name", " Crouch Walk ,x\n", 16, {" Crouch Walk "}},
        {"empty file", "", 16, {}},
        {"surplus names dropped", "A\nB\nC\nD\n", 2, {"A", "B"}},
        {"long name cut to the slot", longName + ",x\nNext\n", 16, {std::string(255, 'x'), "Next"}},
    };
    for (const NamesCase& c : cases)
        EXPECT_EQ(ParseAnimationNames(c.text, c.maxCount, "animinfo.txt"), c.names) << c.label;
}

TEST(AnimationTablesTest, AnimationNamesFromAFileAndTheMissingFileError)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bexal-animinfo-XXXXXX").string();
    // mkstemp gives a unique file name. The descriptor is closed and the file rewritten in binary,
    // so the CRLF endings reach the reader unchanged.
    const int descriptor = mkstemp(pattern.data());
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    {
        std::ofstream out(pattern, std::ios::binary);
        out << "Stand,0\r\nKneel,1\r\n";
    }
    EXPECT_EQ(ReadAnimationNames(pattern.c_str(), 64), (Names{"Stand", "Kneel"}));
    std::filesystem::remove(pattern);
    // Once the file is removed, the reader reports the failure through the error channel that
    // ErrorText captures.
    EXPECT_EQ(ErrorText([&] { ReadAnimationNames(pattern.c_str(), 64); }), "Can't load " + pattern);
}

TEST(AnimationTablesTest, AnimationOptionsTable)
{
    // Ten lines give five options. Blank and all-space lines are skipped, words after the speed
    // are ignored, and lines with no count or a non-numeric, negative or overflowing count are
    // dropped. A bad speed keeps the line, with hasSpeed false and speed 1.
    const std::vector<AnimationOption> options = ParseAnimationOptions(
        "Idle01.gr2 1\n"
        "Walk02.gr2\t3 1.5\r\n"
        "\n"
        "   \n"
        "Run01.gr2 0 0.75 trailing words\n"
        "NoCount01.gr2\n"
        "BadCount01.gr2 x\n"
        "Negative01.gr2 -2\n"
        "BadSpeed01.gr2 2 fast\n"
        "Huge01.gr2 99999999999999\n" +
            std::string("Long") + std::string(200, 'n') + "01.gr2 4\n",
        "animoptions.txt");
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[0].fileName, "Idle01.gr2");
    EXPECT_EQ(options[0].loopCount, 1);
    EXPECT_FALSE(options[0].hasSpeed);
    EXPECT_EQ(options[1].fileName, "Walk02.gr2");
    EXPECT_EQ(options[1].loopCount, 3);
    EXPECT_TRUE(options[1].hasSpeed);
    EXPECT_FLOAT_EQ(options[1].speed, 1.5f);
    EXPECT_EQ(options[2].loopCount, 0);
    EXPECT_FLOAT_EQ(options[2].speed, 0.75f);
    EXPECT_EQ(options[3].fileName, "BadSpeed01.gr2");
    EXPECT_FALSE(options[3].hasSpeed);
    EXPECT_EQ(options[3].speed, 1.0f);
    EXPECT_EQ(options[4].fileName.size(), 4u + 200 + 6);  // lines are kept whole, beyond 80 characters
}

TEST(AnimationTablesTest, OptionsAreFoundIgnoringCaseAndAZeroLoopCountIsNoListedCount)
{
    const std::vector<AnimationOption> options =
        ParseAnimationOptions("idle01.GR2 1\nWalk01.gr2 0\nWalk02.gr2 2\nIDLE01.gr2 5\n", "animoptions.txt");
    ASSERT_NE(FindAnimationOption(options, "IDLE01.gr2"), nullptr);
    EXPECT_EQ(FindAnimationOption(options, "Idle01.gr2")->loopCount, 1);  // the first line wins
    EXPECT_EQ(FindAnimationOption(options, "Idle02.gr2"), nullptr);
    EXPECT_EQ(ListedLoopCount(options, VariationFileName("Idle", 1)), 1);
    // A listed count of 0 reads as -1, the same as a file that is not listed.
    EXPECT_EQ(ListedLoopCount(options, VariationFileName("Walk", 1)), -1);
    EXPECT_EQ(ListedLoopCount(options, VariationFileName("Walk", 2)), 2);
    EXPECT_EQ(ListedLoopCount(options, "Run01.gr2"), -1);
    EXPECT_EQ(VariationFileName("Reload", 12), "Reload12.gr2");
}

TEST(AnimationTablesTest, VariationNumbersHaveTwoDigitsAtLeast)
{
    const struct {
        int variation;
        const char* name;
    } cases[] = {{1, "Idle01.gr2"}, {9, "Idle09.gr2"}, {0, "Idle00.gr2"}, {10, "Idle10.gr2"},
                 {123, "Idle123.gr2"}, {-3, "Idle-3.gr2"}, {-12, "Idle-12.gr2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(VariationFileName("Idle", c.variation), c.name) << c.variation;
        std::string appended = "Idle";
        AppendVariationSuffix(appended, c.variation);
        EXPECT_EQ(appended, c.name) << c.variation;
    }
}

TEST(AnimationTablesTest, FolderOptionsComeBeforeTheSharedOnesAndAMissingFileAddsNothing)
{
    const auto folder = std::filesystem::temp_directory_path() / ("bexal-animoptions-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string own = (folder / "own.txt").string();
    const std::string shared = (folder / "shared.txt").string();
    std::ofstream(own) << "Idle01.gr2 2\n";
    std::ofstream(shared) << "Idle01.gr2 7\nWalk01.gr2 3\n";
    std::vector<AnimationOption> options;
    // Options are appended in read order and lookups take the first match, so reading the folder's
    // own file first lets its Idle01 count of 2 win over the shared 7. The missing file adds
    // nothing and does not stop the later read.
    ReadAnimationOptions(own.c_str(), options);
    ReadAnimationOptions((folder / "missing.txt").string().c_str(), options);
    ReadAnimationOptions(shared.c_str(), options);
    std::filesystem::remove_all(folder);
    // Three entries: Idle01 from each file plus Walk01. Duplicates are kept, not merged.
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(ListedLoopCount(options, "idle01.gr2"), 2);
    EXPECT_EQ(ListedLoopCount(options, "walk01.gr2"), 3);
}
