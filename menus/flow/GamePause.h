#pragma once

class Application;

// The pause the in-game menus hold over a single-player game while they are open: the game
// stops and its sounds pause; a game that was already paused stays as it was when the pause
// ends. A network game goes on.
class GamePause {
public:
    explicit GamePause(Application& application) : application(application) {}

    void Begin();
    void End();
    bool IsHeld() const { return held; }

private:
    Application& application;
    bool held = false;
};
