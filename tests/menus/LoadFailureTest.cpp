// A menu picture that does not load ends the program with the words that screen uses for it.
#include "app/program/ScreenTable.h"
#include "tests/menus/FrontEndFixture.h"

#include "menus/campaign/RosterSelection.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/front/HighScores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class LoadFailureTest : public FrontEndTest {
protected:
    // Takes one file out of the linked demo data: every linked folder on its way becomes a folder
    // of links to what it held, and the file's own link goes.
    void HideDemoFile(const std::filesystem::path& relative)
    {
        namespace fs = std::filesystem;
        fs::path at = fs::current_path();
        for (const fs::path& part : relative.parent_path()) {
            at /= part;
            if (!fs::is_symlink(at))
                continue;
            const fs::path target = fs::read_symlink(at);
            fs::remove(at);
            fs::create_directory(at);
            for (const fs::directory_entry& entry : fs::directory_iterator(target)) {
                if (entry.is_directory())
                    fs::create_directory_symlink(entry.path(), at / entry.path().filename());
                else
                    fs::create_symlink(entry.path(), at / entry.path().filename());
            }
        }
        ASSERT_TRUE(fs::remove(at / relative.filename())) << relative;
    }
};

TEST_F(LoadFailureTest, AMissingMenuPictureIsToldInTheScreensOwnWords)
{
    const struct {
        const char* hidden;
        std::function<GameState*(ScreenTable&)> screen;
        const char* text;
    } cases[] = {
        {"GameData/Menus/PlayerConfig/modelOverlay.tga", [](ScreenTable& s) { return s.Get<PlayerConfig>(); },
         "GameData/Menus/PlayerConfig/modelOverlay.tga"},
        {"GameData/Menus/RosterSelection/DeadSoldierOverlay.tga", [](ScreenTable& s) { return s.Get<RosterSelection>(); },
         "GameData/Menus/RosterSelection/DeadSoldierOverlay.tga"},
        {"GameData/Menus/RosterTraining/EmptySlot.tga", [](ScreenTable& s) { return s.Get<RosterTraining>(); },
         "Can't open GameData/Menus/RosterTraining/EmptySlot.tga"},
        {"GameData/Menus/EnterHighScore/backdrop.tga", [](ScreenTable& s) { return s.Get<EnterHighScoreState>(); },
         "Can't load GameData/Menus/EnterhighScore/backdrop.tga"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hidden);
        Start(800, 600);
        HideDemoFile(c.hidden);
        // The program ends with the words as its exit message.
        application->SetState(c.screen(Screens()));
        EXPECT_EQ(application->GetState(), nullptr);
        EXPECT_TRUE(application->EndsOnError());
        EXPECT_STREQ(application->GetExitMessage(), c.text);
        TearDown();
    }
}

// The words for each way of telling, for a path as the screen names it.
TEST(LoadFailureText, EachScreensWordsNameThePathAsGiven)
{
    const struct {
        LoadFailure failure;
        const char* bitmapError;
        const char* text;
    } cases[] = {
        {{}, "Can't open GameData/Menus/A/b.tga", "Can't load Menus/A/b.tga"},
        {{LoadFailure::Says::CantLoadBecause}, "the file is truncated", "Can't load Menus/A/b.tga: the file is truncated"},
        {{LoadFailure::Says::Path}, "Can't open GameData/Menus/A/b.tga", "Menus/A/b.tga"},
        {{LoadFailure::Says::BitmapError}, "Can't open GameData/Menus/A/b.tga", "Can't open GameData/Menus/A/b.tga"},
        {{LoadFailure::Says::BitmapError}, nullptr, "Can't load Menus/A/b.tga"},
        {LoadFailure::Text("Can't load the art"), "Can't open GameData/Menus/A/b.tga", "Can't load the art"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.failure.Say("Menus/A/b.tga", c.bitmapError), c.text);
}

} // namespace
