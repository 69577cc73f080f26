/*
 * Runs the in-game save screen. The player types a name, which ScreenDraw shows with a blinking
 * underscore, and SaveNamed writes the game to the list's path for that name. Every key is taken
 * by the name: Backspace deletes, Return saves, Escape leaves, and other keys append their
 * character up to the length limit. A click on a row copies its name. A double click copies it and
 * saves at once, then sets doubleClickSaved so that the next release closes the screen.
 */
#include "menus/saves/Save.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "mission/save/GameSaves.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

Save::~Save()
{
    Save::Free();
}

Save::Save(const ScreenContext& context) : SaveListScreen(context, Folder, true) {}

char Save::TypedCharacter(int code, bool shift)
{
    if (code == platform::os::VK_SPACE)
        return ' ';
    if (code >= '0' && code <= '9')
        return char(code);
    if (code >= 'A' && code <= 'Z')
        return shift ? char(code) : char(code - 'A' + 'a');
    if (code == platform::os::VK_OEM_MINUS)
        return '-';
    return 0;
}

int Save::Enter()
{
    Open(547);
    // Any save may be written over: the list shows names only, none greyed.
    panel.rows.greyOtherFormats = false;
    saveButton = AddButton(512, 547, "Save");
    blinkTimer = 0.5f;
    name.clear();
    doubleClickSaved = false;
    return 0;
}

void Save::Free()
{
    saveButton = nullptr;
    SaveListScreen::Free();
}

bool Save::SaveNamed()
{
    if (name.empty())
        return false;
    Application* application = &context.application;
    const std::string path = panel.list.PathOf(name);
    context.mission.saves.StampSaveTime();
    if (!context.mission.saves.Save(path.c_str())) {
        application->ShowMessage(4000, "Can't save %s", path.c_str());
        return false;
    }
    // The list stays as it was read when the screen opened; the notice says the game was saved.
    application->ShowMessage(2000, "Game saved to %s", name.c_str());
    return true;
}

void Save::ScreenDraw()
{
    blinkTimer -= context.application.GetFrameTime();
    // The timer runs down from 0.5 to -0.5 and then restarts, and the underscore shows only while
    // it is above zero: about half a second on and half a second off.
    if (blinkTimer < -0.5f)
        blinkTimer = 0.5f;
    DrawList(blinkTimer > 0.0f ? name + "_" : name, 208, 85);
}

// Every key is the name's: the chat bindings see none.
bool Save::ScreenKeyDown(int code)
{
    using namespace platform::os;
    if (code == VK_BACK) {
        if (!name.empty())
            name.pop_back();
    } else if (code == VK_RETURN) {
        SaveNamed();
    } else if (code == VK_ESCAPE) {
        ReturnToGame();
    } else if (int(name.size()) < MaxNameLength) {
        if (const char typed = TypedCharacter(code, context.application.GetKeyState(VK_SHIFT) != 0))
            name += typed;
    }
    return true;
}

void Save::MouseDown(int, int x, int y, bool doubleClick)
{
    if (!doubleClick)
        return;
    const SaveEntry* entry = panel.list.At(panel.RowAt(x, y));
    if (!entry)
        return;
    SetName(entry->name);
    SaveNamed();
    doubleClickSaved = true;
}

void Save::MouseUp(int button, int x, int y, float)
{
    // Whichever button is let go after a double-click save, the screen closes.
    if (doubleClickSaved) {
        doubleClickSaved = false;
        ReturnToGame();
        return;
    }
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == saveButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == GetCancelButton())
        ReturnToGame();
    else if (!widget)
        if (const SaveEntry* entry = panel.list.At(panel.RowAt(x, y)))
            SetName(entry->name);
}
