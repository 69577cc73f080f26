/*
 * Lists missions and starts the chosen one. AddMission loads each mission definition and keeps its
 * path and cleaned title. SortEntries orders the entries by path. ScreenDraw draws the selected
 * title and the visible rows at fixed offsets from the origin. Mouse handlers pick a row through
 * RowAt and Select, and Enter (sent through KeyDown) starts the selection, via StartSelected and
 * StartMissionEntry, on the briefing screen.
 */
#include "menus/common/MissionListScreen.h"

#include "app/framework/Application.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "menus/flow/Briefing.h"
#include "menus/front/MainMenu.h"
#include "mission/RunningMission.h"
#include "mission/files/MissionDefinition.h"
#include "mission/loading/LevelSetup.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

// Offsets from the backdrop's origin: the list's left edge, the first row's top and the selected
// title's top.
constexpr int ListX = 210;
constexpr int ListY = 115;
constexpr int SelectedY = 84;
constexpr float RowScale = 14.0f / 17.0f;

void DrawInColour(Device* device, BitmapFont* font, float red, float green, float blue, int x, int y, float scale, const char* text)
{
    font->red = red, font->green = green, font->blue = blue;
    font->DrawText(device, x, y, scale, text);
}

} // namespace

int MissionListScreen::RowTop(int row) const
{
    // Each row's place is taken from the first row's, so that the rounding of a scaled line does
    // not add up down the list.
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    const int height = font ? font->GetLineHeight() : 17;
    // The multiplication comes before the division. With a 17-pixel line, row 3 starts at 115 +
    // 3*17*14/17 = 115 + 42 = 157.
    return ListY + row * height * 14 / 17;
}

int MissionListScreen::RowAt(int x, int y) const
{
    // Coordinates become relative to the origin; anything left of the list answers no row.
    x -= X0(), y -= Y0();
    if (x < ListX)
        return -1;
    BitmapFont* font = context.application.GetFont(Application::CourierMedium);
    for (int row = 0; row < visibleRows && firstVisible + row < int(entries.size()); ++row) {
        // A row spans from its own top up to the next row's top.
        if (y < RowTop(row) || y >= RowTop(row + 1))
            continue;
        // A row answers over its title only.
        const int index = firstVisible + row;
        // The title's width is scaled like the drawn row. Without a font the width is 0, so no row
        // answers.
        const int width = font ? int(float(font->GetTextWidth(entries[index].title.c_str())) * RowScale) : 0;
        return x < ListX + width ? index : -1;
    }
    return -1;
}

void MissionListScreen::Select(int index)
{
    if (index < 0 || index >= int(entries.size()))
        return;
    selectedIndex = index;
    // Only the first 31 characters are kept; a 40-character title shows as its first 31.
    selectedTitle = entries[index].title.substr(0, SelectedSize - 1);
}

std::string MissionListScreen::CleanTitle(const char* title, const std::string& path) const
{
    std::string clean(title);
    bool replaced = false;
    for (char& c : clean) {
        if (static_cast<unsigned char>(c) > 127) {
            c = 'X';
            replaced = true;
        }
    }
    if (replaced)
        if (Device* device = context.application.GetDevice())
            device->Log("The title of %s holds characters above 127; they are shown as X.", path.c_str());
    return clean;
}

bool MissionListScreen::AddMission(const std::string& path, bool campaign)
{
    // A full list or an over-long path is refused before the file is read.
    if (entries.size() >= std::size_t(MaxEntries) || path.size() >= std::size_t(PathSize))
        return false;
    MissionDefinition definition;
    try {
        if (!definition.Load(path.c_str()))
            return false;
    } catch (const q3DError& error) {
        // A damaged mission is left out of the list, with its reason in the log.
        if (Device* device = context.application.GetDevice())
            device->Log("%s", error.GetText());
        return false;
    }
    entries.push_back({path, CleanTitle(definition.title, path), campaign});
    return true;
}

void MissionListScreen::SortEntries()
{
    // The paths compare as std::string does, byte by byte; stable_sort keeps equal paths in the
    // order they were added.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
}

void MissionListScreen::ClearList()
{
    entries.clear();
    selectedTitle.clear();
    selectedIndex = -1;
    firstVisible = 0;
}

void MissionListScreen::ScreenDraw()
{
    DrawBlackText([this](Device* device, BitmapFont* font) {
        DrawInColour(device, font, 0, 0, 0, X0() + ListX, Y0() + SelectedY, 1.0f, selectedTitle.c_str());
        int cursorX = 0, cursorY = 0;
        context.application.GetCursorPos(&cursorX, &cursorY);
        const int hovered = RowAt(cursorX, cursorY);
        for (int row = 0; row < visibleRows && firstVisible + row < int(entries.size()); ++row) {
            const int index = firstVisible + row;
            const bool hot = index == hovered;
            // The hovered row is drawn in (0.8, 0.1333, 0.1333), every other row in black.
            DrawInColour(device, font, hot ? 0.8f : 0.0f, hot ? 0.1333f : 0.0f, hot ? 0.1333f : 0.0f, X0() + ListX,
                         Y0() + RowTop(row), RowScale, entries[index].title.c_str());
        }
    });
}

void MissionListScreen::ReturnToMainMenu()
{
    context.flow.GoTo(ScreenId::MainMenu);
}

void MissionListScreen::StartMissionEntry(const Entry& entry)
{
    RunningMission& mission = context.mission.running;
    mission.PlayAlone();
    context.mission.setup.ResetPlayers();
    std::string path = entry.path;
    // A trailing slash is dropped, so "Missions/A/" becomes "Missions/A".
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    mission.SetMissionFile(path.c_str());
    context.flow.GoTo(ScreenId::Briefing);
}

void MissionListScreen::StartSelected()
{
    // Indexes without a check of its own; the Enter branch of ScreenKeyDown checks the index
    // first.
    StartMissionEntry(entries[selectedIndex]);
}

bool MissionListScreen::ScreenKeyDown(int code)
{
    if (code == 8 || code == 27)
        ReturnToMainMenu();
    else if (code == 13 && !selectedTitle.empty() && selectedIndex >= 0 && selectedIndex < int(entries.size()))
        StartSelected();
    // Never keeps the key, so the chat bindings see every key as well.
    return false;
}

void MissionListScreen::MouseDown(int button, int x, int y, bool doubleClick)
{
    // Sends Enter without selecting; it starts whatever an earlier click selected.
    if (doubleClick && RowAt(x, y) >= 0)
        KeyDown(13);
}

void MissionListScreen::MouseUp(int button, int x, int y, float secondsSincePress)
{
    // A click over no widget selects the row under it. Select ignores the -1 of a miss, so the old
    // selection stays.
    if (!context.application.FindWidgetAt(x, y, 0)) {
        Select(RowAt(x, y));
        return;
    }
    MenuScreen::MouseUp(button, x, y, secondsSincePress);
}

void MissionListScreen::MouseDoubleClick(int button, int x, int y)
{
    // Selects the row and then starts it through the same Enter path as the keyboard.
    const int index = RowAt(x, y);
    if (index < 0)
        return;
    Select(index);
    KeyDown(13);
}
