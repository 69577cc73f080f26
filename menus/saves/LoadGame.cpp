/*
 * Runs the main menu's load screen on the shared save list. Enter lays out the list and the Delete
 * and Load buttons. The Return key, the Load button and a double click all load through
 * ScreenKeyDown's Return branch. That branch loads only a non-empty, valid selection, and it first
 * switches the display mode when the save was made in a mission. Backspace, Escape and the Cancel
 * button all return to the main menu.
 */
#include "menus/saves/LoadGame.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "menus/flow/SaveList.h"
#include "menus/front/MainMenu.h"
#include "mission/loading/LevelSetup.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

LoadGame::~LoadGame()
{
    LoadGame::Free();
}

LoadGame::LoadGame(const ScreenContext& context) : SaveListScreen(context, Folder, false) {}

int LoadGame::Enter()
{
    Open(561, 450);
    deleteButton = AddButton(361, 561, "Delete");
    loadButton = AddButton(513, 561, "Load");
    return 0;
}

void LoadGame::Free()
{
    loadButton = deleteButton = nullptr;
    SaveListScreen::Free();
}

void LoadGame::ScreenDraw()
{
    DrawList(SaveEntry::DisplayNameOf(panel.GetSelected()), 207, 87);
}

bool LoadGame::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (code == VK_BACK || code == VK_ESCAPE) {
        context.flow.GoTo(ScreenId::MainMenu);
    } else if (code == VK_RETURN && !panel.GetSelected().empty() && panel.IsSelectedValid()) {
        // A game saved in a mission comes back in the player's display mode, the menus' 800 x 600
        // left behind.
        if (SaveList::ReadStateKind(panel.list.PathOf(panel.GetSelected())) == Application::MissionKind)
            context.mission.setup.SwitchResolution();
        LoadSelected();
        return true;
    }
    return false;
}

void LoadGame::MouseDown(int button, int x, int y, bool doubleClick)
{
    // The row under the pointer is selected first, and only if that succeeds is Return replayed,
    // so a double-click load passes the same checks as the key.
    if (button == 0 && doubleClick && panel.Select(panel.RowAt(x, y), true))
        KeyDown(platform::os::VK_RETURN);
}

void LoadGame::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == loadButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == GetCancelButton())
        KeyDown(platform::os::VK_ESCAPE);
    else if (widget && widget == deleteButton)
        panel.PressDelete();
    else if (!widget)
        panel.Select(panel.RowAt(x, y), true);
}
