// The in-game state's side of a network game's maps: the host's order to change map, a client's
// change to it, the client's download of the host's data files before a level loads, and the
// players' squads that arrive from the host.
#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "characters/ai/Formation.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "mission/save/SaveGameReader.h"
#include "mission/session/JoinScreen.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "multiplayer/protocol/SessionRecords.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr const char* DownloadingBackdrop = "GameData/Menus/downloading.tga";

// A mission file (".mis") rather than a bare map: the path ends in "s".
bool NamesMission(const char* path)
{
    const std::size_t length = std::strlen(path);
    return length > 0 && (path[length - 1] == 's' || path[length - 1] == 'S');
}

template <std::size_t N>
void CopyPath(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

} // namespace

void MissionState::ServerSendChangeMap(const char* path)
{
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
    // The players get the countdown's time to load the map before the match starts.
    if (!IsLevelRunning())
        return;
    SetStartCountdown(MatchStart::EndAfter(SessionNow(), MatchStart::ChangeMapCountdownMs));
    network->Session().Send(protocol::StartCountdownRecord{.milliseconds = MatchStart::ChangeMapCountdownMs},
                            protocol::Direction::Clients());
}

bool MissionState::HasAnnouncedMap(const char* path) const
{
    return path && IsHost(session.Role()) && !session.announcedMap.empty() &&
           SameMapPath(path, session.announcedMap.c_str());
}

void MissionState::ClientChangeMap(const char* path)
{
    if (!path)
        return;
    // The change ends the intermission that led to it.
    saveFields.mapChangeTime = 0;
    if (IsHost(session.Role()) && network)
        network->PublishMap(path);
    if (!levelPresent) {
        CopyPath(session.missionFile, path);
        return;
    }
    // The same map again restarts the match on it from the automatic save; a client fetches the
    // host's first, from its next frame.
    networkSaves.autoSaveRestartPending = false;
    if (!NamesMission(path) && SameMapPath(path, session.missionFile)) {
        saveFields.missionCounter = 0;
        if (IsRemoteClient(session.Role()))
            networkSaves.autoSaveRestartPending = true;
        else
            LoadMultiplayerAutoSave(true);
        return;
    }
    UnloadLevel();
    level.definition.Reset();
    // A mission goes through its debriefing, which takes it as the mission to brief, and its
    // briefing on a client.
    if (NamesMission(path) && session.IsNetworkGame() && openDebriefing) {
        openDebriefing(true, path);
        return;
    }
    try {
        if (EnterMap(path))
            Application::Instance()->SetState(this);
    } catch (const q3DError& error) {
        LogToEngine("Can't change to map %s: %s", path, error.GetText());
        Application::Instance()->ShowMessageText(8000, error.GetText());
        EndSession();
        if (returnToMainMenu)
            returnToMainMenu();
    }
}

bool MissionState::EnterMap(const char* path)
{
    if (!path || !path[0])
        return false;
    if (NamesMission(path) && !LoadMission(path))
        throw q3DError("Can't load %s", path);
    CopyPath(session.missionFile, path);
    BeginLevel();
    return IsLevelLoaded() && levelRunning;
}

bool MissionState::ShowDownloadScreen()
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
    if (!network || !network->RequestFiles()) {
        LogToEngine("Fatal error: Failed to get configuation files.");
        Application::Instance()->ShowMessage(12000, "Fatal error: Failed to get configuation files.");
        EndSession();
        if (returnToMainMenu)
            returnToMainMenu();
        return false;
    }
    const bool done = WaitForDownload();
    if (done)
        session.cancelFlag = false;
    return done;
}

bool MissionState::WaitForDownload()
{
    session.cancelFlag = true;
    // Bounded: a host that never sends the files ends the wait as timed out, as it says.
    const std::uint32_t start = network ? network->Time() : 0;
    bool quitting = false;
    while (session.cancelFlag && network && network->IsClientConnected() && !session.downloadFinished) {
        if (platform::net::TimeDifference(network->Time(), start) >= std::int32_t(MissionSession::DownloadWaitMs))
            break;
        if (!WaitForNetworkTurn()) {
            quitting = true;
            break;
        }
    }
    if (session.cancelFlag && session.downloadFinished && network && network->IsClientConnected())
        return true;
    session.cancelFlag = false;
    EndSession();
    if (levelPresent)
        UnloadLevel();
    if (quitting) {
        // The program is closing: no failure to report.
        LogToEngine("The wait for the host's files ended: the program is closing.");
        return false;
    }
    if (returnToMainMenu)
        returnToMainMenu();
    Application::Instance()->ShowMessage(12000, "Timed out while downloading file, cancelling client connection");
    LogToEngine("Timed out while downloading  file, cancelling client connection");
    return false;
}

Squad* MissionState::AddRemoteSquad(bool local, const SquadSetup& setup, int slot, const std::uint16_t* ids,
                                    int idCount)
{
    Squad* squad = CreatePlayerSquad(local, setup, slot);
    if (!squad)
        return nullptr;
    for (int i = 0; ids && i < idCount && i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->SetID(ids[i]);
    if (local) {
        roster.joinRequested = false;
        roster.spectating = false;
        if (Player* leader = squad->GetLeader()) {
            TakeControl(leader);
            ResetViewState();
            if (leader->formationLink && leader->formationLink->formation)
                leader->formationLink->formation->anchor = leader->position;
        }
    }
    return squad;
}
