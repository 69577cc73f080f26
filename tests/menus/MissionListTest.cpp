/*
 * Checks how the tutorial and user-mission lists are built from files written into the working
 * folder: each case writes mission or campaign files, calls BuildList on the screen from the
 * screen table and compares GetEntries, and where a case names a text, the log lines added during
 * that build. Every mission file is a copy of the demo mission, loaded once in SetUp, with its
 * title field rewritten, so only the title tells the entries apart. A last table checks the
 * mapping from time and weather to light and rain.
 */
#include "app/program/ScreenTable.h"
#include "tests/menus/ScreenFixture.h"

#include "menus/front/Tutorials.h"
#include "menus/front/UserMissions.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The demo mission's bytes under another title (the title field follows the 4-byte version).
std::vector<std::uint8_t> MissionTitled(const std::vector<std::uint8_t>& demo, const std::string& title)
{
    std::vector<std::uint8_t> copy = demo;
    // All 256 bytes of the field are rewritten, the ones past the new title with zero, so no tail
    // of the demo's own title is left behind.
    for (std::size_t i = 0; i < 256; ++i)
        copy[4 + i] = i < title.size() ? std::uint8_t(title[i]) : 0;
    return copy;
}

class MissionListTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        std::string path = BEXAL_DATA_DIR;
        path += "/Maps/Demo/Demo.mis";
        demo = ReadBytes(path);
        // 4 version bytes plus the 256-byte title field: MissionTitled writes up to byte 259, so a
        // shorter file would be written past its end.
        ASSERT_GT(demo.size(), 260u);
    }

    std::vector<std::uint8_t> demo;
};

TEST_F(MissionListTest, TitlesAndDamagedFilesNeverEndTheProgram)
{
    std::filesystem::create_directories("Maps/Tutorials");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* listedAs; // null: not listed
        const char* logged;   // null: nothing logged
    } cases[] = {
        {"plain", MissionTitled(demo, "Night Raid"), "Night Raid", nullptr},
        {"bytes above 127", MissionTitled(demo, "Caf\xe9 \x93Raid\x94"), "CafX XRaidX", "tut01.mis holds characters above 127"},
        {"too short", std::vector<std::uint8_t>(demo.begin(), demo.begin() + 100), nullptr, "tut01.mis"},
        {"empty", {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // tut02 is written again in each case as a valid file; it shows up only when tut01 loads,
        // since a failing tutorial stops the list before it.
        WriteBytes("Maps/Tutorials/tut01.mis", c.bytes);
        WriteBytes("Maps/Tutorials/tut02.mis", MissionTitled(demo, "Second"));
        // Only what this case's build logs is searched, not the lines earlier cases left; a case
        // with no text checks nothing in the log.
        const std::size_t logBefore = Log().size();
        Tutorials* tutorials = Screens().Get<Tutorials>();
        tutorials->BuildList();
        // A tutorial that does not load ends the list there.
        ASSERT_EQ(tutorials->GetEntries().size(), c.listedAs ? 2u : 0u);
        if (c.listedAs) {
            EXPECT_EQ(tutorials->GetEntries()[0].title, c.listedAs);
        }
        if (c.logged) {
            EXPECT_NE(Log().substr(logBefore).find(c.logged), std::string::npos) << Log();
        }
    }
}

TEST_F(MissionListTest, UserMissionsListFoldersAndTheCampaignsReached)
{
    for (const char* folder : {"Zulu", "Alpha", "Campaign1", "campaign2", "Campaign3", "tWorld", "SharedObj"})
        std::filesystem::create_directories(std::string("Maps/") + folder);
    // tWorld and SharedObj hold a mission yet are never expected in any case, and NoMission holds
    // none, so it is never listed.
    for (const char* folder : {"Zulu", "Alpha", "Campaign1", "campaign2", "Campaign3", "tWorld", "SharedObj"})
        WriteBytes(std::string("Maps/") + folder + "/mission.mis", MissionTitled(demo, folder));
    std::filesystem::create_directories("Maps/NoMission");
    WriteBytes("Maps/NoMission/readme.txt", {});
    struct Case {
        const char* progress; // null: no file
        std::vector<std::string> titles;
    } cases[] = {
        {nullptr, {"Alpha", "Campaign1", "Zulu"}},
        {"2", {"Alpha", "Campaign1", "Zulu", "campaign2"}},
        {"3", {"Alpha", "Campaign1", "Campaign3", "Zulu", "campaign2"}},
        {"junk", {"Alpha", "Campaign1", "Zulu"}},
        {"12", {"Alpha", "Campaign1", "Zulu"}},
        {"9", {"Alpha", "Campaign1", "Zulu"}},
        {"3 and more", {"Alpha", "Campaign1", "Zulu"}},
    };
    std::filesystem::create_directories("Saves");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress ? c.progress : "none");
        // Removed first so a progress file from the previous case does not carry into a case that
        // expects none.
        std::filesystem::remove("Saves/Progress.dat");
        if (c.progress)
            WriteText("Saves/Progress.dat", c.progress);
        UserMissions* missions = Screens().Get<UserMissions>();
        missions->BuildList(true, false);
        std::vector<std::string> titles;
        for (const auto& entry : missions->GetEntries())
            titles.push_back(entry.title);
        EXPECT_EQ(titles, c.titles);
    }
}

TEST_F(MissionListTest, ACampaignsObjectivesAreListedWhenTheyLoadAndStayInsideTheGame)
{
    // The campaign file's lines up to its objectives; each case adds objective lines of the form
    // kind, x, y, mission path, image, two fields, title.
    const std::string head = "1\nNone\nMaps/Raid/Map\n150\n450\n120\n240\n600\n900\n480\n4320\n500\n1000\n2000\n1\n"
                             "Briefing.\nIntelligence.\n2\n0\n0\n1 30 220 Alpha Landing zone\n";
    struct Case {
        const char* name;
        std::string campaign;
        std::vector<std::string> paths; // after the campaign's own entry
        const char* logged;             // null: nothing logged
    } cases[] = {
        {"one objective", head + "2 128 120 Maps/Raid/Farm.mis Farm.tga None None The Farm\n", {"Maps/Raid/Farm.mis"}, nullptr},
        {"two objectives, sorted", head + "2 128 120 Maps/Raid/Mill.mis M.tga None None Mill\n"
                                          "2 40 40 Maps/Raid/Farm.mis F.tga None None Farm\n",
         {"Maps/Raid/Farm.mis", "Maps/Raid/Mill.mis"}, nullptr},
        {"a mission that does not load", head + "2 128 120 Maps/Raid/Gone.mis G.tga None None Gone\n", {}, nullptr},
        {"out of the game's folders", head + "2 128 120 ../Farm.mis F.tga None None Farm\n", {}, "../Farm.mis refused"},
        {"from the root", head + "2 128 120 /Maps/Raid/Farm.mis F.tga None None Farm\n", {}, "/Maps/Raid/Farm.mis refused"},
        {"a damaged campaign file", "1\nNone\n", {}, "Maps/Raid/campaign.txt"},
    };
    std::filesystem::create_directories("Maps/Raid");
    WriteBytes("Maps/Raid/Farm.mis", MissionTitled(demo, "Farm"));
    WriteBytes("Maps/Raid/Mill.mis", MissionTitled(demo, "Mill"));
    // A loadable mission outside Maps: the "../Farm.mis" case expects a refusal in the log, not a
    // silent skip for a missing file.
    WriteBytes("Farm.mis", MissionTitled(demo, "Outside"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("Maps/Raid/campaign.txt", c.campaign);
        const std::size_t logBefore = Log().size();
        UserMissions* missions = Screens().Get<UserMissions>();
        missions->BuildList(true, false);
        std::vector<std::string> paths;
        for (const auto& entry : missions->GetEntries())
            paths.push_back(entry.path);
        std::vector<std::string> expected = c.paths;
        // The campaign's own entry comes after its objectives in every case, even when the
        // campaign file is damaged.
        expected.push_back("Raid");
        EXPECT_EQ(paths, expected);
        for (const auto& entry : missions->GetEntries())
            EXPECT_EQ(entry.campaign, entry.path == "Raid") << entry.path;
        if (c.logged) {
            EXPECT_NE(Log().substr(logBefore).find(c.logged), std::string::npos) << Log();
        }
    }
}

TEST_F(MissionListTest, TimeAndWeatherGiveTheMissionsLight)
{
    struct Case {
        int time, weather;
        bool plain;
        int timeOfDay;
        bool raining;
    } cases[] = {
        {UserMissions::Dusk, UserMissions::Clear, false, 2, false}, {UserMissions::Day, UserMissions::Clear, false, 0, false},
        {UserMissions::Night, UserMissions::Clear, false, 1, false}, {UserMissions::Dusk, UserMissions::Raining, false, 3, true},
        {UserMissions::Day, UserMissions::Raining, false, 3, true},  {UserMissions::Night, UserMissions::Raining, false, 4, true},
        {UserMissions::Night, UserMissions::Raining, true, 0, false},
    };
    for (const Case& c : cases) {
        // Set to values no case expects, so an output MissionWeather leaves unwritten fails the
        // check.
        int timeOfDay = -1;
        bool raining = true;
        UserMissions::MissionWeather(c.time, c.weather, c.plain, &timeOfDay, &raining);
        EXPECT_EQ(timeOfDay, c.timeOfDay) << c.time << " " << c.weather;
        EXPECT_EQ(raining, c.raining) << c.time << " " << c.weather;
    }
}

} // namespace
