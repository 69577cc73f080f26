/*
 * The in-game load screen, run as a game state. Enter builds the overlay sprite, an optional
 * backdrop, the buzzer sound and three buttons around the centred origin, then opens the save list
 * panel; Leave undoes this through Free and ends the pause. While the screen is open, Update still
 * runs the mission state's Update as well as the panel's. Keys, button clicks and double clicks
 * all end in LoadSelected or Back. A double click loads on the press and leaves the screen on the
 * matching release, with doubleClickLoaded carrying that between the two events.
 */
#include "menus/Load.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "media/Sound2D.h"
#include "mission/MissionState.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

namespace {

constexpr const char* overlayPath = "GameData/Menus/Load/overlay.tga";
constexpr const char* backdropPath = "GameData/Menus/Load/backdrop.tga";
constexpr const char* buzzerPath = "Sound/buzzer.wav";

} // namespace

Load* Load::Instance()
{
    return SingletonInstance<Load>();
}

Load::~Load()
{
    Free();
}

int Load::Enter()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    // Recorded on entry so that Back returns to whichever state opened this screen.
    returnTo = application->GetPreviousState();
    // Cleared so that a release left over from before this screen opened cannot trigger Back.
    doubleClickLoaded = false;
    overlay = std::make_unique<Sprite>(device, overlayPath);
    // The backdrop shows only without a level behind the screen.
    backdrop = parts.OptionalBitmap(backdropPath);
    pause.Begin();
    // The refusal of a save of another format; a data set without it refuses silently.
    buzzer = std::make_unique<Sound2D>();
    // A negative result means the sound failed to load. The pointer is then emptied, and KeyDown
    // checks for null before calling Play.
    if (buzzer->Create(application->GetSoundSystem(), buzzerPath) < 0)
        buzzer.reset();
    const MenuOrigin origin = MenuOrigin::Centred(device);
    overlay->x = origin.x;
    overlay->y = origin.y;
    // Offsets are from the centred origin. For example, with origin.x 100, Load sits at x 612,
    // Cancel at 310 and Delete at 461, all at origin.y + 547.
    loadButton = parts.Button(origin.x + 512, origin.y + 547, std::string(Folder) + "Load");
    cancelButton = parts.Button(origin.x + 210, origin.y + 547, std::string(Folder) + "Cancel");
    deleteButton = parts.Button(origin.x + 361, origin.y + 547, std::string(Folder) + "Delete");
    panel.rows.left = origin.x + 210;
    panel.rows.top = origin.y + 115;
    panel.Open(parts, origin.x + 585, origin.y + 115, "GameData/Menus/Load");
    return 0;
}

// Called from both Leave and the destructor. Nulling the button pointers keeps MouseUp from
// matching a widget that has been released.
void Load::Free()
{
    panel.Close();
    parts.Release();
    overlay.reset();
    buzzer.reset();
    backdrop = nullptr;
    loadButton = cancelButton = deleteButton = nullptr;
}

int Load::Leave()
{
    Application::Instance()->ClearCenterMessage();
    Free();
    pause.End();
    return 0;
}

void Load::Update()
{
    MissionState::Instance()->Update();
    panel.Update();
}

void Load::Draw()
{
    // The origin is recomputed each frame from the device rather than kept from Enter.
    const MenuOrigin origin = MenuOrigin::Centred(Application::Instance()->GetDevice());
    panel.DrawScreen(backdrop, overlay.get(), SaveEntry::DisplayNameOf(panel.GetSelected()), origin.x + 208, origin.y + 85,
                     true);
}

void Load::Back()
{
    Application* application = Application::Instance();
    // Falls back to the mission state when Enter found no previous state.
    application->SetState(returnTo ? returnTo : MissionState::Instance());
}

void Load::LoadSelected()
{
    Application* application = Application::Instance();
    const std::string name = panel.GetSelected();
    // The full name: a long name is cut only on screen.
    const std::string path = panel.list.PathOf(name);
    // Loads by the full path from the panel's list, while the success notice names only the short
    // name. A failure is shown with 4000 instead of 2000 and names the path.
    if (MissionState::Instance()->LoadSavedGame(path.c_str()))
        application->ShowMessage(2000, "%s Loaded", name.c_str());
    else
        application->ShowMessage(4000, "Can't load %s", path.c_str());
}

void Load::KeyDown(int code)
{
    using namespace platform::os;
    // The chat line gets the key first; if it takes the key, nothing else here runs.
    if (ChatLineTakesKey(code))
        return;
    if (code == VK_BACK || code == VK_ESCAPE) {
        Back();
    } else if (code == VK_RETURN) {
        // With no selection, Return does nothing at all. With a save of another format, it only
        // sounds the buzzer when one was loaded.
        if (panel.GetSelected().empty())
            return;
        if (!panel.IsSelectedValid()) {
            if (buzzer)
                buzzer->Play();
            return;
        }
        LoadSelected();
        return;
    }
    // Only the Return branch returns early, so Back and Escape reach the chat bindings after Back
    // has run.
    RunChatBindings(code);
}

void Load::MouseDown(int button, int x, int y, bool doubleClick)
{
    // Only a left-button double click acts here. Single clicks are handled on release in MouseUp.
    if (button != 0 || !doubleClick)
        return;
    // A double click loads a readable save at once; one of another format stays refused.
    if (!panel.Select(panel.RowAt(x, y), true))
        return;
    // Makes the release of this same click call Back instead of being handled as a button or row
    // click.
    doubleClickLoaded = true;
    LoadSelected();
}

void Load::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    if (doubleClickLoaded) {
        doubleClickLoaded = false;
        Back();
        return;
    }
    // With no widget under the pointer, the click is taken as a row pick in the list. Select's
    // result matters only in MouseDown.
    Widget* widget = Application::Instance()->FindWidgetAt(x, y, 0);
    if (widget && widget == loadButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == cancelButton)
        Back();
    else if (widget && widget == deleteButton)
        panel.PressDelete();
    else if (!widget)
        panel.Select(panel.RowAt(x, y), false);
}
