/*
 * The main menu's load screen. It differs from the in-game one in having no pause, overlay, buzzer
 * or mission update; it shows a date column, and Cancel, Backspace and Escape go to the main menu.
 * Mouse actions are routed through KeyDown, so loading happens in only one place. A successful
 * load shows no notice from here; only a failure is reported.
 */
#include "menus/LoadGame.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "engine/font/BitmapFont.h"
#include "menus/MainMenu.h"
#include "mission/MissionState.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

namespace {

constexpr const char* backdropPath = "GameData/Menus/LoadGame/backdrop.tga";

} // namespace

LoadGame* LoadGame::Instance()
{
    return SingletonInstance<LoadGame>();
}

LoadGame::~LoadGame()
{
    Free();
}

int LoadGame::Enter()
{
    Device* device = Application::Instance()->GetDevice();
    backdrop = parts.Bitmap(backdropPath);
    const MenuOrigin origin = MenuOrigin::Centred(device);
    // Buttons sit at origin.y + 561, below the in-game screen's 547. For example, with origin.x
    // 100, Cancel is at 310, Delete at 461 and Load at 613.
    cancelButton = parts.Button(origin.x + 210, origin.y + 561, std::string(Folder) + "Cancel");
    deleteButton = parts.Button(origin.x + 361, origin.y + 561, std::string(Folder) + "Delete");
    loadButton = parts.Button(origin.x + 513, origin.y + 561, std::string(Folder) + "Load");
    panel.rows.left = origin.x + 210;
    panel.rows.top = origin.y + 115;
    // Places the date column 240 pixels right of the names.
    panel.rows.dateX = origin.x + 450;
    panel.Open(parts, origin.x + 585, origin.y + 115, "GameData/Menus/LoadGame");
    return 0;
}

void LoadGame::Free()
{
    panel.Close();
    parts.Release();
    backdrop = nullptr;
    loadButton = cancelButton = deleteButton = nullptr;
}

int LoadGame::Leave()
{
    Application::Instance()->ClearCenterMessage();
    Free();
    return 0;
}

void LoadGame::Update()
{
    panel.Update();
}

void LoadGame::Draw()
{
    const MenuOrigin origin = MenuOrigin::Centred(Application::Instance()->GetDevice());
    // Passes a null overlay, since this screen has only the backdrop.
    panel.DrawScreen(backdrop, nullptr, SaveEntry::DisplayNameOf(panel.GetSelected()), origin.x + 207, origin.y + 87,
                     false);
}

void LoadGame::KeyDown(int code)
{
    using namespace platform::os;
    if (ChatLineTakesKey(code))
        return;
    Application* application = Application::Instance();
    if (code == VK_BACK || code == VK_ESCAPE) {
        // Always returns to the main menu, since no previous state is recorded here.
        application->SetState(MainMenu::Instance());
    } else if (code == VK_RETURN && !panel.GetSelected().empty() && panel.IsSelectedValid()) {
        // The full name: a long name is cut only on screen.
        const std::string path = panel.list.PathOf(panel.GetSelected());
        // Only a failure is reported, shown with 4000 and the full path.
        if (!MissionState::Instance()->LoadSavedGame(path.c_str()))
            application->ShowMessage(4000, "Can't load %s", path.c_str());
        return;
    }
    // Reached by Escape and Backspace after the state change, and by a Return that had no valid
    // selection.
    RunChatBindings(code);
}

void LoadGame::MouseDown(int button, int x, int y, bool doubleClick)
{
    // A double click selects the row and loads it through the same Return path, but only when
    // Select succeeds.
    if (button == 0 && doubleClick && panel.Select(panel.RowAt(x, y), true))
        KeyDown(platform::os::VK_RETURN);
}

void LoadGame::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = Application::Instance()->FindWidgetAt(x, y, 0);
    if (widget && widget == loadButton)
        KeyDown(platform::os::VK_RETURN);
    else if (widget && widget == cancelButton)
        KeyDown(platform::os::VK_ESCAPE);
    else if (widget && widget == deleteButton)
        panel.PressDelete();
    else if (!widget)
        panel.Select(panel.RowAt(x, y), true);
}
