/*
 * Holds and releases the in-game pauses through flags that Begin sets and End clears, so a
 * repeated Begin, or an End with no Begin before it, does nothing. GamePause stops a game played
 * alone together with its sounds, or has a network host send a pause record to its clients;
 * SoundPause pauses only the sounds. End undoes only what Begin recorded, so a game that was
 * already paused before Begin stays paused after End.
 */
#include "menus/flow/GamePause.h"

#include "app/framework/Application.h"
#include "app/framework/NetworkRole.h"
#include "characters/level/NetworkSession.h"
#include "media/SoundSystem.h"
#include "menus/common/ScreenFlow.h"
#include "mission/RunningMission.h"
#include "mission/save/GameSaves.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/SessionLife.h"
#include "protocol/SessionRecords.h"

namespace {

void TellPlayersPaused(const MissionAccess& mission, bool paused)
{
    if (MissionNetwork* network = mission.life.GetNetwork())
        network->Session().Send(protocol::PauseRecord{.flag = std::uint8_t(paused ? 1 : 0)},
                                protocol::Direction::Clients());
}

} // namespace

void GamePause::Begin()
{
    RunningMission& running = mission.running;
    if (running.IsNetworkGame()) {
        // Only the host tells the clients, and only once per Begin, however often Begin is called
        // before End.
        if (!toldPlayers && IsHost(running.Role())) {
            TellPlayersPaused(mission, true);
            toldPlayers = true;
        }
        return;
    }
    // A game paused by something else is left alone: held stays false, so End will not unpause it.
    if (held || running.IsPaused())
        return;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->PauseAll();
    running.SetPaused(true);
    held = true;
}

void GamePause::End()
{
    if (toldPlayers) {
        toldPlayers = false;
        // A game the host is loading pauses for its players itself until they have loaded it.
        if (!mission.saves.IsLoadingSavedGame() && IsHost(mission.running.Role()) && mission.running.IsNetworkGame())
            TellPlayersPaused(mission, false);
    }
    if (!held)
        return;
    held = false;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->ResumeAll();
    mission.running.SetPaused(false);
}

void SoundPause::Begin()
{
    if (held || mission.running.IsNetworkGame())
        return;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->PauseAll();
    held = true;
}

void SoundPause::End()
{
    if (!held)
        return;
    held = false;
    if (SoundSystem* sound = application.GetSoundSystem())
        sound->ResumeAll();
}
