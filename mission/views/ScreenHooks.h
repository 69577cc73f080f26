#pragma once

#include <functional>
#include <string>

// What the screens above the mission do for it, installed by them (the mission sits below the
// menus and the campaign). Each is empty until its screen exists.
struct ScreenHooks {
    // The way back to the main menu. Without it the program quits on leaving.
    std::function<void()> returnToMainMenu;
    // The screens Escape leads to; empty: Escape leaves the level.
    std::function<void()> openEscapeMenu;
    // Whether the escape menu is the current screen; empty: it never is.
    std::function<bool()> isEscapeMenuCurrent;
    std::function<void(bool networkGame, const std::string& nextMap)> openDebriefing;
    // The screen a saved game of a running campaign comes back to, by the state kind it was saved
    // in (0 the route planning, 1 the campaign screen); without it the main menu.
    std::function<void(int kind)> openCampaignScreen;
};
