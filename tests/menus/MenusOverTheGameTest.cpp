// The in-game menus opened from the escape menu over the running demo mission, in a window
// larger than the menus' page: the options' page stands on black, not on the game's sky colour
// the frame was cleared with, and the load panel is paper through which the game does not show.
#include "app/program/ScreenTable.h"
#include "tests/mission/DemoProgramFixture.h"
#include "tests/support/FramePixels.h"

#include "app/framework/Application.h"
#include "app/framework/Widget.h"
#include "app/options/OptionsScreen.h"
#include "menus/flow/EscMenu.h"
#include "menus/saves/Load.h"
#include "mission/MissionState.h"
#include "renderer/Device.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Width = 1024, Height = 768;
constexpr int X0 = (Width - 800) / 2, Y0 = (Height - 600) / 2;

// The mean of each channel over a block of the frame.
struct Colour {
    double red = 0.0, green = 0.0, blue = 0.0;
};

Colour Mean(const std::vector<std::uint32_t>& frame, int x0, int y0, int w, int h)
{
    Colour mean;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t p = frame[std::size_t(y) * Width + std::size_t(x)];
            mean.red += double((p >> 16) & 0xFF);
            mean.green += double((p >> 8) & 0xFF);
            mean.blue += double(p & 0xFF);
        }
    const double n = double(w) * double(h);
    return {mean.red / n, mean.green / n, mean.blue / n};
}

double Distance(const Colour& a, const Colour& b)
{
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

class MenusOverTheGameTest : public DemoProgramFixture {
protected:
    MenusOverTheGameTest() { commandLine = "-win -w 1024 -h 768 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"; }

    void ClickOn(const Widget* widget)
    {
        ASSERT_NE(widget, nullptr);
        const int x = widget->x + widget->width / 2, y = widget->y + widget->height / 2;
        SDL_Window* window = play.window->GetSdlWindow();
        scriptedinput::PushMotion(window, x, y, 0, 0);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, x, y);
        play.Turn();
        scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, x, y);
        play.Turn();
    }

    EscMenu* OpenEscapeMenu()
    {
        play.mission->hud.screenFade = 0.0f;
        play.Turn(3);
        play.Tap(SDL_SCANCODE_ESCAPE);
        EscMenu* menu = Screens().Get<EscMenu>();
        EXPECT_EQ(application->GetState(), menu);
        play.Turn();
        return menu;
    }
};

TEST_F(MenusOverTheGameTest, OptionsFromTheEscapeMenuStandOnBlackNotOnTheGamesSky)
{
    Device* device = application->GetDevice();
    ASSERT_EQ(device->GetTargetWidth(), Width);
    EscMenu* menu = OpenEscapeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickOn(menu->GetButton(EscMenu::OptionsButton)));
    ASSERT_EQ(application->GetState(), Screens().Get<OptionsScreen>());
    play.Turn();
    // Left and above the options' page: black, not the colour the game clears its frames with.
    std::uint32_t clear = 0;
    device->GetClearColor(&clear);
    const Colour cleared{double((clear >> 16) & 0xFF), double((clear >> 8) & 0xFF), double(clear & 0xFF)};
    ASSERT_GT(Distance(cleared, Colour{}), 30.0) << "the game clears to black: nothing to tell apart";
    const std::vector<std::uint32_t> frame = ReadFrame(device);
    for (const Colour& block : {Mean(frame, 10, 300, 80, 200), Mean(frame, 300, 10, 400, 60)})
        EXPECT_LT(Distance(block, Colour{}), 3.0) << block.red << " " << block.green << " " << block.blue;
    // The page itself still stands in the middle.
    const Colour page = Mean(frame, X0 + 300, Y0 + 450, 100, 20);
    EXPECT_GT(Distance(page, Colour{}), 100.0);
}

TEST_F(MenusOverTheGameTest, TheLoadPanelHidesTheGameUnderIt)
{
    Device* device = application->GetDevice();
    EscMenu* menu = OpenEscapeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickOn(menu->GetButton(EscMenu::LoadButton)));
    ASSERT_EQ(application->GetState(), Screens().Get<Load>());
    play.Turn();
    // A block of the panel's paper below the list and above the buttons, where nothing is written:
    // the paper's own colour, whatever the game draws under it.
    const Colour paper = Mean(ReadFrame(device), X0 + 300, Y0 + 500, 120, 30);
    const Colour expected{0xE6, 0xDE, 0xC2};
    EXPECT_LT(Distance(paper, expected), 6.0) << paper.red << " " << paper.green << " " << paper.blue;
}

} // namespace
