// A network game's maps: the host's order to change map, a client's change to it, and the
// client's download of the host's data files before a level loads.
#include "mission/session/MissionMatch.h"

#include "app/framework/Application.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "mission/loading/MissionLevel.h"
#include "mission/save/NetworkGameSaves.h"
#include "mission/save/SaveGameReader.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/session/LevelLife.h"
#include "mission/session/MissionJoin.h"
#include "mission/session/MissionSession.h"
#include "mission/session/JoinScreen.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr const char* DownloadingBackdrop = "GameData/Menus/downloading.tga";

template <std::size_t N>
void CopyPath(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

} // namespace

void MissionMatch::ServerSendChangeMap(const char* path)
{
    MissionNetwork* network = life.GetNetwork();
    if (!path || !network || !IsHost(session.Role()))
        return;
    if (network->IsServerActive()) {
        protocol::ChangeMapRecord order;
        std::snprintf(order.map.value, sizeof order.map.value, "%s", path);
        network->Session().Send(order, protocol::Direction::Clients());
        LogToEngine("<Network/Server> Changing the map to %s", order.map.value);
    }
    session.announcedMap = path;
    ClientChangeMap(path);
    // The match on the map it changed to waits the host's planning delay before it starts.
    if (life.IsLevelRunning())
        StartPlanningCountdown();
}

bool MissionMatch::HasAnnouncedMap(const char* path) const
{
    return path && IsHost(session.Role()) && !session.announcedMap.empty() &&
           SameMapPath(path, session.announcedMap.c_str());
}

void MissionMatch::ClientChangeMap(const char* path)
{
    if (!path)
        return;
    // The change ends the intermission that led to it; on the new map the player has not played.
    mapChangeTime = 0;
    squads.Roster().firstSpawned = false;
    if (MissionNetwork* network = life.GetNetwork(); IsHost(session.Role()) && network)
        network->PublishMap(path);
    if (!life.IsLevelPresent()) {
        CopyPath(session.missionFile, path);
        return;
    }
    // The same map again restarts the match on it from the automatic save, its rounds counted
    // from none; a client fetches the host's save first, from its next frame. Another map keeps
    // the count: the host counts afresh as it cycles on, and a client takes the host's count
    // with the game it loads.
    saves.state.autoSaveRestartPending = false;
    if (!NamesMissionFile(path) && SameMapPath(path, session.missionFile)) {
        missionCounter = 0;
        if (IsRemoteClient(session.Role()))
            saves.state.autoSaveRestartPending = true;
        else
            saves.LoadMultiplayerAutoSave(true);
        return;
    }
    life.UnloadLevel();
    level.definition.Reset();
    // A mission goes through its debriefing, which takes it as the mission to brief, and its
    // briefing on a client.
    if (NamesMissionFile(path) && session.IsNetworkGame() && life.OpenDebriefing(path))
        return;
    try {
        if (!EnterMap(path))
            return;
        life.ShowMission();
        // A client keeps the host's automatic save of the new map, which every restart of its
        // match starts from; without it he plays on, told so.
        MissionNetwork* network = life.GetNetwork();
        if (IsRemoteClient(session.Role()) && network && network->IsClientConnected())
            saves.WaitForAutoSave();
    } catch (const q3DError& error) {
        LogToEngine("Can't change to map %s: %s", path, error.GetText());
        Application::Instance()->ShowMessageText(8000, error.GetText());
        life.EndSession();
        life.ReturnToMainMenu();
    }
}

bool MissionMatch::EnterMap(const char* path)
{
    if (!path || !path[0])
        return false;
    if (NamesMissionFile(path) && !life.LoadMission(path))
        throw q3DError("Can't load %s", path);
    CopyPath(session.missionFile, path);
    life.BeginLevel();
    return level.world && level.running;
}

bool MissionJoin::ShowDownloadScreen()
{
    Application* application = Application::Instance();
    // The download goes on without its screen when the picture cannot be read.
    std::optional<JoinScreen> screen;
    try {
        screen.emplace(application->GetDevice(), application->GetFont(Application::Arial), DownloadingBackdrop,
                       [] { return platform::os::Milliseconds(); });
    } catch (const q3DError& error) {
        LogToEngine("%s", error.GetText());
    }
    const JoinScreenScope drawn(waitScreen, screen ? &*screen : nullptr);
    if (screen)
        screen->Draw();
    session.downloadFinished = false;
    if (MissionNetwork* network = life.GetNetwork(); !network || !network->RequestFiles()) {
        LogToEngine("Fatal error: Failed to get configuation files.");
        Application::Instance()->ShowMessage(12000, "Fatal error: Failed to get configuation files.");
        life.EndSession();
        life.ReturnToMainMenu();
        return false;
    }
    const bool done = WaitForDownload();
    if (done)
        session.cancelFlag = false;
    return done;
}

bool MissionJoin::WaitForDownload()
{
    session.cancelFlag = true;
    MissionNetwork* network = life.GetNetwork();
    // Bounded: a host that never sends the files ends the wait as timed out, as it says.
    const std::uint32_t start = network ? session.WaitTime(network->Time()) : 0;
    bool quitting = false;
    while (session.cancelFlag && network && network->IsClientConnected() && !session.downloadFinished) {
        if (platform::net::TimeDifference(session.WaitTime(network->Time()), start) >=
            std::int32_t(MissionSession::DownloadWaitMs))
            break;
        if (!WaitForNetworkTurn()) {
            quitting = true;
            break;
        }
    }
    if (session.cancelFlag && session.downloadFinished && network && network->IsClientConnected())
        return true;
    session.cancelFlag = false;
    life.EndSession();
    if (life.IsLevelPresent())
        life.UnloadLevel();
    if (quitting) {
        // The program is closing: no failure to report.
        LogToEngine("The wait for the host's files ended: the program is closing.");
        return false;
    }
    life.ReturnToMainMenu();
    Application* application = Application::Instance();
    application->ShowMessage(12000, "Timed out while downloading file, cancelling client connection");
    // Started into the game from the command line, the program ends with the main menu: the
    // text must outlive it.
    if (application->GetQuitOnLeave())
        application->SetExitMessage("Timed out while downloading file, cancelling client connection");
    LogToEngine("Timed out while downloading  file, cancelling client connection");
    return false;
}
