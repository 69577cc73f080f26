/*
 * Lists the tutorial missions. Enter rebuilds the list from numbered files (at most MaxEntries),
 * sorts it, and adds Cancel and Load buttons on the centred layout.
 */
#include "menus/front/Tutorials.h"

#include "app/framework/Application.h"

#include <cstdio>

namespace {

constexpr const char* folder = "GameData/Menus/Tutorials/";

} // namespace

Tutorials::Tutorials(const ScreenContext& context) : MissionListScreen(context, VisibleRows) {}

void Tutorials::BuildList()
{
    ClearList();
    for (int number = 1; number <= MaxEntries; ++number) {
        char path[64];
        std::snprintf(path, sizeof path, "Maps/Tutorials/tut%02d.mis", number);
        // The first number missing ends the list.
        if (!AddMission(path))
            break;
    }
    SortEntries();
}

int Tutorials::Enter()
{
    LoadBackdrop("GameData/Menus/Tutorials/backdrop.tga");
    BuildList();
    SetBackButton(AddButton(folder, "Cancel", X0() + 220, Y0() + 561));
    SetAcceptButton(AddButton(folder, "Load", X0() + 502, Y0() + 561));
    return 0;
}

int Tutorials::Leave()
{
    ReleaseAll();
    return 0;
}

void Tutorials::ScreenUpdate()
{
    // Pinned to the top on every frame: this screen has no scroll bar and never scrolls its list.
    firstVisible = 0;
}
