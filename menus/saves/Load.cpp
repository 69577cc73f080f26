/*
 * Runs the in-game load screen over the save list that the base screen opens. Enter lays out the
 * list, the Load and Delete buttons and an optional buzzer, and Free drops them again. The Return
 * key, the Load button and a double click all lead to LoadAndSay, which loads the selected save
 * and posts a two-second notice. A double-click load sets doubleClickLoaded, so the next button
 * release closes the screen instead of acting on the widget under the pointer.
 */
#include "menus/saves/Load.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "media/Sound2D.h"
#include "mission/save/GameSaves.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

namespace {

constexpr const char* buzzerPath = "Sound/buzzer.wav";

} // namespace

Load::Load(const ScreenContext& context) : SaveListScreen(context, Folder, true) {}

Load::~Load()
{
    Load::Free();
}

int Load::Enter()
{
    // Cleared on each entry, so that a flag left over from an earlier double-click load cannot
    // make the first release close the screen.
    doubleClickLoaded = false;
    Open(547);
    // The refusal of a save of another format; a data set without it refuses silently.
    buzzer = std::make_unique<Sound2D>();
    if (buzzer->Create(context.application.GetSoundSystem(), buzzerPath) < 0)
        buzzer.reset();
    loadButton = AddButton(512, 547, "Load");
    deleteButton = AddButton(361, 547, "Delete");
    return 0;
}

void Load::Free()
{
    buzzer.reset();
    loadButton = deleteButton = nullptr;
    SaveListScreen::Free();
}

void Load::ScreenDraw()
{
    DrawList(SaveEntry::DisplayNameOf(panel.GetSelected()), 208, 85);
}

void Load::LoadAndSay()
{
    // Taken before the load, so that the notice names the save that was selected when loading
    // began.
    const std::string name = panel.GetSelected();
    if (LoadSelected())
        context.application.ShowMessage(2000, "%s Loaded", name.c_str());
}

bool Load::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (code == VK_BACK || code == VK_ESCAPE) {
        ReturnToGame();
    } else if (code == VK_RETURN) {
        // With no row picked, Return does nothing but is still reported as handled.
        if (panel.GetSelected().empty())
            return true;
        if (!panel.IsSelectedValid()) {
            if (buzzer)
                buzzer->Play();
            return true;
        }
        LoadAndSay();
        return true;
    }
    return false;
}

void Load::MouseDown(int button, int x, int y, bool doubleClick)
{
    if (button != 0 || !doubleClick)
        return;
    // A double click loads a readable save at once; one of another format stays refused.
    if (!panel.Select(panel.RowAt(x, y), true))
        return;
    doubleClickLoaded = true;
    context.mission.saves.StampSaveTime();
    LoadAndSay();
}

void Load::MouseUp(int button, int x, int y, float)
{
    // Whichever button is let go after a double-click load, the screen closes.
    if (doubleClickLoaded) {
        doubleClickLoaded = false;
        ReturnToGame();
        return;
    }
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == loadButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == GetCancelButton())
        ReturnToGame();
    else if (widget && widget == deleteButton)
        panel.PressDelete();
    else if (!widget)
        panel.Select(panel.RowAt(x, y), false);
}
