/*
 * Checks the text soldier-file reader against a generated file of 22 lines: rank, name, bio,
 * model, five items, ten skills, morale, starting health and voice index. SoldierText builds that
 * file and lets a case swap one line or cut off the rest. Definitions supplies the model and item
 * lookups that ParseSoldierFile consults through a SoldierFileContext. The tests cover a full
 * read, every error message, a failed read leaving the record untouched, the clamping of
 * out-of-range numbers, and the roster putting a random recruit in place of a file that fails.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "campaign/model/CampaignModel.h"
#include "campaign/roster/SoldierFile.h"
#include "items/ItemDefinition.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

// Item table and lookups for the parser. The kinds feed the parser's slot checks: the fault cases
// show Pistol refused in slot 1 and Rifle refused in slots 2 and 3.
struct Definitions {
    std::map<std::string, ItemDefinition> items;

    Definitions()
    {
        Add("Rifle", 0);
        Add("Pistol", 1);
        Add("Grenade", 2);
        Add("First Aid Kit", 2);
        Add("Binoculars", 3);
    }
    void Add(const char* name, int kind)
    {
        // operator[] creates the entry on first use, so adding a name twice overwrites the one
        // definition instead of adding a second.
        ItemDefinition& definition = items[name];
        std::strcpy(definition.name, name);
        definition.kind = kind;
    }
    SoldierFileContext Context()
    {
        SoldierFileContext context;
        // The comparison is exact, so "rifleman" is unknown. Any name other than the two gives -1.
        context.findModel = [](const char* name) {
            if (std::strcmp(name, "Rifleman") == 0)
                return 0;
            return std::strcmp(name, "Medic") == 0 ? 1 : -1;
        };
        // Captures this, so the context is usable only while this Definitions lives. The pointer
        // it returns points into the map, and no entries are added after construction.
        context.findItem = [this](const char* name) -> const ItemDefinition* {
            auto found = items.find(name);
            return found == items.end() ? nullptr : &found->second;
        };
        return context;
    }
};

// A good file, with a line replaced (index from 0) or the file cut after some lines.
std::string SoldierText(int replaceLine = -1, const std::string& with = "", int cutAfter = 99)
{
    // Index 0 carries a trailing comment that the reader drops, and the ^ in the bio becomes a
    // newline. Indices 4 to 8 are the items for slots 1 to 5, 9 to 18 are the skills, then 19 is
    // morale, 20 health and 21 voice.
    std::vector<std::string> lines = {"Corporal // rank", "Ada Byron", "Born^in the hills", "Rifleman",
                                      "Rifle",    "Pistol",    "Grenade",           "Binoculars",
                                      "First Aid Kit"};
    for (int i = 0; i < 10; ++i)
        lines.push_back("0.5");
    lines.push_back("6");
    lines.push_back("90");
    lines.push_back("2");
    if (replaceLine >= 0)
        lines[std::size_t(replaceLine)] = with;
    // The leading comment and blank line must be skipped by the reader, and every line ends in
    // CRLF. cutAfter counts only the soldier lines: cutAfter 5 keeps indices 0 to 4.
    std::string text = "// a soldier\n\n";
    for (int i = 0; i < int(lines.size()) && i < cutAfter; ++i)
        text += lines[std::size_t(i)] + "\r\n";
    return text;
}

} // namespace

TEST(SoldierFile, AGoodFileFillsTheRecord)
{
    Definitions definitions;
    SoldierRecord record;
    std::string error;
    ASSERT_TRUE(ParseSoldierFile(SoldierText(), "S.txt", definitions.Context(), record, error)) << error;
    EXPECT_STREQ(record.rank, "Corporal");
    EXPECT_STREQ(record.name, "Ada Byron");
    EXPECT_STREQ(record.bio, "Born\nin the hills");
    EXPECT_STREQ(record.iconPath, "GameData/Menus/SoldierIcons/Rifleman.tga");
    // Slot 0 is not read from the file and holds Knife. The file's items start at slot 1, so its
    // second item, Pistol, lands in slot 2.
    EXPECT_STREQ(record.itemNames[0], "Knife");
    EXPECT_STREQ(record.itemNames[2], "Pistol");
    EXPECT_EQ(record.health, 90);
    EXPECT_EQ(record.voiceIndex, 2);
    EXPECT_FLOAT_EQ(record.morale, 6.0f);
    EXPECT_EQ(record.status, SoldierRecord::Ready);
}

TEST(SoldierFile, FaultsAndClamps)
{
    // Item and skill numbers in the messages count from 1: cutting after 12 lines keeps three
    // skills, so skill 4 is reported, and replacing index 11 names skill 3.
    struct Case {
        int line;
        const char* with;
        int cutAfter;
        const char* message; // empty: read, and check the value below
    } cases[] = {
        {-1, "", 0, "Error reading rank in S.txt."},
        {-1, "", 1, "Error reading name in S.txt."},
        {-1, "", 2, "Error reading bio in S.txt."},
        {-1, "", 3, "Error reading model name in S.txt."},
        {3, "Sniper", 99, "Can't find model Sniper specified in S.txt."},
        {3, "rifleman", 99, "Can't find model rifleman specified in S.txt."},
        {-1, "", 5, "Error reading item 2 in S.txt."},
        {5, "Laser", 99, "Unknown item Laser at index 2 in S.txt."},
        {4, "Pistol", 99, "Invalid item type Pistol for slot 1 in S.txt."},
        {5, "Rifle", 99, "Invalid item type Rifle for slot 2 in S.txt."},
        {6, "Rifle", 99, "Invalid item type Rifle for slot 3 in S.txt."},
        {-1, "", 12, "Error reading skill 4 in S.txt."},
        {11, "lots", 99, "Error reading skill 3 in S.txt."},
        {-1, "", 19, "Error reading morale in S.txt."},
        {-1, "", 20, "Error reading starting health in S.txt."},
        {-1, "", 21, "Error reading voice index in S.txt."},
    };
    Definitions definitions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SoldierRecord record;
        // The name is set beforehand so the last check proves that a failed parse writes nothing
        // into the record, not even the fields read before the fault.
        record.Clear();
        std::strcpy(record.name, "before");
        std::string error;
        EXPECT_FALSE(ParseSoldierFile(SoldierText(c.line, c.with, c.cutAfter), "S.txt", definitions.Context(),
                                      record, error));
        EXPECT_EQ(error, c.message);
        EXPECT_STREQ(record.name, "before");
    }
}

TEST(SoldierFile, ValuesOutOfRangeAreClamped)
{
    Definitions definitions;
    SoldierRecord record;
    std::string error;
    // Each call reuses the record and checks only the field its change touches. A skill of 0 and a
    // morale of -3 are raised to 0.0001, a skill of 7 is lowered to 1, and health is held between
    // 1 and 100.
    std::string text = SoldierText(9, "0");
    ASSERT_TRUE(ParseSoldierFile(text, "S.txt", definitions.Context(), record, error)) << error;
    EXPECT_FLOAT_EQ(record.skills[0], 0.0001f);
    ASSERT_TRUE(ParseSoldierFile(SoldierText(10, "7"), "S.txt", definitions.Context(), record, error));
    EXPECT_FLOAT_EQ(record.skills[1], 1.0f);
    ASSERT_TRUE(ParseSoldierFile(SoldierText(19, "-3"), "S.txt", definitions.Context(), record, error));
    EXPECT_FLOAT_EQ(record.morale, 0.0001f);
    ASSERT_TRUE(ParseSoldierFile(SoldierText(20, "0"), "S.txt", definitions.Context(), record, error));
    EXPECT_EQ(record.health, 1);
    ASSERT_TRUE(ParseSoldierFile(SoldierText(20, "250"), "S.txt", definitions.Context(), record, error));
    EXPECT_EQ(record.health, 100);
    // Over-long texts are cut to their fields.
    ASSERT_TRUE(ParseSoldierFile(SoldierText(1, std::string(300, 'N')), "S.txt", definitions.Context(), record,
                                 error));
    // The name keeps 24 characters and the bio 999, the same limits the saved record's 25-byte and
    // 1000-byte fields impose.
    EXPECT_EQ(std::strlen(record.name), 24u);
    ASSERT_TRUE(ParseSoldierFile(SoldierText(2, std::string(5000, 'b')), "S.txt", definitions.Context(), record,
                                 error));
    EXPECT_EQ(std::strlen(record.bio), 999u);
}

// A soldier file that cannot be read shows its error and leaves a random recruit in the place.
TEST(SoldierFile, HostileFilesBecomeRandomRecruits)
{
    Definitions definitions;
    CampaignModel model(SeededRandom(7));
    model.Roster().SetModelNames({"Medic", "Rifleman"});
    model.Roster().ParseRandomNames("Recruit One\nRecruit Two\n");
    model.Roster().ParseDefaultLoadout("Knife\nRifle\nPistol\n");
    WriteFile("soldiers/Bad.txt", SoldierText(3, "Tank"));
    // The text begins with a zero byte, so the explicit length is needed; without it the string
    // would be empty.
    WriteFile("soldiers/Binary.txt", std::string("\0\xff\x01garbage\n\n\n", 12));
    std::vector<std::string> shown;
    auto show = [&](const char* text) { shown.emplace_back(text); };
    // Each failing read returns false, passes its message to show and fills the place given by the
    // second argument with a random recruit.
    EXPECT_FALSE(model.Roster().ReadSoldierFile("soldiers/Bad.txt", 0, definitions.Context(), show));
    EXPECT_FALSE(model.Roster().ReadSoldierFile("soldiers/Missing.txt", 1, definitions.Context(), show));
    EXPECT_FALSE(model.Roster().ReadSoldierFile("soldiers/Binary.txt", 2, definitions.Context(), show));
    // Only the first two messages are compared. The binary file just has to report something.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Can't find model Tank specified in soldiers/Bad.txt.");
    EXPECT_EQ(shown[1], "Error, can't open soldiers/Missing.txt.");
    for (int i = 0; i < 3; ++i) {
        const SoldierRecord& recruit = model.Roster().GetSoldier(i);
        EXPECT_EQ(recruit.status, SoldierRecord::Ready);
        // The name is drawn from the two random names, the bio is the cleared default, and slot 1
        // holds the second line of the default loadout.
        EXPECT_TRUE(std::string(recruit.name) == "Recruit One" || std::string(recruit.name) == "Recruit Two");
        EXPECT_STREQ(recruit.bio, "Unknown bio");
        EXPECT_STREQ(recruit.itemNames[1], "Rifle");
    }
}

TEST(SoldierFile, RandomRecruitSkillsFollowTheDraw)
{
    // Seed 11 fixes the draw, so the skill counts checked below are exact for this seed.
    CampaignModel model(SeededRandom(11));
    // A voice index set before generation must survive it.
    model.Roster().GetSoldier(5).voiceIndex = 7;
    model.Roster().GenerateRecruit(5);
    const SoldierRecord& recruit = model.Roster().GetSoldier(5);
    EXPECT_EQ(recruit.voiceIndex, 7) << "the place keeps its voice set";
    // No soldier model on disk: the model index is -1 and there is no icon.
    EXPECT_EQ(recruit.modelIndex, -1);
    EXPECT_STREQ(recruit.iconPath, "");
    int high = 0, low = 0;
    for (float skill : recruit.skills) {
        EXPECT_GE(skill, 0.0f);
        EXPECT_LE(skill, 1.0f);
        high += skill >= 0.6f;
        low += skill <= 0.4f;
    }
    EXPECT_EQ(high, 2);
    EXPECT_GE(low, 3);
}
