// The chat filter: which parts of a line a list masks, how the list file is read, and that no
// line or list file, however odd, makes it read or write outside the line.
#include "tests/multiplayer/LogLines.h"

#include "engine/core/RandomMT.h"
#include "multiplayer/ProfanityFilter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kSymbols = "!@#$%^&*";

bool IsSymbol(char c)
{
    return c != 0 && std::strchr(kSymbols, c) != nullptr;
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The line after filtering, with every masked letter shown as '_' so that a case reads plainly.
std::string Masked(const ProfanityFilter& filter, const std::string& line)
{
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    filter.Filter(buffer.data());
    std::string shown(buffer.data());
    EXPECT_EQ(shown.size(), line.size());
    for (std::size_t i = 0; i < shown.size() && i < line.size(); ++i)
        if (shown[i] != line[i]) {
            EXPECT_TRUE(IsAsciiLetter(static_cast<unsigned char>(line[i])) && IsSymbol(shown[i]))
                << "'" << line[i] << "' became '" << shown[i] << "'";
            shown[i] = '_';
        }
    return shown;
}

// The list as a file would hold it.
const char* const kList = " darn \n"
                          "HECK\r\n"
                          " blast it \n"
                          "caf\xE9s\n"
                          "\n"
                          "   \n"
                          "zonk!\n";

TEST(ProfanityFilterTest, MasksTheListedWordsAndPhrases)
{
    const ProfanityFilter filter(kList);
    struct Case {
        const char* what;
        const char* line;
        const char* shown;
    };
    const Case cases[] = {
        {"a whole word", "oh darn it", "oh ____ it"},
        {"a whole word at the start", "darn it", "____ it"},
        {"a whole word at the end", "oh darn", "oh ____"},
        {"the whole line", "darn", "____"},
        {"a word inside another word stays", "darnation undarned", "darnation undarned"},
        {"punctuation is a boundary and stays", "(darn), darn!", "(____), ____!"},
        {"any case", "DaRn Heck", "____ ____"},
        {"an entry without blanks inside words", "heckle checked", "____le c____ed"},
        // The blank that closed a match is spent: the next word has none before it.
        {"two words in a row", "darn darn darn", "____ darn ____"},
        {"words apart", "darn, darn", "____, ____"},
        {"a phrase", "oh blast it all", "oh _____ __ all"},
        {"a phrase needs its blank", "blastit", "blastit"},
        {"the phrase at the start", "blast it", "_____ __"},
        {"digits of a match stay", "zonk! zonk1", "____! zonk1"},
        {"high-bit bytes match as they stand", "no caf\xE9s here", "no ___\xE9_ here"},
        {"high-bit bytes are no letters", "caf\xC9s", "caf\xC9s"},
        {"text without listed words", "all clear, over", "all clear, over"},
        {"an empty line", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Masked(filter, c.line), c.shown);
    }
}

TEST(ProfanityFilterTest, TheListFileBecomesEntriesSplitAtControlCharacters)
{
    multiplayertest::LogLines log;
    const char file[] = "Alpha\r\n\n  two words \x01x\xFFy\0zed\n\n";
    const std::string bytes(file, sizeof file - 1);
    const ProfanityFilter filter(bytes);
    const std::vector<std::string> expected = {"alpha", "  two words ", "x\xFFy", "zed"};
    EXPECT_EQ(filter.GetEntries(), expected);
    EXPECT_EQ(log.Count("2 control characters"), 1) << log.All();
}

// The scan ends at the line's terminator even when an entry's closing blank matched it: what
// lies beyond in the buffer is not the line's.
TEST(ProfanityFilterTest, TheScanStopsAtTheEndOfTheLine)
{
    const ProfanityFilter filter(" darn \n darn");
    char buffer[] = "oh darn\0darn darn";
    filter.Filter(buffer);
    EXPECT_EQ(std::string(buffer + 3, 4).find_first_not_of(kSymbols), std::string::npos) << buffer;
    EXPECT_EQ(std::string(buffer + 8, 9), "darn darn");
}

TEST(ProfanityFilterTest, OffEmptyOrNoTextLeavesTheLine)
{
    ProfanityFilter filter(kList);
    filter.SetOn(false);
    EXPECT_EQ(Masked(filter, "darn heck"), "darn heck");
    filter.SetOn(true);
    EXPECT_EQ(Masked(filter, "darn heck"), "____ ____");
    filter.Filter(nullptr);

    const ProfanityFilter empty("");
    EXPECT_EQ(Masked(empty, "darn heck"), "darn heck");
    const ProfanityFilter blankLines("\n\r\n\n");
    EXPECT_TRUE(blankLines.GetEntries().empty());
}

// The symbols come from the shared generator, one draw a letter, by its low three bits.
TEST(ProfanityFilterTest, TheSymbolsComeFromTheSharedGenerator)
{
    const ProfanityFilter filter("heck");
    seedMT(99);
    std::string expected;
    for (int i = 0; i < 4; ++i)
        expected += kSymbols[randomMT() & 7];
    seedMT(99);
    char line[] = "heck";
    filter.Filter(line);
    EXPECT_EQ(std::string(line), expected);
}

// Random lines over random lists: the filter never reads or writes beyond the line, keeps its
// length, changes only letters, into symbols; and over lines of words, no listed whole word is
// left.
TEST(ProfanityFilterTest, RandomLinesKeepTheirLengthAndLoseOnlyListedLetters)
{
    multiplayertest::LogLines log; // the junk lists' notes
    std::mt19937 random(20260613);
    seedMT(7);
    const std::vector<std::string> words = {"darn", "heck", "zonk", "blip", "crud", "the", "a", "radar", "go"};
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    for (int round = 0; round < 400; ++round) {
        // A list of some of the words as whole words, some bare, some with junk bytes.
        std::string list;
        std::vector<std::string> wholeWords;
        bool junk = false;
        for (int i = 0; i < 4; ++i) {
            const std::string& word = words[pick(words.size() - 3)];
            switch (pick(3)) {
            case 0:
                list += " " + word + " \n";
                wholeWords.push_back(word);
                break;
            case 1:
                list += word + "\n";
                wholeWords.push_back(word);
                break;
            default:
                junk = true;
                for (std::size_t j = pick(12); j > 0; --j)
                    list += char(pick(256));
                list += "\n";
            }
        }
        const ProfanityFilter filter(list, "a random list");
        // A line of words and boundaries, or of any bytes at all.
        std::string line;
        const bool ofWords = round % 2 == 0;
        for (std::size_t length = pick(80); line.size() < length;) {
            if (ofWords) {
                std::string word = words[pick(words.size())];
                if (pick(2))
                    word[0] = char(std::toupper(word[0]));
                line += word;
                line += " .,!-"[pick(5)];
            } else {
                line += char(1 + pick(255));
            }
        }
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        const std::string after = "beyond the line darn heck";
        buffer.insert(buffer.end(), after.begin(), after.end());
        filter.Filter(buffer.data());
        ASSERT_EQ(std::strlen(buffer.data()), line.size()) << line;
        ASSERT_EQ(std::string(buffer.begin() + std::ptrdiff_t(line.size()) + 1, buffer.end()), after);
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (buffer[i] != line[i]) {
                ASSERT_TRUE(IsAsciiLetter(static_cast<unsigned char>(line[i])) && IsSymbol(buffer[i])) << line;
            }
        }
        // Junk may itself match a word's boundary and so take it from the next word.
        if (!ofWords || junk)
            continue;
        // Every word left whole in the line is one no entry names, but for a word right after a
        // masked one: the boundary that closed that match is spent, and the scan goes on after it.
        std::string word;
        bool afterMasked = false, masked = false;
        for (std::size_t i = 0; i <= line.size(); ++i) {
            if (i < line.size() && std::strchr(" .,!-", line[i]) == nullptr) {
                masked = masked || buffer[i] != line[i];
                word += char(std::tolower(static_cast<unsigned char>(buffer[i])));
                continue;
            }
            if (!afterMasked)
                for (const std::string& listed : wholeWords)
                    EXPECT_NE(word, listed) << "in \"" << line << "\" with the list \"" << list << "\"";
            afterMasked = masked;
            masked = false;
            word.clear();
        }
    }
}

// The list file read from the working folder, through the pack files.
class ProfanityListFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "bexal-prof-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        fs::create_directory(folder / "GameData");
        fs::current_path(folder);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    void Write(const std::string& bytes)
    {
        std::ofstream(folder / "GameData" / "prof.dat", std::ios::binary) << bytes;
    }

    fs::path previous, folder;
    multiplayertest::LogLines log;
};

TEST_F(ProfanityListFileTest, AListFileIsReadAndCounted)
{
    Write(" darn \r\nheck\r\n");
    const ProfanityFilter filter;
    EXPECT_TRUE(filter.IsOn());
    EXPECT_EQ(filter.GetEntries(), (std::vector<std::string>{" darn ", "heck"}));
    EXPECT_EQ(log.Count("GameData/prof.dat: 2 words and phrases"), 1) << log.All();
    EXPECT_EQ(Masked(filter, "darn heck"), "____ ____");
}

TEST_F(ProfanityListFileTest, AMissingFileLeavesChatUnfilteredWithALogLine)
{
    const ProfanityFilter filter;
    EXPECT_TRUE(filter.GetEntries().empty());
    EXPECT_EQ(log.Count("GameData/prof.dat not found"), 1) << log.All();
    EXPECT_EQ(Masked(filter, "darn heck"), "darn heck");
}

TEST_F(ProfanityListFileTest, AnEmptyFileLeavesChatUnchanged)
{
    Write("");
    const ProfanityFilter filter;
    EXPECT_TRUE(filter.GetEntries().empty());
    EXPECT_EQ(Masked(filter, "darn heck, anything"), "darn heck, anything");
}

TEST_F(ProfanityListFileTest, OverLongLinesAreSkippedWithALogLine)
{
    Write("heck\n" + std::string(501, 'x') + "\n" + std::string(500, 'y') + "\n" + std::string(100000, 'z'));
    const ProfanityFilter filter;
    ASSERT_EQ(filter.GetEntries().size(), 2u);
    EXPECT_EQ(filter.GetEntries()[1], std::string(500, 'y'));
    EXPECT_EQ(log.Count("2 entries longer than 500 characters (the first on line 2)"), 1) << log.All();
    EXPECT_EQ(Masked(filter, "heck " + std::string(500, 'y')), "____ " + std::string(500, '_'));
}

TEST_F(ProfanityListFileTest, AnOversizedFileIsRefusedWhole)
{
    Write(std::string(ProfanityFilter::kMaxListBytes + 1, 'a'));
    const ProfanityFilter filter;
    EXPECT_TRUE(filter.GetEntries().empty());
    EXPECT_EQ(log.Count("more than the 1048576 a word list may have"), 1) << log.All();
}

TEST_F(ProfanityListFileTest, BinaryJunkIsReadAsEntriesWithoutHarm)
{
    std::mt19937 random(5);
    std::string junk;
    for (int i = 0; i < 65536; ++i)
        junk += char(random() & 0xFF);
    Write(junk);
    const ProfanityFilter filter;
    EXPECT_FALSE(filter.GetEntries().empty());
    EXPECT_EQ(log.Count("control characters other than line ends"), 1) << log.All();
    for (int i = 0; i < 200; ++i) {
        std::string line;
        for (int j = 0; j < 120; ++j)
            line += char(1 + random() % 255);
        Masked(filter, line);
    }
}

} // namespace
