/*
 * The in-game save screen. The player types a name through KeyDown and TypedCharacter, or takes
 * one from an existing row with a click. SaveNamed writes the mission to that name's path in the
 * panel's list. Draw blinks an underscore after the name, and the game stays paused from Enter to
 * Leave. A double click on a row saves over it at once, and the release leaves the screen.
 */
#include "menus/Save.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "mission/MissionState.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

namespace {

constexpr const char* overlayPath = "GameData/Menus/Save/overlay.tga";
constexpr const char* backdropPath = "GameData/Menus/Save/backdrop.tga";

} // namespace

Save* Save::Instance()
{
    return SingletonInstance<Save>();
}

Save::~Save()
{
    Free();
}

// Virtual-key codes for digits and letters equal their uppercase ASCII characters. For example,
// code 71 ('G') gives 'g' without Shift and 'G' with it. A return of 0 means the key types
// nothing, and KeyDown's if drops it.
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
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    returnTo = application->GetPreviousState();
    overlay = std::make_unique<Sprite>(device, overlayPath);
    backdrop = parts.OptionalBitmap(backdropPath);
    pause.Begin();
    const MenuOrigin origin = MenuOrigin::Centred(device);
    overlay->x = origin.x;
    overlay->y = origin.y;
    saveButton = parts.Button(origin.x + 512, origin.y + 547, std::string(Folder) + "Save");
    cancelButton = parts.Button(origin.x + 210, origin.y + 547, std::string(Folder) + "Cancel");
    panel.rows.left = origin.x + 210;
    panel.rows.top = origin.y + 115;
    panel.Open(parts, origin.x + 585, origin.y + 115, "GameData/Menus/Save");
    blinkTimer = 0.5f;
    // The typed name starts empty on every entry; it is not kept from the last visit.
    name.clear();
    doubleClickSaved = false;
    return 0;
}

void Save::Free()
{
    panel.Close();
    parts.Release();
    overlay.reset();
    backdrop = nullptr;
    saveButton = cancelButton = nullptr;
}

int Save::Leave()
{
    Application::Instance()->ClearCenterMessage();
    Free();
    pause.End();
    return 0;
}

bool Save::SaveNamed()
{
    // An empty name saves nothing and shows no message.
    if (name.empty())
        return false;
    Application* application = Application::Instance();
    const std::string path = panel.list.PathOf(name);
    if (!MissionState::Instance()->Save(path.c_str())) {
        application->ShowMessage(4000, "Can't save %s", path.c_str());
        return false;
    }
    application->ShowMessage(2000, "Game saved to %s", name.c_str());
    return true;
}

void Save::Update()
{
    MissionState::Instance()->Update();
    panel.Update();
}

void Save::Draw()
{
    // The timer counts down from 0.5 by frame time, and the underscore shows while it is positive.
    // Once it drops below -0.5 it restarts, giving about half a second on and half a second off.
    blinkTimer -= Application::Instance()->GetFrameTime();
    if (blinkTimer < -0.5f)
        blinkTimer = 0.5f;
    const MenuOrigin origin = MenuOrigin::Centred(Application::Instance()->GetDevice());
    panel.DrawScreen(backdrop, overlay.get(), blinkTimer > 0.0f ? name + "_" : name, origin.x + 208, origin.y + 85, true);
}

void Save::Back()
{
    Application::Instance()->SetState(returnTo ? returnTo : MissionState::Instance());
}

void Save::KeyDown(int code)
{
    using namespace platform::os;
    if (ChatLineTakesKey(code))
        return;
    // Backspace edits the name here and does not leave the screen; only Escape calls Back.
    if (code == VK_BACK) {
        if (!name.empty())
            name.pop_back();
    } else if (code == VK_RETURN) {
        SaveNamed();
    } else if (code == VK_ESCAPE) {
        Back();
    } else if (int(name.size()) < MaxNameLength) {
        if (const char typed = TypedCharacter(code, Application::Instance()->GetKeyState(VK_SHIFT) != 0))
            name += typed;
    }
}

void Save::MouseDown(int button, int x, int y, bool doubleClick)
{
    if (button != 0 || !doubleClick)
        return;
    // At yields null when the point is on no row, and the double click is then ignored.
    const SaveEntry* entry = panel.list.At(panel.RowAt(x, y));
    if (!entry)
        return;
    SetName(entry->name);
    SaveNamed();
    // Set whether or not the save succeeded, so the release always calls Back.
    doubleClickSaved = true;
}

void Save::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    if (doubleClickSaved) {
        doubleClickSaved = false;
        Back();
        return;
    }
    Widget* widget = Application::Instance()->FindWidgetAt(x, y, 0);
    if (widget && widget == saveButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == cancelButton)
        Back();
    else if (!widget)
        if (const SaveEntry* entry = panel.list.At(panel.RowAt(x, y)))
            SetName(entry->name);
}
