/*
 * Tests the readers of campaign text files: the campaign data file, the terrain type list, the
 * random events definition and the saved progress number. Broken campaign files are built from one
 * good line list, either by replacing one line or by cutting the list short. Each fault case is
 * checked against the exact error text that ErrorOf reports. Warnings are gathered through the
 * callback given to ParseCampaignFile. The progress cases share one file on disk, so each case
 * deletes it before writing its own.
 */
#include <gtest/gtest.h>

#include "campaign/events/RandomEvents.h"
#include "campaign/files/CampaignFile.h"
#include "campaign/model/CampaignModel.h"
#include "campaign/route/CampaignPlan.h"
#include "tests/campaign/CampaignTestSupport.h"

namespace {

// With and Cut address these lines by index, so their order is the file's layout. Index 0 is the
// version, 3 and 4 the move speeds, 5 to 8 the rain and sun times, 17 the required waypoints and
// 19 the count of default waypoints. Index 20 holds those waypoints and 21 to 23 hold the three
// events.
std::vector<std::string> CampaignLines()
{
    return {"1",          "Campaign2", "Maps/Campaign1/Map", "30", "60", "60", "120", "180", "240", "480", "2880",
            "1000",       "2000",      "3000",               "2",  "Take the bridge.", "Two squads hold it.", "2",
            "0",          "1",         "10 20",
            "1 10 20 North LZ",
            "2 100 120 Maps/Demo/Bridge.mis Obj.tga None None Take the bridge",
            "3 50 60 Maps/Demo/Cache.mis Cache.tga Cache2.tga Cache.wav Supplies"};
}

// Every line, the last included, ends in a newline, so an empty list gives an empty text.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The index must lie within the 24 lines of CampaignLines.
std::string With(int index, const std::string& line)
{
    auto lines = CampaignLines();
    lines[std::size_t(index)] = line;
    return Join(lines);
}

// Keeps only the first count lines, so the parse fails at line number count. For example, Cut(2)
// keeps the version and next campaign and fails on the map path.
std::string Cut(int count)
{
    auto lines = CampaignLines();
    lines.resize(std::size_t(count));
    return Join(lines);
}

} // namespace

TEST(CampaignFile, AGoodFileReadsWhole)
{
    std::vector<std::string> warnings;
    const CampaignFile file = ParseCampaignFile(Join(CampaignLines()), [&](const char* w) { warnings.emplace_back(w); });
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(file.nextCampaign, "Campaign2");
    EXPECT_FLOAT_EQ(file.minSpeed, 30.0f / 720.0f);
    EXPECT_FLOAT_EQ(file.maxSpeed, 60.0f / 720.0f);
    EXPECT_EQ(file.medalScores[2], 3000);
    EXPECT_EQ(file.requiredWaypoints, 2);
    ASSERT_EQ(file.defaultWaypoints.size(), 1u);
    ASSERT_EQ(file.events.size(), 3u);
    EXPECT_EQ(file.events[0].type, MapPoint::LZ);
    EXPECT_STREQ(file.events[0].name, "North");
    EXPECT_STREQ(file.events[0].text, "LZ");
    EXPECT_STREQ(file.events[1].mission, "Maps/Demo/Bridge.mis");
    EXPECT_STREQ(file.events[1].image2, "");
    EXPECT_STREQ(file.events[1].text, "Take\nthe\nbridge");
    EXPECT_STREQ(file.events[2].sound, "Cache.wav");
}

// An empty text fails on the version, just as a wrong version number does.
TEST(CampaignFile, FaultsGiveTheirMessages)
{
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {With(0, "2"), "Invalid campaign data file version"},
        {"", "Invalid campaign data file version"},
        {Cut(2), "Can't read path to map"},
        {Cut(3), "Can't read minimum move speed"},
        {With(4, "fast"), "Can't read maximum move speed"},
        {With(3, "0"), "Move speeds must be above 0"},
        {Cut(5), "Can't read minimum rain time"},
        {Cut(9), "Can't read mission start time"},
        {Cut(12), "Can't read campaign medal score."},
        {Cut(14), "Can't read number of times to call flare call."},
        {Cut(15), "Can't read mission briefing"},
        {Cut(16), "Can't read enemy intelligence."},
        {Cut(17), "Can't read required waypoints"},
        {Cut(18), "Can't read default origin"},
        {Cut(19), "Can't read numberOfDefaultWaypoints"},
        {Cut(20), "Can't read default waypoints"},
        {With(20, "10"), "Can't read default waypoints"},
        {With(19, "99999999"), "Can't read numberOfDefaultWaypoints (99999999 is outside 0 to 4096)"},
        {With(21, "7 1 1 Name Text"), "Unknown waypoint event type"},
        {With(21, "1 -5 1 Name Text"), "Bad waypoint event coordinate -5"},
        {With(22, "2 1 1 Maps/x.mis"), "Bad waypoint event: a name is missing"},
    };
    // SCOPED_TRACE labels a failed expectation with the message of the case being run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // No warning callback is passed, since every case here must stop with an error.
        EXPECT_EQ(ErrorOf([&] { ParseCampaignFile(c.text, nullptr); }), c.message);
    }
}

// Max rain 30 is below min rain 60, so it is raised to 60. Max sun 100 is below min sun 180, so it
// is raised to 180. Each raise adds one warning, in that order.
TEST(CampaignFile, MaximumTimesBelowTheirMinimumAreRaised)
{
    auto lines = CampaignLines();
    lines[6] = "30";
    lines[8] = "100";
    std::vector<std::string> warnings;
    const CampaignFile file = ParseCampaignFile(Join(lines), [&](const char* w) { warnings.emplace_back(w); });
    EXPECT_EQ(file.maxRainTime, 60);
    EXPECT_EQ(file.maxSunTime, 180);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Warning: maximum rain time must be >= minimum rain time.");
    EXPECT_EQ(warnings[1], "Warning: maximum sun time must be >= minimum sun time.");
}

TEST(CampaignFile, OverLongTextsAreCutToTheirFields)
{
    // A 600-character name is cut to 254 characters and a 600-character text to 256.
    const CampaignFile file = ParseCampaignFile(
        With(21, "1 10 20 " + std::string(600, 'N') + " " + std::string(600, 'T')) + "", nullptr);
    EXPECT_EQ(std::strlen(file.events[0].name), 254u);
    EXPECT_EQ(std::strlen(file.events[0].text), 256u);
    // A 200-character next campaign name is cut to 63 characters.
    const CampaignFile longNext = ParseCampaignFile(With(1, std::string(200, 'C')), nullptr);
    EXPECT_EQ(longNext.nextCampaign.size(), 63u);
}

TEST(TerrainTypes, NumbersOutsideAByteAreRefused)
{
    CampaignModel model;
    // The text alternates number lines and name lines; numbers 0 to 255 are accepted. Numbers
    // never defined, like 3, and any outside the range give null.
    model.Travel().ParseTerrainTypes("0\nGrass\n4\nRoad\n255\nSnow\n");
    EXPECT_STREQ(model.Travel().GetTerrainTypeName(4), "Road");
    EXPECT_STREQ(model.Travel().GetTerrainTypeName(255), "Snow");
    EXPECT_EQ(model.Travel().GetTerrainTypeName(3), nullptr);
    EXPECT_EQ(model.Travel().GetTerrainTypeName(-1), nullptr);
    EXPECT_EQ(model.Travel().GetTerrainTypeName(256), nullptr);
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"256\nLava\n", "Terrain type 256 in TerrainTypes.txt is outside 0 to 255"},
        {"-1\nLava\n", "Terrain type -1 in TerrainTypes.txt is outside 0 to 255"},
        {"3\n", "Read the index in TerrainTypes.txt but couldn't read the terrain type name."},
        {"Grass\n", "Bad terrain type number Grass in TerrainTypes.txt"},
    };
    // Each failed parse must leave the table read earlier in place, so type 4 still names Road.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf([&] { model.Travel().ParseTerrainTypes(c.text); }), c.message);
        EXPECT_STREQ(model.Travel().GetTerrainTypeName(4), "Road");
    }
    // Names are cut to 13 characters.
    model.Travel().ParseTerrainTypes("1\nAVeryLongTerrainName\n");
    EXPECT_STREQ(model.Travel().GetTerrainTypeName(1), "AVeryLongTerr");
}

namespace {

// Builds a definition from the minimum and maximum times, five zero lines, then the event entries.
std::string EventsText(const std::string& minimum, const std::string& maximum, const std::string& events)
{
    // The five zero lines fill the settings read between the times and the events, which include
    // the probability skip.
    return minimum + "\n" + maximum + "\n0\n0\n0\n0\n0\n" + events;
}

} // namespace

// A maximum equal to the minimum is refused just like a smaller one, as the 10 and 10 case shows.
TEST(RandomEventsFile, FaultsGiveTheirMessages)
{
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "Can't read minimumRandomEventTime in random events definition."},
        {"10\n", "Can't read maximumRandomEventTime in random events definition."},
        {"10\n10\n0\n0\n0\n0\n0\n",
         "maximumRandomEventTime (10) must be above minimumRandomEventTime (10) in random events definition."},
        {"20\n10\n0\n0\n0\n0\n0\n",
         "maximumRandomEventTime (10) must be above minimumRandomEventTime (20) in random events definition."},
        {"10\n20\n0\n0\n", "Can't read probability skip in random events definition."},
        {EventsText("10", "20", "None\nNone\n"), "Can't read associated event in random events definition."},
        {EventsText("10", "20", "None\nNone\n12\n1\n1\n1\n1\n1\n"),
         "Unknown associated event 12 in random events definition."},
        {EventsText("10", "20", "None\nNone\n9\n"),
         "Can't read filename associated with the load custom map random event."},
        {EventsText("10", "20", "None\nNone\n3\n1\n1\n"), "Can't read event weight in random events definition."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        RandomEvents events;
        EXPECT_EQ(ErrorOf([&] { events.Parse(c.text, SeededRandom(1)); }), c.message);
    }
}

// Type 9 reads a custom map filename before its five weights. The weight -5 is stored as 0 while
// the last weight stays 4, and a sound of "none" comes back empty. The countdown is drawn between
// the minimum 10 and the maximum 20.
TEST(RandomEventsFile, NegativeWeightsCountAsZero)
{
    RandomEvents events;
    events.Parse(EventsText("10", "20", "Icon.tga\nnone\n9\nMaps/x.mis\n-5\n1\n2\n3\n4\n"), SeededRandom(1));
    ASSERT_EQ(events.GetEvents().size(), 1u);
    EXPECT_EQ(events.GetEvents()[0].weights[0], 0);
    EXPECT_EQ(events.GetEvents()[0].weights[4], 4);
    EXPECT_EQ(events.GetEvents()[0].soundPath, "");
    EXPECT_EQ(events.GetEvents()[0].customMap, "Maps/x.mis");
    EXPECT_GE(events.GetCountdown(), 10.0f);
    EXPECT_LT(events.GetCountdown(), 20.0f);
}

// "Saves/Progress.dat" keeps the highest campaign reached.
TEST(CampaignProgress, RecordsTheHighestCampaignReached)
{
    struct Case {
        const char* before; // null: no file
        const char* campaign;
        int after;
    } cases[] = {
        {"2", "Campaign3", 3}, {"5", "Campaign3", 5}, {nullptr, "Campaign1", 1}, {nullptr, "campaign2", 2},
        {"1", "Campaign9", 1}, {"1", "Elsewhere", 1}, {"2\n", "Campaign1", 2},
        // A file that holds no campaign number is no progress: the next campaign writes anew.
        {"9", "Campaign3", 3}, {"12", "Campaign2", 2}, {"-4", "Campaign2", 2}, {"junk", "Campaign2", 2},
        {"3 and more", "Campaign2", 2}, {"", "Campaign1", 1},
    };
    // Worked cases from the table: "2" followed by Campaign3 records 3, while "5" followed by
    // Campaign3 keeps 5. With no file, "campaign2" records 2, so the name's case does not matter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.campaign);
        // The file is removed first, so no case reads what the case before it wrote.
        std::filesystem::remove("Saves/Progress.dat");
        if (c.before)
            WriteFile("Saves/Progress.dat", c.before);
        CampaignPlan::RecordProgress(c.campaign);
        EXPECT_EQ(CampaignPlan::ReadProgress(), c.after);
    }
    // Removes the file again, so it does not outlive the test.
    std::filesystem::remove("Saves/Progress.dat");
}
