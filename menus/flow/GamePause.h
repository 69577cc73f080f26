#pragma once

class Application;
class RunningMission;

// The pause the in-game menus hold over a single-player game while they are open: the game
// stops and its sounds pause; a game that was already paused stays as it was when the pause
// ends. A network game goes on.
class GamePause {
public:
    GamePause(Application& application, RunningMission& mission) : application(application), mission(mission) {}

    void Begin();
    void End();
    bool IsHeld() const { return held; }

private:
    Application& application;
    RunningMission& mission;
    bool held = false;
};
