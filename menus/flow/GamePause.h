#pragma once

class Application;
struct MissionAccess;

// The pause the in-game load and save screens hold while they are open. A game played alone
// stops and its sounds pause; one that was already paused stays as it was when the pause ends.
// A network game goes on: its host tells the players the game is paused, and that it goes on
// when the screen closes, unless the screen is left for a saved game the host is loading, which
// brings its own pause.
class GamePause {
public:
    GamePause(Application& application, const MissionAccess& mission) : application(application), mission(mission) {}

    void Begin();
    void End();

private:
    Application& application;
    const MissionAccess& mission;
    bool held = false;
    bool toldPlayers = false;
};

// The sounds of a game played alone, paused once while a menu over it is open and resumed when
// it closes; the game itself runs on. A network game's sounds play on.
class SoundPause {
public:
    SoundPause(Application& application, const MissionAccess& mission) : application(application), mission(mission) {}

    void Begin();
    void End();
    bool IsHeld() const { return held; }

private:
    Application& application;
    const MissionAccess& mission;
    bool held = false;
};
