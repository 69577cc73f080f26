#pragma once

#include "menus/flow/SaveList.h"
#include "menus/flow/SaveRows.h"

#include <string>

class Application;
class D3DBitmap;
class MenuParts;
struct MissionAccess;
class ScrollBar;
class Sprite;

// The saved-game list as the load and save screens show it: the list, its scroll bar (one
// position per entry), the rows, the selected entry and the two-press delete.
class SaveListPanel {
public:
    static constexpr int DeleteMessageMs = 4000;
    static constexpr const char* DeletePrompt = "Press Delete again to delete the currently selected save game.";

    explicit SaveListPanel(Application& application, std::string folder = "Saves")
        : list(std::move(folder)), application(application)
    {
    }

    // Builds the list and makes the bar at (x, y), 410 long, images from the folder; the
    // selection is cleared.
    void Open(MenuParts& parts, int x, int y, const char* barImages);
    void Close();
    void Rebuild();

    // The first shown entry follows the bar; the delete press runs out with the centred message.
    void Update();
    void Draw(Device* device, int cursorX, int cursorY) const;
    // The whole screen: the running game when a level is loaded and overGame is given, else the
    // backdrop at the origin; the overlay; the name in black at (nameX, nameY); the rows.
    void DrawScreen(D3DBitmap* backdrop, Sprite* overlay, const std::string& name, int nameX, int nameY,
                    const MissionAccess* overGame) const;

    // The entry under the cursor, or -1.
    int RowAt(int x, int y) const;
    // Selects an entry; false for none or (when onlyValid) one of another format.
    bool Select(int index, bool onlyValid);
    void ClearSelection() { selected.clear(); selectedValid = false; }
    const std::string& GetSelected() const { return selected; }
    bool IsSelectedValid() const { return selectedValid; }
    // The first press asks, a second while the message shows deletes the selected save.
    void PressDelete();
    bool IsDeletePending() const { return deletePending; }

    SaveList list;
    SaveRows rows;
    int first = 0;

private:
    Application& application;
    ScrollBar* bar = nullptr;
    std::string selected;
    bool selectedValid = false;
    bool deletePending = false;
};
