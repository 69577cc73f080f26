// The chat line around the screens of the real program over the demo mission, as each screen's
// frame has it: an open line keeps the player's keys from the screen, a bound chat key opens it
// unless the screen takes every key (the save screen's name), and it shows over every screen.
#include "app/program/ScreenTable.h"
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/OptionsTables.h"
#include "app/options/OptionsScreen.h"
#include "menus/flow/EscMenu.h"
#include "menus/saves/Load.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"
#include "mission/input/ChatLine.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ScreenFramesTest : public DemoProgramFixture {
protected:
    ScreenFramesTest() { commandLine = "-win -w 800 -h 600 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    // The chat line's band at the left of the frame, where its typed text starts.
    std::vector<std::uint32_t> ChatBand()
    {
        Device* device = application->GetDevice();
        const std::vector<std::uint32_t> frame = ReadFrame(device);
        const int width = device->GetTargetWidth();
        const int top = device->GetTargetHeight() - ChatLine::BottomOffset;
        std::vector<std::uint32_t> band;
        for (int y = top; y < top + ChatLine::BackgroundHeight; ++y)
            for (int x = 0; x < 100; ++x)
                band.push_back(frame[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
        return band;
    }
};

TEST_F(ScreenFramesTest, EachScreenOffersItsKeysToTheChatLineAndShowsItAsItsFrameSays)
{
    ChatLine& line = ChatLine::Instance();
    Options::Instance()->BindKey('T', FindAction("Send Personal Message"));
    Save* save = Screens().Get<Save>();
    const struct {
        const char* name;
        GameState* screen;
        bool bindingOpensLine;
        bool lineShown;
    } cases[] = {
        {"escape menu", Screens().Get<EscMenu>(), true, true},
        {"load", Screens().Get<Load>(), true, true},
        {"save", save, false, true},
        {"options", Screens().Get<OptionsScreen>(), true, true},
        {"main menu's load", Screens().Get<LoadGame>(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened from the escape menu over the running game, as the player opens them.
        application->SetState(Screens().Get<EscMenu>());
        application->SetState(c.screen);
        ASSERT_EQ(application->GetState(), c.screen);

        // The open line keeps the key: the screen stays, the save's name stays empty.
        const bool naming = c.screen == save;
        line.Clear();
        line.BeginTyping();
        play.Tap(SDL_SCANCODE_T);
        EXPECT_EQ(application->GetState(), c.screen);
        EXPECT_TRUE(line.IsOpen());
        if (naming)
            EXPECT_EQ(save->GetName(), "");
        const std::vector<std::uint32_t> open = ChatBand();
        line.Clear();
        play.Turn();
        const std::vector<std::uint32_t> closed = ChatBand();
        EXPECT_EQ(open != closed, c.lineShown);

        // The bound key opens the line, unless the screen took it.
        play.Tap(SDL_SCANCODE_T);
        EXPECT_EQ(line.IsOpen(), c.bindingOpensLine);
        if (naming)
            EXPECT_EQ(save->GetName(), "t");
        line.Clear();
        application->SetState(play.mission);
    }
}

} // namespace
