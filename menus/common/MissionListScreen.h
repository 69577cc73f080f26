#pragma once

#include "menus/common/MenuScreen.h"

#include <string>
#include <vector>

// A menu that lists missions by title and starts the chosen one through the briefing: the user
// missions and the tutorials. The list sits at fixed places of the backdrop (titles from
// (210, 115), the selected title at (210, 84)), so that it stays on the art in a larger window;
// a row is picked over its title with a click, a double click or a click and Enter.
class MissionListScreen : public MenuScreen {
public:
    static constexpr int MaxEntries = 256;
    static constexpr int PathSize = 260;
    static constexpr int TitleSize = 256;
    static constexpr int SelectedSize = 32; // 31 characters and the terminator

    struct Entry {
        std::string path;
        std::string title;
        bool campaign = false;
    };

    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    void MouseDoubleClick(int button, int x, int y) override;

    const std::vector<Entry>& GetEntries() const { return entries; }
    const std::string& GetSelectedTitle() const { return selectedTitle; }
    int GetSelectedIndex() const { return selectedIndex; }
    int GetFirstVisible() const { return firstVisible; }
    // The row (index into the entries) drawn at (x, y), or -1.
    int RowAt(int x, int y) const;
    void Select(int index);

    // Adds a mission file's entry when it reads as a mission; false when it does not or the list
    // is full. A title byte above 127 is logged and shown as "X".
    bool AddMission(const std::string& path, bool campaign = false);
    // Sorts the entries by path, byte by byte.
    void SortEntries();
    // The mission path as a title-less list entry would hold it.
    std::string CleanTitle(const char* title, const std::string& path) const;

protected:
    MissionListScreen(const ScreenContext& context, int visibleRows) : MenuScreen(context), visibleRows(visibleRows) {}

    // Empties the list and the selection.
    void ClearList();
    // Starts the selected mission entry: single-player, through the briefing.
    void StartMissionEntry(const Entry& entry);
    // Enter with a selected entry; the user missions also start campaigns here.
    virtual void StartSelected();
    // Back to the main menu.
    void ReturnToMainMenu();

    std::vector<Entry> entries;
    std::string selectedTitle;
    int selectedIndex = -1;
    int firstVisible = 0;
    int visibleRows;

    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:
    // The top of a visible row, from the origin.
    int RowTop(int row) const;
};
