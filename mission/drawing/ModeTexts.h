#pragma once

class Application;
class GameMode;

// The game mode's texts over the running level (its status line, the countdowns and the limits),
// shown for the frame that draws them.
void ShowModeTexts(Application& application, const GameMode& mode);
