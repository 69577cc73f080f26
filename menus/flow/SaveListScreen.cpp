/*
 * Sets up and runs what the load and save screens share. Open lays out everything from a centred
 * origin, either in the in-game form (overlay, optional backdrop, a pause and a screen to return
 * to) or the main-menu form with its required backdrop. Leave undoes this: it clears the centred
 * message, frees the parts and ends the pause. Update and Draw let a loaded level under the screen
 * run and draw the chat line.
 */
#include "menus/flow/SaveListScreen.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/NetworkRole.h"
#include "engine/sprite/Sprite.h"
#include "mission/RunningMission.h"
#include "mission/save/GameSaves.h"
#include "mission/session/SessionLife.h"

SaveListScreen::SaveListScreen(const ScreenContext& context, const char* folder, bool overGame)
    : MenuScreen(context, {.chatDrawn = false}), folder(folder), overGame(overGame)
{
}

SaveListScreen::~SaveListScreen()
{
    // Qualified, so this class's Free runs; a derived class's members are already destroyed here.
    SaveListScreen::Free();
}

void SaveListScreen::Open(int buttonY, int dateX)
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    origin = MenuOrigin::Centred(device);
    if (overGame) {
        // The state current before this screen is remembered so ReturnToGame can go back to it.
        returnTo = application->GetPreviousState();
        overlay = std::make_unique<Sprite>(device, (folder + "overlay.tga").c_str());
        overlay->x = origin.x;
        overlay->y = origin.y;
        // The backdrop shows only without a level behind the screen.
        backdrop = parts.OptionalBitmap(folder + "backdrop.tga");
        pause.Begin();
    } else {
        backdrop = parts.Bitmap(folder + "backdrop.tga");
    }
    cancelButton = AddButton(210, buttonY, "Cancel");
    panel.rows.left = origin.x + 210;
    panel.rows.top = origin.y + 115;
    // A negative dateX means no date column; any other value is taken from the origin.
    panel.rows.dateX = dateX < 0 ? -1 : origin.x + dateX;
    // The date column ends a few pixels short of the scroll bar, not under it.
    panel.rows.dateEnd = origin.x + ScrollBarX - DateGap;
    RunningMission& running = context.mission.running;
    // Only over the game, in a network game this machine hosts, are the saves with a companion
    // listed.
    panel.list.ListHostedGames(overGame && running.IsNetworkGame() && IsHost(running.Role()));
    // The trailing separator is cut, e.g. "GameData/Menus/Load/" becomes "GameData/Menus/Load".
    panel.Open(parts, origin.x + ScrollBarX, origin.y + 115, folder.substr(0, folder.size() - 1).c_str());
}

ImageButton* SaveListScreen::AddButton(int x, int y, const char* name)
{
    return parts.Button(origin.x + x, origin.y + y, folder + name);
}

void SaveListScreen::Free()
{
    // The panel closes before the parts are released, since its bar pointer points into them.
    panel.Close();
    parts.Release();
    overlay.reset();
    backdrop = nullptr;
    cancelButton = nullptr;
}

int SaveListScreen::Leave()
{
    context.application.ClearCenterMessage();
    Free();
    // Ended only over the game, matching the Begin in Open.
    if (overGame)
        pause.End();
    return 0;
}

bool SaveListScreen::IsGameUnder() const
{
    return overGame && context.mission.life.IsLevelLoaded();
}

void SaveListScreen::ScreenUpdate()
{
    // The mission screen updates over the game even when no level is loaded.
    if (overGame)
        context.mission.screen.Update();
    // The level under the screen runs the chat line itself; without one the screen does.
    if (!IsGameUnder())
        UpdateChatLine();
    panel.Update();
}

void SaveListScreen::DrawList(const std::string& name, int nameX, int nameY) const
{
    const MissionAccess* under = overGame ? &context.mission : nullptr;
    panel.DrawScreen(backdrop, overlay.get(), name, origin.x + nameX, origin.y + nameY, under);
    if (!IsGameUnder())
        DrawChatLine();
}

void SaveListScreen::ReturnToGame()
{
    // Without a remembered state the mission screen is shown.
    context.application.SetState(returnTo ? returnTo : &context.mission.screen);
}

bool SaveListScreen::LoadSelected()
{
    const std::string path = panel.list.PathOf(panel.GetSelected());
    if (context.mission.saves.LoadSavedGame(path.c_str()))
        return true;
    context.application.ShowMessage(4000, "Can't load %s", path.c_str());
    return false;
}
