#pragma once

// The main loop of the program that runs in the test's process, one turn at a time: the window's
// messages, then a frame. A wait turns it until its condition holds or the run harness's limit
// passes.
#include "tests/app/ProgramRun.h"

#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/framework/Widget.h"
#include "app/program/Program.h"
#include "mission/input/ChatLine.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>

namespace programrun {

inline void TurnMainLoop()
{
    platform::os::Message message;
    while (platform::os::TakeMessage(message))
        platform::os::DispatchMessage(message);
    Application::Instance()->Update();
    Application::Instance()->Draw();
}

inline GameState* CurrentScreen() { return Application::Instance()->GetState(); }

inline SDL_Window* ProgramWindow() { return Program().window->GetSdlWindow(); }

// A left click in the middle of the widget, each step a turn of the main loop; false for a widget
// that is not there to click.
inline bool ClickWidgetHere(const Widget* widget)
{
    if (!widget || !widget->visible || !widget->enabled)
        return false;
    const int x = widget->x + widget->width / 2, y = widget->y + widget->height / 2;
    int fromX = 0, fromY = 0;
    SDL_GetMouseState(&fromX, &fromY);
    scriptedinput::PushMotion(ProgramWindow(), x, y, x - fromX, y - fromY);
    TurnMainLoop();
    scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, true, x, y);
    TurnMainLoop();
    scriptedinput::PushButton(ProgramWindow(), SDL_BUTTON_LEFT, false, x, y);
    TurnMainLoop();
    return true;
}

// A key pressed and let go, each a turn of the main loop.
inline void PressKeyHere(SDL_Scancode key)
{
    scriptedinput::PushKey(ProgramWindow(), key, true);
    TurnMainLoop();
    scriptedinput::PushKey(ProgramWindow(), key, false);
    TurnMainLoop();
}

// The chat key opens the line, the text (lower-case letters, digits, blanks and slashes) is typed
// and Enter sends it, each key pressed and let go in a turn of the main loop, as a player types.
inline void TypeChatLineHere(const std::string& text)
{
    const auto press = [](SDL_Scancode key) {
        scriptedinput::PushKey(ProgramWindow(), key, true);
        scriptedinput::PushKey(ProgramWindow(), key, false);
        TurnMainLoop();
    };
    ChatLine& line = ChatLine::Instance();
    press(SDL_SCANCODE_APOSTROPHE);
    ASSERT_TRUE(line.IsOpen());
    for (char c : text) {
        if (c == '/')
            press(SDL_SCANCODE_SLASH);
        else if (c == ' ')
            press(SDL_SCANCODE_SPACE);
        else if (c >= '1' && c <= '9')
            press(SDL_Scancode(SDL_SCANCODE_1 + (c - '1')));
        else if (c == '0')
            press(SDL_SCANCODE_0);
        else
            press(SDL_Scancode(SDL_SCANCODE_A + (c - 'a')));
    }
    EXPECT_STREQ(line.GetText(), text.c_str());
    press(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.IsOpen());
}

inline bool TurnMainLoopUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + ProgramRun::WaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        TurnMainLoop();
    }
    return true;
}

// Whether the copy logged the squads of the player slots 0 to players - 1 as arrived. A squad may
// be logged twice (once more when the running game brings it), so slots are counted, not lines.
// A copy that asked the host for the running game has its squads once it has loaded that game:
// until then its loop is held by the load, and what it logs of the others comes late.
inline bool SquadsArrived(const ProgramRun& run, int players)
{
    if (run.CountInLog("Asked the server for the running game") > run.CountInLog("Loaded the running game from the server"))
        return false;
    for (int slot = 0; slot < players; ++slot)
        if (run.CountInLog("Squad of player " + std::to_string(slot) + " arrived") == 0)
            return false;
    return true;
}

} // namespace programrun
