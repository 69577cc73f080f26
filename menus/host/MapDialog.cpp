/*
 * Holds the map picker's list, scroll position and selection. Open resets them all, and MapAtRow
 * and Selected check their indices, so a stale scroll position or selection yields -1 or null.
 */
#include "menus/host/MapDialog.h"

void MapDialog::Open(std::vector<PlaylistEntry> list)
{
    maps = std::move(list);
    if (maps.size() > MaxMaps)
        maps.resize(MaxMaps);
    selected = -1;
    firstVisible = 0;
    selectionLine.clear();
    open = true;
}

void MapDialog::Close()
{
    open = false;
    selected = -1;
    selectionLine.clear();
}

int MapDialog::MapAtRow(int row) const
{
    const int index = firstVisible + row;
    return row >= 0 && row < VisibleRows && index >= 0 && index < int(maps.size()) ? index : -1;
}

void MapDialog::Select(int index)
{
    // An out-of-range index leaves the previous selection in place.
    if (index < 0 || index >= int(maps.size()))
        return;
    selected = index;
    selectionLine = maps[std::size_t(index)].title;
}

const PlaylistEntry* MapDialog::Selected() const
{
    return selected >= 0 && selected < int(maps.size()) ? &maps[std::size_t(selected)] : nullptr;
}
