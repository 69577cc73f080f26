/*
 * Tests the front menu's high-score tables: where a new score enters a campaign's table, the saved
 * file's bytes against a golden copy, how far a damaged file is read, and the defaults when no
 * file exists. The fixture takes the HighScores screen from the screen table, pins its clock to
 * Now and names two campaigns. Each test then adds, saves or loads, and reads the tables back
 * through FindTable.
 */
#include "app/program/ScreenTable.h"
#include "tests/app/AppFixture.h"

#include "menus/front/HighScores.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t Now = 1700000000;

class HighScoresTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        std::filesystem::create_directories("Saves");
        scores = Screens().Get<HighScores>();
        // Set before SetCampaigns and any load, so the entries they create are stamped Now, as the
        // missing-file test checks.
        scores->clock = [] { return Now; };
        // Given as Beta, Alpha; GetCampaigns reports them back as Alpha, Beta.
        scores->SetCampaigns({"Beta", "Alpha"});
    }

    std::vector<std::int32_t> Scores(const std::string& campaign) const
    {
        std::vector<std::int32_t> out;
        for (const HighScores::Entry& entry : *scores->FindTable(campaign))
            out.push_back(entry.score);
        return out;
    }

    HighScores* scores = nullptr;
};

// The default table runs 200, 190 ... 10, and a tie goes above the old entry. So 200 takes index
// 0, 110 ties the tenth entry and takes index 9, 115 falls between 120 and 110 and also takes 9,
// and 10 ties the last and takes 19. Scores of 9 and below are refused.
TEST_F(HighScoresTest, AScoreEntersAtItsPlaceAndTheLastDropsOut)
{
    struct Case {
        const char* name;
        std::int32_t score;
        int place; // -1: not entered
    } cases[] = {
        {"above all", 500, 0},
        {"equal to the first", 200, 0},
        {"equal to the tenth goes before it", 110, 9},
        {"between two", 115, 9},
        {"exactly the last", 10, 19},
        {"below all", 9, -1},
        {"negative", -5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh default table: had the first case's 500 stayed, 200 would enter
        // at index 1, not 0.
        scores->SetCampaigns({"Alpha"});
        const std::vector<std::int32_t> before = Scores("Alpha");
        EXPECT_EQ(scores->IsHighScore("Alpha", c.score), c.place >= 0);
        EXPECT_EQ(scores->AddScore("Alpha", "Kay", c.score), c.place >= 0);
        const HighScores::Table& table = *scores->FindTable("Alpha");
        if (c.place < 0) {
            EXPECT_EQ(Scores("Alpha"), before);
            continue;
        }
        EXPECT_EQ(table[c.place].name, "Kay");
        EXPECT_EQ(table[c.place].score, c.score);
        EXPECT_EQ(table[c.place].time, Now);
        // The old entry at that place and those below moved down one; the last dropped out.
        for (int k = c.place + 1; k < HighScores::EntryCount; ++k)
            EXPECT_EQ(table[k].score, before[k - 1]);
        for (int k = 0; k < c.place; ++k)
            EXPECT_EQ(table[k].score, before[k]);
    }
    EXPECT_FALSE(scores->IsHighScore("Gamma", 1000));
    EXPECT_FALSE(scores->AddScore("Gamma", "Kay", 1000));
}

TEST_F(HighScoresTest, TheFileKeepsItsLayout)
{
    // 155 enters Beta's default table at index 5, between 160 and 150.
    scores->AddScore("Beta", "Rowan Vale", 155);
    // Stored cut to 79 characters, as the read-back below shows.
    scores->AddScore("Alpha", std::string(100, 'n'), 1000);
    ASSERT_TRUE(scores->SaveScores("Saves/scores.dat"));
    const std::vector<std::uint8_t> written = ReadBytes("Saves/scores.dat");
    const std::vector<std::uint8_t> golden = ReadBytes(std::string(BEXAL_SOURCE_DIR) + "/tests/menus/golden/scores.dat");
    ASSERT_EQ(written.size(), 2u * HighScores::BlockBytes);
    EXPECT_EQ(written, golden);
    // Read back, the tables are the same.
    scores->LoadScores("Saves/scores.dat");
    EXPECT_EQ((*scores->FindTable("Alpha"))[0].name, std::string(79, 'n'));
    EXPECT_EQ((*scores->FindTable("Beta"))[5].name, "Rowan Vale");
    EXPECT_EQ((*scores->FindTable("Beta"))[5].score, 155);
}

// Alpha's block comes first, since a cut inside the second block keeps Alpha only. Reading stops
// at the first invalid block: blocks before it are kept, and that block and later ones come back
// as defaults.
TEST_F(HighScoresTest, ADamagedOrForeignFileIsReadAsFarAsItIsValid)
{
    scores->AddScore("Alpha", "First", 1000);
    scores->AddScore("Beta", "Second", 1000);
    ASSERT_TRUE(scores->SaveScores("whole.dat"));
    const std::vector<std::uint8_t> whole = ReadBytes("whole.dat");
    const std::size_t block = HighScores::BlockBytes;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool alphaKept, betaKept;
    };
    std::vector<std::uint8_t> unterminated = whole;
    // Fills 80 bytes from offset 256 of Beta's block, the span the case treats as a name field,
    // leaving it with no terminator.
    std::fill(unterminated.begin() + long(block) + 256, unterminated.begin() + long(block) + 256 + 80, 'x');
    std::vector<std::uint8_t> badName = whole;
    // The first 256 bytes of a block hold its campaign name. With no terminator there, the first
    // block is lost, and so is Beta's after it.
    std::fill(badName.begin(), badName.begin() + 256, 'y');
    std::vector<std::uint8_t> removedFirst(whole.begin(), whole.begin() + long(block));
    // Clears the whole name field first, so no byte of "Alpha" is left after "Removed" and its
    // terminator (sizeof counts the '\0').
    std::fill(removedFirst.begin(), removedFirst.begin() + 256, 0);
    const char gone[] = "Removed";
    std::copy(gone, gone + sizeof gone, removedFirst.begin());
    // The whole valid file follows the stray block, so both real blocks are still read after it is
    // skipped.
    removedFirst.insert(removedFirst.end(), whole.begin(), whole.end());
    const Case cases[] = {
        {"empty", {}, false, false},
        {"cut inside the first block", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 1000), false, false},
        {"cut inside the second block", std::vector<std::uint8_t>(whole.begin(), whole.end() - 10), true, false},
        {"second block's name field unterminated", unterminated, true, false},
        {"first campaign name unterminated", badName, false, false},
        {"a block of a removed campaign first", removedFirst, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("case.dat", c.bytes);
        // Loads do not build on earlier state: the empty case runs right after First and Second
        // were added, yet expects defaults.
        scores->LoadScores("case.dat");
        EXPECT_EQ((*scores->FindTable("Alpha"))[0].name, c.alphaKept ? "First" : "Score 1");
        EXPECT_EQ((*scores->FindTable("Beta"))[0].name, c.betaKept ? "Second" : "Score 1");
        // Adding 1000 pushes Beta's table down one, so its last score becomes 20 instead of the
        // default 10.
        EXPECT_EQ((*scores->FindTable("Beta"))[19].score, c.betaKept ? 20 : 10);
    }
    // The removed campaign's block is dropped at the next save.
    ASSERT_TRUE(scores->SaveScores("again.dat"));
    EXPECT_EQ(ReadBytes("again.dat"), whole);
}

TEST_F(HighScoresTest, AMissingFileGivesTheDefaultTable)
{
    scores->LoadScores("Saves/none.dat");
    const HighScores::Table& table = *scores->FindTable("Alpha");
    for (int k = 0; k < HighScores::EntryCount; ++k) {
        EXPECT_EQ(table[k].name, "Score " + std::to_string(k + 1));
        // Entry k is named "Score k+1" and scores 200 - 10k, from 200 at the top down to 10 at
        // index 19.
        EXPECT_EQ(table[k].score, 200 - 10 * k);
        EXPECT_EQ(table[k].time, Now);
    }
    EXPECT_EQ(scores->GetCampaigns(), (std::vector<std::string>{"Alpha", "Beta"}));
}

} // namespace
