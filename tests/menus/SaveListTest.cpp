// The saved-game list of the load and save screens, read from files the test writes: the order
// by the time in each file's header, the greying of saves of another format or unreadable, the
// multiplayer companions left out, the bound on the count, and whole names for load and delete.
#include "app/program/ScreenTable.h"
#include "menus/flow/SaveList.h"
#include "menus/flow/SaveListPanel.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/Save.h"
#include "tests/app/AppFixture.h"
#include "tests/menus/SaveFiles.h"

#include "app/framework/Application.h"
#include "platform/os/VirtualKeys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class SaveListTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        fs::create_directory("Saves");
    }

    // A save's header: version byte, then the time little-endian, then what the test adds.
    static void WriteSave(const std::string& name, int version, std::int64_t time, std::size_t extra = 16)
    {
        WriteBytes("Saves/" + name + ".sav", SaveHeaderBytes(version, time, extra));
    }

    static std::vector<std::string> Names(const SaveList& list)
    {
        std::vector<std::string> names;
        for (const SaveEntry& entry : list.Entries())
            names.push_back(entry.name);
        return names;
    }
};

TEST_F(SaveListTest, TheNewestByTheHeadersTimeComesFirstWhateverTheFilesTimes)
{
    // Written newest first, so the file system's times say the opposite of the headers.
    WriteSave("middle", 16, 2000000);
    WriteSave("oldest", 16, 1000000);
    WriteSave("newest", 16, 3000000);
    WriteSave("alsoMiddle", 16, 2000000);
    const fs::file_time_type now = fs::file_time_type::clock::now();
    fs::last_write_time("Saves/oldest.sav", now + std::chrono::hours(1));
    SaveList list;
    list.Build();
    // Equal times keep the listing's name order.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"newest", "alsoMiddle", "middle", "oldest"}));
}

TEST_F(SaveListTest, SavesOfAnotherFormatOrUnreadableAreListedGreyAndCompanionsAreLeftOut)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int version;
        bool valid;
        bool dated;
    };
    const Case cases[] = {
        {"current", {16, 0x00, 0xE1, 0xF5, 0x05}, 16, true, true},
        {"older", {15, 0x00, 0xE1, 0xF5, 0x05}, 15, false, true},
        {"empty", {}, 3, false, false},
        {"noTime", {16, 1, 2}, 16, true, false},
        {"ancient", {2, 1, 2, 3, 4}, 2, false, false},
    };
    for (const Case& c : cases)
        WriteBytes(std::string("Saves/") + c.name + ".sav", c.bytes);
    // A multiplayer save and its companion; a folder named like a save.
    WriteSave("network", 16, 5);
    WriteText("Saves/network.msv", "x");
    fs::create_directory("Saves/folder.sav");
    SaveList list;
    list.Build();
    ASSERT_EQ(list.Count(), int(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveEntry* found = nullptr;
        for (const SaveEntry& entry : list.Entries())
            if (entry.name == c.name)
                found = &entry;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->version, c.version);
        EXPECT_EQ(found->IsValid(), c.valid);
        EXPECT_EQ(!found->dateText.empty(), c.dated);
    }
}

TEST_F(SaveListTest, TheDateReadsMonthDayYearHourMinuteInLocalTime)
{
    const char* zone = std::getenv("TZ");
    const std::string kept = zone ? zone : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    // 2026-03-07 09:05 UTC.
    EXPECT_EQ(SaveList::FormatDate(1772874300), "3/7/2026 09:05");
    if (zone)
        setenv("TZ", kept.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(SaveListTest, AtMost256AreListed)
{
    for (int i = 0; i < 300; ++i)
        WriteSave("save" + std::to_string(i), 16, i, 0);
    SaveList list;
    list.Build();
    EXPECT_EQ(list.Count(), SaveList::MaxEntries);
}

TEST_F(SaveListTest, ALongNameIsCutOnlyForDisplayAndDeletedWhole)
{
    const std::string longName = "a-very-long-save-name-beyond-the-row-width";
    const std::string cutTwin = longName.substr(0, SaveEntry::DisplayNameSize);
    WriteSave(longName, 16, 20);
    WriteSave(cutTwin, 16, 10);
    SaveListPanel panel(*Application::Instance());
    panel.Rebuild();
    ASSERT_EQ(panel.list.Count(), 2);
    EXPECT_EQ(panel.list.At(0)->name, longName);
    EXPECT_EQ(panel.list.At(0)->DisplayName(), cutTwin);
    ASSERT_TRUE(panel.Select(0, true));
    EXPECT_EQ(panel.GetSelected(), longName);
    EXPECT_EQ(panel.list.PathOf(panel.GetSelected()), "Saves/" + longName + ".sav");

    // The first press asks; the second deletes the whole name and leaves its cut twin.
    panel.PressDelete();
    EXPECT_TRUE(panel.IsDeletePending());
    EXPECT_TRUE(fs::exists("Saves/" + longName + ".sav"));
    EXPECT_STREQ(Application::Instance()->GetCenterMessage(), SaveListPanel::DeletePrompt);
    panel.PressDelete();
    EXPECT_FALSE(fs::exists("Saves/" + longName + ".sav"));
    EXPECT_TRUE(fs::exists("Saves/" + cutTwin + ".sav"));
    EXPECT_EQ(panel.list.Count(), 1);
    EXPECT_TRUE(panel.GetSelected().empty());
}

TEST_F(SaveListTest, AGreyRowIsNotSelectedWhereOnlyReadableSavesMayBe)
{
    WriteSave("current", 16, 20);
    WriteSave("older", 15, 10);
    SaveListPanel panel(*Application::Instance());
    panel.Rebuild();
    EXPECT_FALSE(panel.Select(1, true));
    EXPECT_TRUE(panel.GetSelected().empty());
    ASSERT_TRUE(panel.Select(1, false));
    EXPECT_EQ(panel.GetSelected(), "older");
    EXPECT_FALSE(panel.IsSelectedValid());
    EXPECT_FALSE(panel.Select(2, false));
}

TEST_F(SaveListTest, TheDeletePressRunsOutWithItsMessage)
{
    WriteSave("one", 16, 20);
    SaveListPanel panel(*Application::Instance());
    panel.Rebuild();
    ASSERT_TRUE(panel.Select(0, true));
    panel.PressDelete();
    Application::Instance()->ClearCenterMessage();
    panel.Update();
    EXPECT_FALSE(panel.IsDeletePending());
    // Pressed again after the message ran out: it only asks again.
    panel.PressDelete();
    EXPECT_TRUE(fs::exists("Saves/one.sav"));
    EXPECT_TRUE(panel.IsDeletePending());
}

} // namespace

namespace {

TEST_F(SaveListTest, TheSaveNameTakesEighteenCharactersAndBackspaceTakesTheLast)
{
    Save* save = Screens().Get<Save>();
    save->SetName("");
    for (int i = 0; i < 19; ++i)
        save->KeyDown(i % 2 ? '7' : 'Q');
    EXPECT_EQ(save->GetName(), "q7q7q7q7q7q7q7q7q7");
    save->KeyDown(platform::os::VK_BACK);
    EXPECT_EQ(save->GetName(), "q7q7q7q7q7q7q7q7q");
    // An empty name saves nothing.
    save->SetName("");
    EXPECT_FALSE(save->SaveNamed());
}

} // namespace

namespace {

// Continue loads the save read or written last: the greatest access time, the first listed on a
// tie, whatever its header says.
TEST_F(SaveListTest, ContinueTakesTheSaveAccessedLast)
{
    struct Save {
        const char* name;
        int accessHoursAgo;
    };
    struct Case {
        const char* name;
        std::vector<Save> saves;
        const char* latest;
    } cases[] = {
        {"the one read last", {{"old", 5}, {"read", 0}, {"mid", 1}}, "Saves/read.sav"},
        {"a tie goes to the first listed", {{"b", 2}, {"a", 2}}, "Saves/a.sav"},
        {"none", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Saves");
        fs::create_directory("Saves");
        const std::time_t now = std::time(nullptr);
        for (std::size_t i = 0; i < c.saves.size(); ++i) {
            const Save& save = c.saves[i];
            // The header's time contradicts the access time: the first written is the newest.
            WriteSave(save.name, 16, 9000000 - std::int64_t(i));
            const std::string path = std::string("Saves/") + save.name + ".sav";
            timespec times[2] = {{now - save.accessHoursAgo * 3600, 0}, {0, UTIME_OMIT}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
        }
        EXPECT_EQ(MainMenu::FindLatestSave(), c.latest);
    }
}

} // namespace
