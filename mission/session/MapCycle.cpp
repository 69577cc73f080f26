// The in-game state's side of a network game's map cycle: the end of a map, the intermission with
// the players' ready flags, the next map of the host's playlist, and the session's checks of every
// frame (a connection lost, a map at its end).
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "characters/level/NetworkSession.h"
#include "mission/modes/GameMode.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MapCycle.h"
#include "mission/session/MissionNetwork.h"
#include "multiplayer/protocol/SessionRecords.h"
#include "platform/net/NetClock.h"

#include <string>

std::uint32_t MissionState::SessionNow() const
{
    if (session.clock)
        return session.clock();
    return network ? network->Time() : platform::net::GetTime();
}

void MissionState::OnMapCycle()
{
    if (IsHost(session.Role()) && network && network->IsServerActive()) {
        network->Session().Send(protocol::IdOnlyRecord<protocol::MapCycle>{}, protocol::Direction::Clients());
        LogToEngine("<Network/Server> The map has ended: the intermission starts");
    }
    if (missionResult == Running && levelPresent && gameMode)
        SetMissionResult(gameMode->DecideResult());
    ++saveFields.missionCounter;
    controls.helpShown = false;
    // A new intermission starts with nobody ready.
    if (saveFields.mapChangeTime == 0)
        for (bool& flag : session.ready)
            flag = false;
    saveFields.mapChangeTime = mapcycle::ScheduleChange(saveFields.mapChangeTime, SessionNow());
    LogToEngine("<Network> The map has ended; the next one starts in %d ms",
                int(platform::net::TimeDifference(saveFields.mapChangeTime, SessionNow())));
}

bool MissionState::HasVoteMajority() const
{
    const Application* application = Application::Instance();
    int used = 0, ready = 0;
    for (int slot = 0; slot < Application::PlayerSlotCount; ++slot)
        if (application->IsPlayerSlotInUse(slot)) {
            ++used;
            ready += session.ready[slot] ? 1 : 0;
        }
    return mapcycle::HasMajority(used, ready);
}

void MissionState::ToggleReady(int slot)
{
    if (!IsIntermission() || slot < 0 || slot >= Application::PlayerSlotCount)
        return;
    session.ready[slot] = !session.ready[slot];
}

void MissionState::AdvanceMapCycle()
{
    if (!IsHost(session.Role()))
        return;
    saveFields.mapChangeTime = 0;
    const std::string current = session.missionFile;
    std::string next = current;
    const bool anotherRound = (GetGameType() == GameMode::CooperativeType && missionResult == Lost &&
                               saveFields.missionCounter != 255) ||
                              saveFields.missionCounter < GetRoundsPerMap();
    if (!anotherRound) {
        saveFields.missionCounter = 0;
        const int count = session.playlistCount ? session.playlistCount() : 0;
        if (count > 0 && session.playlistMap) {
            // The map played may have been chosen outside the cycle (the command line): the
            // cycle goes on after its own entry when the playlist holds it.
            for (int i = 0; i < count && session.playlistMap(session.playlistIndex) != current; ++i)
                if (session.playlistMap(i) == current)
                    session.playlistIndex = i;
            session.playlistIndex = mapcycle::NextIndex(session.playlistIndex, count);
            if (std::string entry = session.playlistMap(session.playlistIndex); !entry.empty())
                next = entry;
        }
    }
    LogToEngine("<Network/Server> The map cycle goes on to %s (%s)", next.c_str(),
                anotherRound ? "another round" : "the next map");
    ServerSendChangeMap(next.c_str());
}

bool MissionState::UpdateSession()
{
    NetworkSaves::RunPendingAutoSaveRestart(*this);
    if (!session.IsNetworkGame() || !network)
        return false;
    // A client whose link to the host went without a word (the layer's notices end the session
    // when one comes).
    if (IsRemoteClient(session.Role()) && !network->IsClientConnected() && !network->IsServerActive()) {
        Application* application = Application::Instance();
        EndSession();
        if (levelPresent)
            UnloadLevel();
        if (returnToMainMenu)
            returnToMainMenu();
        application->WriteMultiplayerLog(true, "<Network> Connection lost.");
        application->ShowCenterMessage(0.5f, 0.5f, 1.0f, "Connection Lost", 5000);
        EndSession();
        return true;
    }
    // The match starts when its countdown has run out: the game clock from 0, on every player.
    if (session.match.countdownEnd != 0 && session.match.Remaining(SessionNow()) == 0) {
        SetStartCountdown(0);
        level.gameClock = 0.0f;
        if (IsHost(session.Role()))
            network->Session().Send(protocol::ElapsedTimeRecord{.milliseconds = 0}, protocol::Direction::Clients());
    }
    // The end of a map is the running server's to decide.
    if (!IsHost(session.Role()) || !network->IsServerActive() || !levelPresent)
        return false;
    const bool endRequested = session.match.endRequested;
    session.match.endRequested = false;
    if (missionResult == Running && !IsIntermission() && !CanEndMatch() && !(gameMode && gameMode->IsMapCycleDue()) &&
        !endRequested)
        return false;
    if (missionResult == Running) {
        const int limit = GetSettingsTimeLimit();
        SetMissionResult(limit > 0 && level.gameClock > float(limit) ? int(Lost) : UpdateObjectives());
    }
    if (!IsIntermission())
        OnMapCycle();
    if (mapcycle::IsDue(saveFields.mapChangeTime, SessionNow()) || HasVoteMajority()) {
        AdvanceMapCycle();
        return true;
    }
    return false;
}
