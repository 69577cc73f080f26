#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/GamePause.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/SaveListPanel.h"

#include <memory>
#include <string>

class D3DBitmap;
class ImageButton;
class Sprite;

// What the load and save screens share: the saved-game list with its rows from (210, 115) of the
// centred layout and its bar at (585, 115), the selected name above it, and Cancel. The in-game
// screens show the running game behind their overlay, hold the game paused while open and go back
// to the screen they came from; over a network game the host hosts they list its own saves. The
// main menu's screen stands on its backdrop. The chat line takes
// the keys while typed; the game under the screen draws it, or the screen itself when no level is
// loaded.
class SaveListScreen : public MenuScreen {
public:
    ~SaveListScreen() override;

    int Leave() override;

    SaveListPanel& Panel() { return panel; }
    ImageButton* GetCancelButton() const { return cancelButton; }

    // The scroll bar's x in the layout, and the room a date leaves before it.
    static constexpr int ScrollBarX = 585;
    static constexpr int DateGap = 6;

protected:
    // The folder holds the screen's images ("GameData/Menus/Load/"): backdrop, overlay, buttons
    // and scroll bar.
    SaveListScreen(const ScreenContext& context, const char* folder, bool overGame);

    void ScreenUpdate() override;

    // Loads the backdrop (optional over the game, where the game shows instead), the overlay and
    // Cancel at (210, buttonY), opens the list with its date column at dateX (-1: none) and, over
    // the game, pauses it.
    void Open(int buttonY, int dateX = -1);
    // A button of the screen's folder at (x, y) of the layout.
    ImageButton* AddButton(int x, int y, const char* name);
    // The screen with the name shown at (nameX, nameY) of the layout.
    void DrawList(const std::string& name, int nameX, int nameY) const;
    // Loads the selected save by its whole name (a long name is cut only on screen); a failure
    // is shown as a message naming the path. True when it loaded.
    bool LoadSelected();
    // Back to the screen the in-game screen was opened from (the game when there is none).
    void ReturnToGame();
    // A loaded level shows, and runs the chat line, under the in-game screen.
    bool IsGameUnder() const;
    virtual void Free();

    MenuParts parts{context.application};
    SaveListPanel panel{context.application};
    MenuOrigin origin;

private:
    std::string folder;
    bool overGame;
    GamePause pause{context.application, context.mission};
    D3DBitmap* backdrop = nullptr;
    std::unique_ptr<Sprite> overlay;
    ImageButton* cancelButton = nullptr;
    GameState* returnTo = nullptr;
};
