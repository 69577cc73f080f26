#pragma once

#include "menus/host/HostConfig.h"

#include <string>
#include <vector>

// The list the host picks a map from: at most 256 maps, 27 rows from a scroll position, a
// selection shown in the dialog's selection line.
class MapDialog {
public:
    static constexpr int VisibleRows = 27;
    static constexpr std::size_t MaxMaps = 256;

    void Open(std::vector<PlaylistEntry> maps);
    void Close();
    bool IsOpen() const { return open; }

    // The map of row (0 to 26) from the scroll position, or -1.
    int MapAtRow(int row) const;
    void Select(int index);
    // The selected map, or null.
    const PlaylistEntry* Selected() const;

    void SetFirstVisible(int first) { firstVisible = first; }
    int GetFirstVisible() const { return firstVisible; }
    const std::vector<PlaylistEntry>& Maps() const { return maps; }
    const std::string& SelectionLine() const { return selectionLine; }

private:
    std::vector<PlaylistEntry> maps;
    int selected = -1;
    int firstVisible = 0;
    std::string selectionLine;
    bool open = false;
};
