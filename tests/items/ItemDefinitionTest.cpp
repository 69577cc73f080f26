/*
 * Tests how item definition text becomes an ItemDefinition, how ItemDefinitionList orders and
 * looks up definitions, and how definition files load from plain folders or pack archives. The
 * parser takes one field per line in a fixed order. A table then feeds it empty, cut, over-long,
 * zero-terminated and out-of-range texts and checks what each field falls back to. File tests
 * first write their files through the PackFileTest fixture and then call the loaders. The last
 * test reads the lines after the fourteen common ones as configuration lines.
 */
#include "items/ItemDefinition.h"

#include "engine/filesystem/PackFile.h"
#include "tests/engine/filesystem/PackFileFixture.h"
#include "tests/support/ErrorText.h"
#include "tools/demodata/writers/ZipWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The fourteen common lines in parse order: name, display text, icon, base weight, unit weight,
// unit count, kind, restriction, keyword, animation set, kill, team-kill and suicide messages, and
// world model. The fifteenth line is class data. The CRLF line ends check that both characters are
// stripped from each value.
const char kRifle[] =
    "M4, the squad's rifle\r\n"
    "Carbine with a short barrel\r\n"
    "Items/Icons/m4.tga\r\n"
    "3.5\r\n"
    "0.02\r\n"
    "120\r\n"
    "0\r\n"
    "2\r\n"
    "SMG\r\n"
    "Rifle\r\n"
    "@ shot #\r\n"
    "@ shot teammate #\r\n"
    "@ shot himself\r\n"
    "Models/Items/m4_world.gltf\r\n"
    "BoneRightHand\r\n";

TEST(ItemDefinitionParse, EveryCommonFieldReadsFromItsLine)
{
    ItemDefinition d;
    // The text is the whole file content and the path is only stored in d.path, so nothing is read
    // from disk here.
    ParseItemDefinition(kRifle, "GameData/Items/m4.idf", d);
    EXPECT_STREQ(d.path, "GameData/Items/m4.idf");
    EXPECT_STREQ(d.name, "M4"); // the comma ends the value
    EXPECT_STREQ(d.displayText, "Carbine with a short barrel");
    EXPECT_STREQ(d.iconPath, "Items/Icons/m4.tga");
    EXPECT_TRUE(d.HasIcon());
    EXPECT_FLOAT_EQ(d.baseWeight, 3.5f);
    EXPECT_FLOAT_EQ(d.unitWeight, 0.02f);
    EXPECT_EQ(d.unitCount, 120);
    // totalWeight is derived rather than read: base weight plus unit count times unit weight, here
    // 3.5 + 120 × 0.02 = 5.9.
    EXPECT_FLOAT_EQ(d.totalWeight, 3.5f + 120 * 0.02f);
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.restriction, 2);
    EXPECT_STREQ(d.keyword, "SMG");
    EXPECT_STREQ(d.animationSet, "Rifle");
    EXPECT_STREQ(d.killMessage, "@ shot #");
    EXPECT_STREQ(d.teamKillMessage, "@ shot teammate #");
    EXPECT_STREQ(d.suicideMessage, "@ shot himself");
    EXPECT_STREQ(d.worldModel, "Models/Items/m4_world.gltf");
    // The class lines begin right after line 14.
    std::string text(kRifle);
    // classDataOffset is a byte index into the text, so the substring from it starts exactly at
    // the class line, with that line's own CRLF.
    EXPECT_EQ(text.substr(std::size_t(d.classDataOffset)), "BoneRightHand\r\n");
    EXPECT_EQ(d.freed, 0);
}

// One row of the parse table: a label for SCOPED_TRACE, the input text, and a check that also
// receives the text so it can compare offsets with its length.
struct ParseCase {
    const char* label;
    std::string text;
    void (*check)(const ItemDefinition&, const std::string& text);
};

const ParseCase kCases[] = {
    {"empty file leaves empty texts and zero numbers", "",
     [](const ItemDefinition& d, const std::string&) {
         EXPECT_STREQ(d.name, "");
         EXPECT_FALSE(d.HasIcon());
         EXPECT_EQ(d.unitCount, 0);
         EXPECT_FLOAT_EQ(d.totalWeight, 0.0f);
         EXPECT_STREQ(d.worldModel, "");
         // An empty text still gives a valid definition, with every string empty and the class
         // offset at 0.
         EXPECT_EQ(d.classDataOffset, 0);
     }},
    {"file cut after line 5", "Knife\nBlade\n-\n0.4\n0.1",
     [](const ItemDefinition& d, const std::string& text) {
         EXPECT_STREQ(d.name, "Knife");
         EXPECT_FALSE(d.HasIcon()); // "-" means no icon
         EXPECT_FLOAT_EQ(d.unitWeight, 0.1f);
         EXPECT_EQ(d.unitCount, 0);
         EXPECT_STREQ(d.keyword, "");
         // With fewer than fourteen lines the class offset lands at the end of the text: 6 + 6 + 2
         // + 4 + 3 = 21 bytes here.
         EXPECT_EQ(d.classDataOffset, std::int32_t(text.size()));
     }},
    {"last lines end at the end of the text", "A\nB\n-\n1\n1\n1\n1\n1\nMelee\nS\nk\nt\nsuicide\nN/A",
     [](const ItemDefinition& d, const std::string&) {
         EXPECT_STREQ(d.suicideMessage, "suicide");
         EXPECT_STREQ(d.worldModel, "N/A");
         // The weights are 1 and 1 and the count is 1, so the total is 1 + 1 × 1 = 2.
         EXPECT_FLOAT_EQ(d.totalWeight, 2.0f);
     }},
    {"over-long name is cut to 39 characters with its terminator", std::string(200, 'N') + "\nshort\n",
     [](const ItemDefinition& d, const std::string&) {
         // Of the 200 characters, the name field keeps 39 plus a terminator, and the next line
         // still reads as the display text.
         EXPECT_EQ(std::strlen(d.name), 39u);
         EXPECT_EQ(d.name[39], '\0');
         EXPECT_STREQ(d.displayText, "short");
     }},
    {"over-long line beyond 2047 characters keeps 255 of the field", "n\n" + std::string(5000, 'D') + "\nicon\n",
     [](const ItemDefinition& d, const std::string&) {
         // The 5000-character line is cut to 255 characters, yet the next field still reads
         // "icon". The rest of the long line is therefore skipped rather than taken as the
         // following lines.
         EXPECT_EQ(std::strlen(d.displayText), 255u);
         EXPECT_STREQ(d.iconPath, "icon");
     }},
    {"a zero byte ends the text", std::string("Grenade\nfrag\0hidden\n", 20),
     [](const ItemDefinition& d, const std::string&) {
         // The std::string keeps all 20 bytes, including the zero after "frag". Parsing stops at
         // that zero, so "hidden" never reaches iconPath.
         EXPECT_STREQ(d.name, "Grenade");
         EXPECT_STREQ(d.displayText, "frag");
         EXPECT_STREQ(d.iconPath, "");
     }},
    {"hostile numbers are bounded: no infinite weight, the unit count within -1 to the count limit",
     "x\nx\n-\nnot a number\n1e400\n-99999999999999\n2147483647\n-5\n",
     [](const ItemDefinition& d, const std::string&) {
         // Unparsable text reads as 0, and 1e400, beyond float range, also reads as 0. A huge
         // negative count becomes -1, and the total stays finite. kind and restriction keep the
         // int values as written, including the int maximum and negatives.
         EXPECT_FLOAT_EQ(d.baseWeight, 0.0f);
         EXPECT_FLOAT_EQ(d.unitWeight, 0.0f);
         EXPECT_EQ(d.unitCount, -1);
         EXPECT_TRUE(std::isfinite(d.totalWeight));
         EXPECT_EQ(d.kind, 2147483647);
         EXPECT_EQ(d.restriction, -5);
     }},
};

TEST(ItemDefinitionParse, TableOfCases)
{
    // Each case parses into a fresh definition, and SCOPED_TRACE tags any failure with the case's
    // label.
    for (const ParseCase& c : kCases) {
        SCOPED_TRACE(c.label);
        ItemDefinition d;
        ParseItemDefinition(c.text, "t.idf", d);
        c.check(d, c.text);
    }
}

TEST(ItemDefinitionParse, OverLongPathIsCutToItsField)
{
    std::string path(400, 'p');
    ItemDefinition d;
    // A 400-character path is cut to the 255 characters the path field holds.
    ParseItemDefinition("a\n", path.c_str(), d);
    EXPECT_EQ(std::strlen(d.path), 255u);
}

// Builds a definition from a one-line text, so only its name is set and every other field takes
// the empty-file values.
std::unique_ptr<ItemDefinition> Named(const char* name)
{
    auto d = std::make_unique<ItemDefinition>();
    ParseItemDefinition(std::string(name) + "\n", "x.idf", *d);
    return d;
}

TEST(ItemDefinitionList, KeepsByteOrderAndFindsNamesWithoutRegardToCase)
{
    ItemDefinitionList list;
    list.Insert(Named("M4"));
    list.Insert(Named("ak"));
    list.Insert(Named("AK"));
    ASSERT_EQ(list.Count(), 3u);
    // Insert keeps the list sorted by byte value, not by insertion order. Uppercase sorts before
    // lowercase, so "AK" < "M4" < "ak".
    EXPECT_STREQ(list.At(0).name, "AK");
    EXPECT_STREQ(list.At(1).name, "M4");
    EXPECT_STREQ(list.At(2).name, "ak");

    // A 39-character name fills the name field exactly, so a full-length query must still match
    // it.
    const std::string longest(39, 'R');
    list.Insert(Named(longest.c_str()));
    const struct {
        std::string query;
        const char* found; // null: none
    } cases[] = {
        {"M4", "M4"}, {"m4", "M4"}, {"ak", "AK"}, {"Ak", "AK"}, {"AK", "AK"},
        {std::string(39, 'r'), longest.c_str()}, {"M", nullptr}, {"M4 ", nullptr}, {"M44", nullptr}, {"", nullptr},
    };
    // Find ignores case but matches whole names: a prefix, a trailing space, an extra character or
    // the empty string finds nothing. With both "AK" and "ak" listed, the one earlier in list
    // order answers.
    for (const auto& c : cases) {
        const ItemDefinition* found = list.Find(c.query.c_str());
        if (!c.found) {
            EXPECT_EQ(found, nullptr) << c.query;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.query;
        EXPECT_STREQ(found->name, c.found) << "the first in the list's order answers " << c.query;
    }

    // "ak" and "AK" were both accepted above, so only an exact repeat counts as a duplicate. It is
    // raised as an error with this text, and the list keeps its four entries.
    EXPECT_EQ(ErrorText([&] { list.Insert(Named("M4")); }), "Duplicate item name for item M4");
    EXPECT_EQ(list.Count(), 4u);
}

class ItemDefinitionFileTest : public PackFileTest {};

TEST_F(ItemDefinitionFileTest, PlainFileAndArchiveMemberReadAlike)
{
    WriteText("GameData/Items/m4.idf", kRifle);
    ZipWriter zip;
    // The same text is stored deflated as an archive member, so the loader must inflate it and
    // reach the same fields as the plain file.
    zip.Add("packed.idf", std::string_view(kRifle), ZipWriter::Method::Deflated);
    WriteBytes("GameData/Items.qa", zip.Finish());

    ItemDefinition plain, packed;
    ASSERT_TRUE(LoadItemDefinition("GameData/Items/m4.idf", plain));
    // The archive GameData/Items.qa stands in the place of the GameData/Items folder. Its member
    // is looked up with backslashes and a different letter case.
    ASSERT_TRUE(LoadItemDefinition("gamedata\\items\\PACKED.idf", packed));
    EXPECT_STREQ(packed.name, "M4");
    EXPECT_STREQ(packed.worldModel, plain.worldModel);
    EXPECT_EQ(packed.unitCount, 120);
    EXPECT_EQ(packed.classDataOffset, plain.classDataOffset);
}

TEST_F(ItemDefinitionFileTest, MissingFileIsReportedForSkipping)
{
    ItemDefinition d;
    // A missing file gives false rather than an error, so a caller can skip it.
    EXPECT_FALSE(LoadItemDefinition("GameData/Items/none.idf", d));
}

} // namespace

namespace {

std::string Definition(const char* name, int kind)
{
    // Builds fourteen common lines with the given name and, on the seventh line, the given kind.
    return std::string(name) + "\nText\n-\n1\n0\n0\n" + std::to_string(kind) + "\n0\nMelee\nUnarmed\n@\n@\n@\nN/A\n";
}

} // namespace

TEST_F(ItemDefinitionFileTest, FolderLoadsEveryDefinitionSortedAndRemovesLevelKind)
{
    WriteText("GameData/Items/b.idf", Definition("M4", 0));
    WriteText("GameData/Items/a.idf", Definition("AK", 0));
    WriteText("GameData/Items/c.IDF", Definition("Flag", 4));
    WriteText("GameData/Items/notes.txt", Definition("Not an item", 0));
    WriteText("MultiTXT/GameData/Items/s.idf", Definition("Server copy", 1));
    ItemDefinitionList list;
    // Only .idf files count, whatever the case of the extension. notes.txt and the MultiTXT copy
    // are skipped when not remote. The three results are sorted by item name, not by file name.
    EXPECT_EQ(LoadItemDefinitionFolder(list, false), 3);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_STREQ(list.At(0).name, "AK");
    EXPECT_STREQ(list.At(1).name, "Flag");
    EXPECT_STREQ(list.At(2).name, "M4");
    EXPECT_STREQ(list.At(0).path, "GameData/Items/a.idf");
    // RemoveKind drops every definition of that kind, here only Flag.
    list.RemoveKind(4);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Find("Flag"), nullptr);

    ItemDefinitionList client;
    // With remote set, only the MultiTXT tree is read, so the local GameData files are ignored.
    EXPECT_EQ(LoadItemDefinitionFolder(client, true), 1);
    EXPECT_STREQ(client.At(0).name, "Server copy");

    WriteText("GameData/Items/d.idf", Definition("AK", 2));
    ItemDefinitionList twice;
    // d.idf defines AK a second time, so the folder load fails with the duplicate-name error.
    EXPECT_EQ(ErrorText([&] { LoadItemDefinitionFolder(twice, false); }), "Duplicate item name for item AK");
}

namespace {

class ItemClassLinesTest : public PackFileTest {};

// The explosives and the radio read their class lines as configuration lines: comment and blank
// lines between them, a comment after a value and trailing commas do not shift or change a value.
TEST_F(ItemClassLinesTest, CommentsAndBlankLinesBetweenTheClassLinesAreSkipped)
{
    // The fourteen common lines, so the class lines start right after this string.
    const std::string common = "Mine\nText\n-\n2.5\n0\n1\n0\n0\nMelee\nUnarmed\n@\n@\n@\nN/A\n";
    WriteText("GameData/Items/mine.idf", common +
                                             "// explosion sounds\r\n"
                                             "\r\n"
                                             "2 // two of them\r\n"
                                             "Sound/boom1.wav,\r\n"
                                             "Sound/boom2.wav\t \r\n"
                                             "100\n"
                                             "// damage up to\n"
                                             "400,,\n"
                                             "30\n"
                                             "0.5\n"
                                             "Sound/place.wav\n"
                                             "GameData/fx/mine.par // the smoke\n"
                                             "0\n");
    ItemDefinition d;
    ASSERT_TRUE(LoadItemDefinition("GameData/Items/mine.idf", d));
    // Asks for 12 values with 256-byte buffers. Comments, blank lines, trailing commas and
    // whitespace are removed, so only ten values are found and the last two come back empty.
    const std::vector<std::string> values = ReadDefinitionConfigLines(d, d.classDataOffset, 12, 256);
    EXPECT_EQ(values, (std::vector<std::string>{"2", "Sound/boom1.wav", "Sound/boom2.wav", "100", "400", "30", "0.5",
                                                 "Sound/place.wav", "GameData/fx/mine.par", "0", "", ""}));
    // Each value is cut to what its line buffer holds.
    EXPECT_EQ(ReadDefinitionConfigLines(d, d.classDataOffset, 2, 8)[1], "Sound/b");
}

} // namespace
