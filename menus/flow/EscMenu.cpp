/*
 * The in-mission pause menu, drawn over the running mission, which keeps updating and drawing
 * underneath. Enter notes the tutorial and failure states, loads the seven button images and makes
 * a widget for each. Layout then centres the shown buttons in one row. IsShown alone decides which
 * buttons exist; layout, hit tests, GetButton and Press all ask it. Press hands each button to
 * another screen, a reload or ExitMission, and Leave frees the widgets and ends the sound quieting
 * that Enter began.
 */
#include "menus/flow/EscMenu.h"

#include "app/framework/Application.h"
#include "app/framework/NetworkRole.h"
#include "app/framework/Widget.h"
#include "campaign/roster/CampaignRoster.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/flow/Debrief.h"
#include "menus/saves/Load.h"
#include "menus/saves/Save.h"
#include "mission/RunningMission.h"
#include "mission/loading/LevelSetup.h"
#include "mission/rules/MissionOutcome.h"
#include "mission/rules/Squad.h"
#include "mission/save/GameSaves.h"
#include "mission/session/MissionResult.h"
#include "mission/session/SessionLife.h"
#include "platform/os/File.h"
#include "platform/os/Path.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <cstdio>
#include <strings.h>

namespace {

// Entry i is the image of button i; Enter pairs images[i] with buttons[i].
const char* const imagePaths[EscMenu::ButtonCount] = {
    "GameData/Interface/tryagain.tga", "GameData/Interface/resume.tga",  "GameData/Interface/load.tga",
    "GameData/Interface/save.tga",     "GameData/Interface/options.tga", "GameData/Interface/exit.tga",
    "GameData/Interface/equip.tga",
};
// Left to right.
const int rowOrder[] = {EscMenu::Resume, EscMenu::TryAgain, EscMenu::Equip, EscMenu::LoadButton,
                        EscMenu::SaveButton, EscMenu::OptionsButton, EscMenu::Exit};
constexpr int Gap = 5;
constexpr int RowY = 5;
constexpr const char* savingDisabledText = "Saving disabled when mission failed";

} // namespace

EscMenu::EscMenu(const ScreenContext& context) : MenuScreen(context, {.chatDrawn = false}) {}

EscMenu::~EscMenu()
{
    Free();
}

std::string EscMenu::StartSavePath() const
{
    // A mission file "dam" gives "dam-Start.sav".
    return platform::os::SplitPath(context.mission.running.MissionFile()).fname + "-Start.sav";
}

bool EscMenu::IsShown(int button) const
{
    RunningMission* mission = &context.mission.running;
    const bool single = !mission->IsNetworkGame();
    // Saved games are the host's to make and load in a network game: the players get the game
    // he loads from him.
    const bool savesGames = (single || IsHost(mission->Role())) && !tutorial;
    // A player riding a vehicle neither saves nor loads.
    const Character* character = mission->ControlledCharacter();
    // With no controlled character, the player counts as not on foot, which hides Load and Save.
    const bool onFoot = character && !character->IsRiding();
    switch (button) {
    case Resume:
    case OptionsButton:
    case Exit:
        return true;
    case TryAgain:
        return single && !tutorial;
    case Equip:
        // Equip also needs an equip screen handed in; Press relies on that when it switches to it.
        return !single && !tutorial && equipScreen;
    case LoadButton:
        return savesGames && onFoot;
    case SaveButton:
        // A failed mission is not worth saving: the button leaves the row.
        return savesGames && onFoot && !missionFailed;
    default:
        return false;
    }
}

Widget* EscMenu::GetButton(int button) const
{
    return button >= 0 && button < ButtonCount && IsShown(button) ? buttons[button] : nullptr;
}

int EscMenu::Enter()
{
    RunningMission* mission = &context.mission.running;
    // The tutorial is recognised only by this exact path, compared in any letter case.
    tutorial = strcasecmp(mission->MissionFile(), "Missions/tutorial.mis") == 0;
    // Fixed at entry for the layout; Press checks again before saving.
    missionFailed = context.mission.outcome.UpdateObjectives() == MissionResult::Lost;
    for (int i = 0; i < ButtonCount; ++i)
        images[i] = parts.Bitmap(imagePaths[i]);
    for (int i = 0; i < ButtonCount; ++i) {
        // Each widget takes its image's size, and a missing image gives a 0 x 0 widget. The parts
        // hold the widgets; the raw pointers stay valid until Free.
        buttons[i] = parts.Keep(std::make_unique<Widget>(0, RowY, images[i] ? images[i]->GetWidth() : 0,
                                                         images[i] ? images[i]->GetHeight() : 0));
        buttons[i]->clickSound = true;
    }
    Layout();
    // The game runs on under the menu; a game played alone goes quiet while it is open.
    sounds.Begin();
    return 0;
}

// Hidden buttons leave no gap; the row stays centred.
void EscMenu::Layout()
{
    Device* device = context.application.GetDevice();
    int total = 0;
    for (int button : rowOrder)
        if (buttons[button] && IsShown(button))
            total += buttons[button]->width + Gap;
    // A row has one gap fewer than buttons. Three 100-wide buttons give 3 x 105 - 5 = 310; on an
    // 800-wide target the row starts at 400 - 155 = 245.
    total -= Gap;
    int x = (device ? device->GetTargetWidth() : 800) / 2 - total / 2;
    for (int button : rowOrder) {
        if (!buttons[button])
            continue;
        const bool shown = IsShown(button);
        // Hidden buttons are also disabled, and they are left out of the row.
        buttons[button]->visible = buttons[button]->enabled = shown;
        if (!shown)
            continue;
        buttons[button]->x = x;
        x += buttons[button]->width + Gap;
    }
}

void EscMenu::Free()
{
    parts.Release();
    for (int i = 0; i < ButtonCount; ++i) {
        images[i] = nullptr;
        buttons[i] = nullptr;
    }
}

int EscMenu::Leave()
{
    Free();
    sounds.End();
    return 0;
}

void EscMenu::ScreenUpdate()
{
    // The mission screen keeps updating under the menu.
    context.mission.screen.Update();
}

void EscMenu::ScreenDraw()
{
    context.mission.screen.Draw();
    Device* device = context.application.GetDevice();
    if (!device)
        return;
    for (int i = 0; i < ButtonCount; ++i)
        if (buttons[i] && images[i] && buttons[i]->visible)
            images[i]->CopyTo(buttons[i]->x, buttons[i]->y, device->GetBackBuffer());
}

bool EscMenu::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Back to the running mission the menu was opened over.
    if (code == VK_BACK || code == VK_ESCAPE)
        context.application.SetState(&context.mission.screen);
    return false;
}

void EscMenu::MouseUp(int button, int x, int y, float)
{
    if (button != 0)
        return;
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    for (int i = 0; widget && i < ButtonCount; ++i)
        if (widget == buttons[i] && IsShown(i)) {
            Press(i);
            return;
        }
}

void EscMenu::Press(int button)
{
    Application* application = &context.application;
    if (!IsShown(button))
        return;
    switch (button) {
    case Resume:
        application->SetState(&context.mission.screen);
        break;
    case TryAgain: {
        const std::string path = StartSavePath();
        // Try Again reloads the mission's start save; if that fails, a message names the file
        // instead.
        if (!context.mission.saves.LoadSavedGame(path.c_str()))
            application->ShowMessage(3000, "Can't load %s", path.c_str());
        break;
    }
    case LoadButton:
        context.flow.GoTo(ScreenId::Load);
        break;
    case SaveButton:
        // The mission may have failed since the menu opened.
        if (context.mission.outcome.UpdateObjectives() == MissionResult::Lost)
            application->ShowMessageText(3000, savingDisabledText);
        else
            context.flow.GoTo(ScreenId::Save);
        break;
    case Equip:
        // IsShown has already checked that the equip screen is set.
        application->SetState(equipScreen);
        break;
    case OptionsButton:
        if (optionsScreen)
            application->SetState(optionsScreen);
        else
            application->ShowMessageText(3000, "No options screen");
        break;
    case Exit:
        ExitMission();
        break;
    default:
        break;
    }
}

void EscMenu::HandSquadHealthToRoster()
{
    const Squad* squad = context.mission.running.LocalSquad();
    if (!squad)
        return;
    CampaignRoster& roster = CurrentCampaign(context).Roster();
    for (int i = 0; i < squad->GetMemberCount(); ++i) {
        const Player* soldier = squad->GetMember(i);
        // A missing soldier gets slot -1 and is skipped.
        const int slot = soldier ? soldier->GetSquadSlot() : -1;
        if (slot < 0 || slot >= SquadSetup::MemberCount)
            continue;
        // The set-up names each soldier's place in the roster.
        const int place = squad->setup.members[slot];
        // Only a real roster place within the roster's size takes the soldier's health, cut to a
        // whole number.
        if (place != SquadSetup::EmptyMember && place < CampaignRoster::Size)
            roster.SetSoldierHealth(place, int(soldier->health));
    }
}

void EscMenu::ExitMission()
{
    RunningMission* mission = &context.mission.running;
    const bool network = mission->IsNetworkGame();
    const bool campaign = !network && CurrentCampaign(context).IsActive();
    // The squad leaves with the health it has: a soldier wounded in a mission he quits stays so.
    if (campaign)
        HandSquadHealthToRoster();
    // The objectives as they stand at the exit decide where it leads.
    const int result = context.mission.outcome.UpdateObjectives();
    // The quit save is written after the objectives are updated, so it records them as they stand
    // at the exit.
    if (campaign)
        WriteQuitSave(context);
    // The start save is removed on every exit, so Try Again has nothing to load after that.
    platform::os::RemoveFile(StartSavePath().c_str());
    if (network) {
        platform::os::RemoveFile("multiQuickSave.sav");
        platform::os::RemoveFile("multiAutoSave.sav");
    }
    // Tells the debriefing whether the mission ended in a network game; in a single-player game
    // this clears any earlier flag.
    context.flow.Get<Debrief>()->multiplayerLink = network;
    // The network session ends before the level is unloaded.
    if (network)
        context.mission.setup.EndSession();
    context.mission.life.UnloadLevel();
    // A campaign mission with a decided result skips the debriefing. Everything else goes to
    // Debrief, which sends a single-player mission that is still running on to the main menu.
    if (campaign && result != MissionResult::Running)
        context.flow.GoTo(ScreenId::CampaignScreen);
    else
        context.flow.GoTo(ScreenId::Debrief);
}
