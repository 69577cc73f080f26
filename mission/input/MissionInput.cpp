/*
 * Takes the running mission's key, mouse and wheel events and turns them into bound actions for
 * PerformAction. A key goes first to the chat line, then through Escape and pause handling, then
 * to the controlled character's hook or Player handler, which may stop it before its action runs.
 * A mouse button released in the same frame as its press has its release held back until
 * ReleaseWaitingButtons advances the frame counter. ShowRadialMenu opens and closes the radial
 * menu; MouseMove tracks the pointer while it is open, and MouseUp closes it.
 */
#include "mission/MissionState.h"
#include "mission/session/MissionNetwork.h"
#include "characters/level/NetworkSession.h"
#include "protocol/SessionRecords.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "mission/input/ChatLine.h"
#include "mission/spectators/Spectators.h"
#include "media/Sound2D.h"
#include "media/SoundSystem.h"
#include "platform/os/VirtualKeys.h"
#include "platform/os/Window.h"
#include "renderer/Device.h"

#include <cstdio>
#include <string>

namespace {

// Action indices of the key bindings in Options that this file handles itself or routes beside
// PerformAction.
constexpr int SelectPreviousItem = 15;
constexpr int SelectNextItem = 16;
constexpr int ShowMapAction = 18;
constexpr int QuickLoadAction = 33;
constexpr int SendGlobalMessage = 34;
constexpr int SendTeamMessage = 35;
constexpr int SendPersonalMessage = 36;
constexpr int MultiplayerStats = 37;

// The mission file's name without folder and extension.
std::string BaseName(const char* path)
{
    // A null path gives an empty name. Example: "Missions\Op.mis" loses everything through the
    // backslash, giving "Op.mis", then everything from the last dot, giving "Op". The dot is
    // searched after the folder is gone, so a dot in a folder name never counts.
    std::string name = path ? path : "";
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

void TogglePause(MissionState& mission)
{
    // The pause flag flips first; everything below reads the new state.
    mission.match.SetPaused(!mission.match.IsPaused());
    // The host's players pause with it; unpausing a game that waited for its players starts it,
    // and those who had not loaded spectate.
    NetworkSession* sends = nullptr;
    // Records go out only from a host with a network; a host without one and any client change
    // only their own state.
    if (IsHost(mission.session.Role()) && mission.GetNetwork())
        sends = &mission.GetNetwork()->Session();
    // Every machine that unpauses clears the wait. Only the host drops the absent players and
    // announces the start, before the pause record below.
    if (!mission.match.IsPaused() && mission.match.Start().waitingToStart) {
        mission.match.Start().waitingToStart = false;
        if (IsHost(mission.session.Role())) {
            mission.match.RemoveAbsentPlayers();
            if (sends)
                sends->Send(protocol::UnpauseToStartRecord{.flag = 0}, protocol::Direction::Clients());
        }
    }
    // The pause record carries the new state: 1 paused, 0 running.
    if (sends)
        sends->Send(protocol::PauseRecord{.flag = std::uint8_t(mission.match.IsPaused() ? 1 : 0)},
                    protocol::Direction::Clients());
    if (SoundSystem* sound = Application::Instance()->GetSoundSystem()) {
        if (mission.match.IsPaused())
            sound->PauseAll();
        else
            sound->ResumeAll();
    }
}

// Buttons 0..6 have the key codes 1..7 ("Left Mouse" to "Mouse Button 7"); the codes beyond are
// keyboard keys, so any other button is ignored.
constexpr int MouseButtonKeyCount = MissionControls::HeldButtonCount;
// A button index maps to key code button + 1, so button 0 reads the binding of key code 1.
bool IsMouseButton(int button)
{
    return button >= 0 && button < MouseButtonKeyCount;
}

} // namespace

int MissionState::ActionForKey(int key)
{
    // A key outside the key table, or a binding outside the action range, gives -1, and every
    // caller tests for action >= 0.
    if (key < 0 || key >= Options::KeyCount)
        return -1;
    const int action = Options::Instance()->GetActionForKey(key);
    return action >= 0 && action < Options::ActionCount ? action : -1;
}

void MissionState::KeyDown(int code)
{
    // keysTyped holds 512 codes; a code outside that range is never marked and its release is
    // never swallowed.
    const bool typedKey = code >= 0 && code < int(controls.keysTyped.size());
    // The chat line sees every key first. A key it uses is marked so that KeyUp swallows its
    // release.
    if (ChatLine::Instance().KeyDown(code)) {
        if (typedKey)
            controls.keysTyped.set(std::size_t(code));
        return;
    }
    // A key the chat did not take loses any old mark, so its release reaches its action.
    if (typedKey)
        controls.keysTyped.reset(std::size_t(code));
    Application* application = Application::Instance();

    // Pause works while the mission runs, or at any time to unpause, and only while this state is
    // the application's current one.
    if (code == platform::os::VK_PAUSE) {
        // A client's game pauses only on its host's word.
        if ((missionResult == MissionResult::Running || match.IsPaused()) && application->GetState() == this &&
            !IsRemoteClient(session.Role()))
            TogglePause(*this);
    }

    // Closing the help or the scoreboard does not return: Escape then goes on to its bound action
    // below. Every other branch returns.
    if (code == platform::os::VK_ESCAPE) {
        if (controls.helpShown) {
            controls.helpShown = false;
        } else if (controls.scoreboardShown) {
            controls.scoreboardShown = false;
        } else if (roster.controlledCharacter && roster.controlledCharacter->health <= 0 && session.IsNetworkGame()) {
            // A dead player of a network game watches instead (once his whole squad is dead).
            EnterSpectatorMode();
            return;
        } else {
            CarriedItem* held = roster.controlledCharacter ? roster.controlledCharacter->GetHeldItem() : nullptr;
            // While the held item is in use in a running mission, Escape does nothing at all.
            if (held && held->inUse && missionResult == MissionResult::Running)
                return;
            // A scope or field glasses up take Escape themselves, to come down: the key must not
            // leave the level under them.
            if (held && held->keyLock && missionResult == MissionResult::Running && !match.IsPaused()) {
                if (Player* player = AsPlayer(roster.controlledCharacter))
                    player->OnKeyDown(code);
                return;
            }
            // Example: the mission file "Missions/Op.mis" makes the start save "Op-Start.sav"
            // relative to the working folder, which is deleted once the mission is won.
            if (!session.IsNetworkGame() && missionResult == MissionResult::Won) {
                const std::string startSave = BaseName(session.missionFile) + "-Start.sav";
                std::remove(startSave.c_str());
                // A won campaign mission goes back to the campaign, which takes the squad on from
                // there; a single mission to its debriefing.
                if (ActiveCampaign() && links.hooks.openCampaignScreen) {
                    // The level is unloaded before either screen hook runs. LeaveLevel is used
                    // only when neither hook is set.
                    UnloadLevel();
                    links.hooks.openCampaignScreen(Application::CampaignKind);
                } else if (links.hooks.openDebriefing) {
                    UnloadLevel();
                    links.hooks.openDebriefing(session.IsNetworkGame(), std::string());
                } else {
                    LeaveLevel();
                }
                return;
            }
            // In a paused single-player mission, Escape unpauses instead of leaving.
            if (match.IsPaused() && !session.IsNetworkGame() && missionResult == MissionResult::Running) {
                TogglePause(*this);
                return;
            }
            // A client waiting for its host gives the wait up.
            if (session.cancelFlag && IsRemoteClient(session.Role()) && links.network &&
                links.network->IsClientConnected()) {
                session.cancelFlag = false;
                return;
            }
            // Until the in-game menu exists, Escape leaves the level.
            if (links.hooks.openEscapeMenu)
                links.hooks.openEscapeMenu();
            else
                LeaveLevel();
            return;
        }
    }

    // A spectator's team key asks the host for the next team.
    if (code == 'T' && roster.spectating && session.IsNetworkGame() && match.GetNumTeams() >= 1)
        spectators::RequestNextTeam(roster, match, links.network);

    // The action is looked up once and serves both the switch below and the final PerformAction.
    const int action = ActionForKey(code);
    switch (action) {
    // Quick load returns at once, so the character never sees this key.
    case QuickLoadAction:
        QuickLoad();
        return;
    // This branch toggles the map only when there is no controlled character; with one,
    // PerformAction case 18 toggles it.
    case ShowMapAction:
        if (!roster.controlledCharacter && hud.overheadMap && hud.overheadMap->HasImage()) {
            if (audio.mapSound)
                audio.mapSound->Play();
            hud.overheadMap->ToggleShown();
        }
        break;
    // The chat keys open the chat line and still go on to the character and PerformAction below.
    case SendGlobalMessage:
    case SendTeamMessage:
    case SendPersonalMessage:
        ChatLine::Instance().RunKeyBindings(code);
        break;
    case MultiplayerStats:
        controls.scoreboardShown = !controls.scoreboardShown;
        // Showing the scoreboard hides the help; hiding the scoreboard leaves the help as it is.
        if (controls.scoreboardShown)
            controls.helpShown = false;
        break;
    default: break;
    }

    // Pause or a menu stops only the character and the action; the switch above has already run.
    if (match.IsPaused() || application->IsInMenu())
        return;
    // The hook, or the Player handler when no hook is set, may return false and keep the action
    // from running.
    if (roster.controlledCharacter) {
        bool passed = true;
        if (controls.characterInput.keyDown)
            passed = controls.characterInput.keyDown(code);
        else if (Player* player = AsPlayer(roster.controlledCharacter))
            passed = player->OnKeyDown(code);
        if (!passed)
            return;
    }
    if (action >= 0)
        PerformAction(action, true);
}

void MissionState::KeyUp(int code)
{
    // The release of a key the chat line took is consumed here and its mark cleared, so the next
    // press starts fresh.
    if (code >= 0 && code < int(controls.keysTyped.size()) && controls.keysTyped.test(std::size_t(code))) {
        controls.keysTyped.reset(std::size_t(code));
        return;
    }
    if (!roster.controlledCharacter)
        return;
    // A release reaches its action only outside command mode. Unlike KeyDown, there is no pause or
    // menu check here.
    bool notInCommandMode = true;
    if (controls.characterInput.notInCommandMode)
        notInCommandMode = controls.characterInput.notInCommandMode();
    else if (Player* player = AsPlayer(roster.controlledCharacter))
        notInCommandMode = player->NotInCommandMode();
    const int action = ActionForKey(code);
    if (notInCommandMode && action >= 0)
        PerformAction(action, false);
}

void MissionState::MouseDown(int button, int x, int y, bool)
{
    // During the intermission a connected player's click only says he is ready for the next map
    // (or no longer is).
    if (match.IsIntermission() && links.network && links.network->IsClientConnected()) {
        links.network->Session().Send(protocol::ReadyToggleRequestRecord{}, protocol::Direction::Server());
        return;
    }
    if (match.IsPaused() || Application::Instance()->IsInMenu())
        return;
    // A spectator's click asks to join the game.
    if (TryLeaveSpectator())
        return;
    // While the radial menu is open, presses are ignored; the release in MouseUp closes the menu.
    if (controls.radialMenuOpen || !roster.controlledCharacter)
        return;
    bool passed = true;
    if (controls.characterInput.mouseButton)
        passed = controls.characterInput.mouseButton(button, x, y);
    else if (Player* player = AsPlayer(roster.controlledCharacter))
        passed = player->OnMouseButton(button, x, y, 0);
    if (passed && IsMouseButton(button)) {
        // The press stamps the current frame so that MouseUp can tell a release in the same frame.
        if (const int action = ActionForKey(button + 1); action >= 0) {
            controls.buttonPressFrame[std::size_t(button)] = controls.frames;
            controls.buttonsPressed.set(std::size_t(button));
            // A new press drops any release still waiting from an earlier press of the same
            // button.
            controls.releasesWaiting.reset(std::size_t(button));
            PerformAction(action, true);
        }
    }
}

void MissionState::MouseUp(int button, int x, int y, float)
{
    if (match.IsPaused() || Application::Instance()->IsInMenu())
        return;
    // Any button's release closes the radial menu at the release point, but only button 0 runs the
    // chosen sector.
    if (controls.radialMenuOpen) {
        controls.radialPointerX = x;
        controls.radialPointerY = y;
        ShowRadialMenu(false, button == 0);
        return;
    }
    if (!roster.controlledCharacter)
        return;
    bool passed = true;
    if (controls.characterInput.commandClick)
        passed = controls.characterInput.commandClick(button, x, y);
    else if (Player* player = AsPlayer(roster.controlledCharacter))
        passed = player->OnCommandClick(x, y, button) != 0;
    if (passed && IsMouseButton(button)) {
        const auto index = std::size_t(button);
        // Example: a press at frames 5 followed by a release before ReleaseWaitingButtons runs
        // sees 5 == 5. The release waits; the next call raises frames to 6 and performs it.
        if (controls.buttonsPressed.test(index) && controls.buttonPressFrame[index] == controls.frames) {
            controls.releasesWaiting.set(index);
            return;
        }
        // A release in a later frame ends the action at once.
        controls.buttonsPressed.reset(index);
        if (const int action = ActionForKey(button + 1); action >= 0)
            PerformAction(action, false);
    }
}

void MissionState::ReleaseWaitingButtons()
{
    // The counter advances on every call, even with nothing waiting, so a press stamped in the
    // frame just run no longer matches.
    ++controls.frames;
    if (controls.releasesWaiting.none())
        return;
    for (int button = 0; button < MissionControls::HeldButtonCount; ++button) {
        const auto index = std::size_t(button);
        if (!controls.releasesWaiting.test(index))
            continue;
        // Both bits clear before the action runs, so the release happens once.
        controls.releasesWaiting.reset(index);
        controls.buttonsPressed.reset(index);
        if (const int action = ActionForKey(button + 1); action >= 0)
            PerformAction(action, false);
    }
}

void MissionState::MouseMove(int x, int y)
{
    if (!controls.radialMenuOpen)
        return;
    controls.radialPointerX = x;
    controls.radialPointerY = y;
    const int sector = GetGestureSector(x, y);
    // A sector outside the menu keeps the previously shown index.
    if (sector >= 0 && sector < MissionHud::RadialMenuCount)
        controls.radialMenuIndex = sector;
}

void MissionState::MouseWheel(bool down, int, int)
{
    if (missionResult != MissionResult::Running)
        return;
    // Wheel down gives direction 0 and SelectPreviousItem (15), wheel up gives SelectNextItem
    // (16). PerformAction passes action == 16 to StepPendingItem as its direction.
    const int direction = down ? 0 : 1;
    bool passed = true;
    if (roster.controlledCharacter) {
        if (controls.characterInput.mouseWheel)
            passed = controls.characterInput.mouseWheel(direction);
        else if (Player* player = AsPlayer(roster.controlledCharacter))
            passed = player->OnMouseWheel(direction, 0, 0) != 0;
    }
    // Without a controlled character, passed stays true, but PerformAction returns at once for a
    // missing player.
    if (passed)
        PerformAction(direction == 0 ? SelectPreviousItem : SelectNextItem, true);
}

int MissionState::RadialMenuAction(int sector)
{
    // Sectors 1 to 8 map to actions 21 to 28; for example, sector 3 gives 23. Sector 0 and any
    // other value give -1, and nothing runs.
    return sector >= 1 && sector <= 8 ? 20 + sector : -1;
}

void MissionState::ShowRadialMenu(bool show, bool run)
{
    // A request for the state the menu is already in does nothing, so a repeated open never saves
    // the cursor again.
    if (show == controls.radialMenuOpen)
        return;
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    platform::os::Window* window = device ? device->GetWindow() : nullptr;
    if (show) {
        // The cursor is saved once per opening; both the pointer and the gesture origin start
        // there.
        if (!controls.radialCursorSaved) {
            application->GetCursorPos(&controls.cursorRestoreX, &controls.cursorRestoreY);
            controls.radialCursorSaved = true;
        }
        controls.gestureOriginX = controls.radialPointerX = controls.cursorRestoreX;
        controls.gestureOriginY = controls.radialPointerY = controls.cursorRestoreY;
        controls.radialMenuIndex = 0;
        controls.radialMenuOpen = true;
        application->SetCursorVisible(true);
        return;
    }
    controls.radialMenuOpen = false;
    application->SetCursorVisible(false);
    if (run) {
        const int action = RadialMenuAction(GetGestureSector(controls.radialPointerX, controls.radialPointerY));
        if (action >= 0) {
            // The character receives the order first, then PerformAction runs it as a press.
            if (controls.characterInput.radialOrder)
                controls.characterInput.radialOrder(action);
            else if (Player* player = AsPlayer(roster.controlledCharacter))
                player->HandleAction(action);
            PerformAction(action, true);
        }
    }
    controls.radialMenuIndex = 0;
    // The cursor goes back only when it was saved and a window exists; the saved flag clears
    // either way.
    if (controls.radialCursorSaved && window)
        window->SetCursorPosition(controls.cursorRestoreX, controls.cursorRestoreY);
    controls.radialCursorSaved = false;
}
