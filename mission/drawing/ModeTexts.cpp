/*
 * Hands each of the game mode's HUD texts to the application's message display, one call per text.
 */
#include "mission/drawing/ModeTexts.h"

#include "app/framework/Application.h"
#include "mission/modes/GameMode.h"

#include <string>

void ShowModeTexts(Application& application, const GameMode& mode)
{
    for (const std::string& text : mode.HudTexts())
        application.ShowMessageText(-1, text.c_str());
}
