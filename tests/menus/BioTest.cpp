/*
 * Tests the biography text and screen. SplitText splits a file into a body and its last three
 * lines as facts, turning curly quotes into plain ones. Wrap places words on lines by a pixel
 * width. LoadText reads a file of at most 4096 bytes and throws q3DError otherwise. The Bio screen
 * shows the demo biography, and Backspace leaves it.
 */
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "engine/core/q3DError.h"
#include "menus/front/Bio.h"

#include <filesystem>
#include <string>

namespace {

// A file of exactly size bytes whose last three lines are facts.
std::string BioOfSize(std::size_t size)
{
    // These facts are 38 characters with their four line breaks, so size must be at least 38 or
    // the subtraction below wraps around.
    const std::string facts = "\nBorn: 1970\nHeight: 1.8 m\nSkill: Maps\n";
    return std::string(size - facts.size(), 'a') + facts;
}

TEST(BioText, FactsAreTheLastThreeLinesAndQuotesArePlain)
{
    // The expected body drops the line break before the facts; with fewer than three breaks the
    // whole file stays the body and every fact is empty.
    struct Case {
        const char* name;
        std::string file;
        std::string body;
        std::string facts[3];
    } cases[] = {
        {"three facts", "Text one.\nText two.\nA\nB\nC\n", "Text one.\nText two.", {"A", "B", "C"}},
        {"no last line break", "Text.\nA\nB\nC", "Text.", {"A", "B", "C"}},
        {"curly quotes and others", "He said \x93go\x94 \x91now\x92 \xe9.\nA\nB\nC\n", "He said \"go\" 'now' X.", {"A", "B", "C"}},
        {"a fact cut at 64", "T\nA\n" + std::string(70, 'f') + "\nC\n", "T", {"A", std::string(64, 'f'), "C"}},
        {"fewer than three breaks", "Only text.\nMore.\n", "Only text.\nMore.\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bio::Text text = Bio::SplitText(c.file);
        EXPECT_EQ(text.body, c.body);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(text.facts[i], c.facts[i]);
    }
}

TEST(BioText, WordsWrapAtTheWidthAndAtLineBreaks)
{
    // Every character 10 pixels wide: a word of n letters advances (10 + 10n) x 0.8.
    const auto measure = [](const std::string& s) { return int(s.size()) * 10; };
    const auto words = Bio::Wrap("aaaa bbbb cccc dd\nee", 100, measure);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0].line, 0);
    // "aaaa" advances (10 + 40) x 0.8 = 40, so the second word starts at pen 40.
    EXPECT_EQ(words[1].pen, 40);
    EXPECT_EQ(words[2].line, 1); // 80 + 40 passes 100
    EXPECT_EQ(words[2].pen, 0);
    EXPECT_EQ(words[3].line, 1);
    // The line break after "dd" starts a new line even though "ee" would fit.
    EXPECT_EQ(words[4].line, 2);
    EXPECT_EQ(words[4].word, "ee");
}

class BioFile : public FrontEndTest {};

TEST_F(BioFile, AFullFileLoadsAndALongerOneIsRefused)
{
    Start(800, 600);
    std::filesystem::create_directories("Bios");
    struct Case {
        const char* path;
        std::size_t size; // 0: no file
        const char* error;
    } cases[] = {
        {"Bios/full.txt", 4096, nullptr},
        {"Bios/long.txt", 4097, "Bios/long.txt is too long!  Max 4096 characters"},
        {"Bios/none.txt", 0, "Can't open Bios/none.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A size of 0 writes nothing, so LoadText meets a missing file.
        if (c.size)
            WriteText(c.path, BioOfSize(c.size));
        try {
            const Bio::Text text = Bio::LoadText(c.path);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(text.body.size(), c.size - 38); // all but the facts and their line breaks
            EXPECT_EQ(text.facts[2], "Skill: Maps");
        } catch (const q3DError& error) {
            // An unexpected throw stops the case and prints the error's text.
            ASSERT_NE(c.error, nullptr) << error.GetText();
            EXPECT_STREQ(error.GetText(), c.error);
        }
    }

    // The demo biography on its screen; Backspace goes back to the campaign.
    Bio* bio = Screens().Get<Bio>();
    bio->number = 1;
    application->SetState(bio);
    // One turn runs the screen before its text is read.
    Turn();
    ASSERT_EQ(application->GetState(), bio);
    EXPECT_EQ(bio->GetText().facts[0], "Born: 1961");
    EXPECT_NE(bio->GetText().body.find("\"quiet\""), std::string::npos);
    PushKey(SDL_SCANCODE_BACKSPACE, false);
    EXPECT_NE(application->GetState(), bio);
}

} // namespace
