#pragma once

// The saved games as the screens over the mission make and open them: the save screen, the
// escape menu's restart and the load screens. The mission implements it.
class GameSaves {
public:
    // Writes the game to the path through a temporary file put in its place once whole; true, or
    // q3DError naming the failure.
    virtual bool Save(const char* path) = 0;
    // Loads the saved game at the path and goes to its screen; false, the game going on as it was,
    // for a file that is missing or bad.
    virtual bool LoadSavedGame(const char* path) = 0;
    // True while LoadSavedGame runs: the screen it leaves for the loaded game is left in the
    // middle of the load.
    virtual bool IsLoadingSavedGame() const = 0;
    // The wall clock becomes the save time the next save carries: a save the player makes from
    // the game stamps it first.
    virtual void StampSaveTime() = 0;

protected:
    GameSaves() = default;
    ~GameSaves() = default;
};
