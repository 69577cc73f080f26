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
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"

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
    if (!path || !mission.network || !IsHost(mission.session.Role()))
        return;
    if (mission.network->IsServerActive()) {
        protocol::ChangeMapRecord order;
        std::snprintf(order.map.value, sizeof order.map.value, "%s", path);
        mission.network->Session().Send(order, protocol::Direction::Clients());
        LogToEngine("<Network/Server> Changing the map to %s", order.map.value);
    }
    mission.session.announcedMap = path;
    ClientChangeMap(path);
    // The players get the countdown's time to load the map before the match starts.
    if (!mission.IsLevelRunning())
        return;
    SetStartCountdown(MatchStart::EndAfter(SessionNow(), MatchStart::ChangeMapCountdownMs));
    mission.network->Session().Send(protocol::StartCountdownRecord{.milliseconds = MatchStart::ChangeMapCountdownMs},
                                    protocol::Direction::Clients());
}

bool MissionMatch::HasAnnouncedMap(const char* path) const
{
    return path && IsHost(mission.session.Role()) && !mission.session.announcedMap.empty() &&
           SameMapPath(path, mission.session.announcedMap.c_str());
}

void MissionMatch::ClientChangeMap(const char* path)
{
    if (!path)
        return;
    // The change ends the intermission that led to it.
    mission.saveFields.mapChangeTime = 0;
    if (IsHost(mission.session.Role()) && mission.network)
        mission.network->PublishMap(path);
    if (!mission.level.present) {
        CopyPath(mission.session.missionFile, path);
        return;
    }
    // The same map again restarts the match on it from the automatic save; a client fetches the
    // host's first, from its next frame.
    mission.networkSaves.state.autoSaveRestartPending = false;
    if (!NamesMissionFile(path) && SameMapPath(path, mission.session.missionFile)) {
        mission.saveFields.missionCounter = 0;
        if (IsRemoteClient(mission.session.Role()))
            mission.networkSaves.state.autoSaveRestartPending = true;
        else
            mission.networkSaves.LoadMultiplayerAutoSave(true);
        return;
    }
    mission.UnloadLevel();
    mission.level.definition.Reset();
    // A mission goes through its debriefing, which takes it as the mission to brief, and its
    // briefing on a client.
    if (NamesMissionFile(path) && mission.session.IsNetworkGame() && mission.hooks.openDebriefing) {
        mission.hooks.openDebriefing(true, path);
        return;
    }
    try {
        if (EnterMap(path))
            Application::Instance()->SetState(&mission);
    } catch (const q3DError& error) {
        LogToEngine("Can't change to map %s: %s", path, error.GetText());
        Application::Instance()->ShowMessageText(8000, error.GetText());
        mission.EndSession();
        if (mission.hooks.returnToMainMenu)
            mission.hooks.returnToMainMenu();
    }
}

bool MissionMatch::EnterMap(const char* path)
{
    if (!path || !path[0])
        return false;
    if (NamesMissionFile(path) && !mission.LoadMission(path))
        throw q3DError("Can't load %s", path);
    CopyPath(mission.session.missionFile, path);
    mission.BeginLevel();
    return mission.IsLevelLoaded() && mission.level.running;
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
    mission.session.downloadFinished = false;
    if (!mission.network || !mission.network->RequestFiles()) {
        LogToEngine("Fatal error: Failed to get configuation files.");
        Application::Instance()->ShowMessage(12000, "Fatal error: Failed to get configuation files.");
        mission.EndSession();
        if (mission.hooks.returnToMainMenu)
            mission.hooks.returnToMainMenu();
        return false;
    }
    const bool done = WaitForDownload();
    if (done)
        mission.session.cancelFlag = false;
    return done;
}

bool MissionJoin::WaitForDownload()
{
    mission.session.cancelFlag = true;
    // Bounded: a host that never sends the files ends the wait as timed out, as it says.
    const std::uint32_t start = mission.network ? mission.network->Time() : 0;
    bool quitting = false;
    while (mission.session.cancelFlag && mission.network && mission.network->IsClientConnected() && !mission.session.downloadFinished) {
        if (platform::net::TimeDifference(mission.network->Time(), start) >= std::int32_t(MissionSession::DownloadWaitMs))
            break;
        if (!WaitForNetworkTurn()) {
            quitting = true;
            break;
        }
    }
    if (mission.session.cancelFlag && mission.session.downloadFinished && mission.network && mission.network->IsClientConnected())
        return true;
    mission.session.cancelFlag = false;
    mission.EndSession();
    if (mission.level.present)
        mission.UnloadLevel();
    if (quitting) {
        // The program is closing: no failure to report.
        LogToEngine("The wait for the host's files ended: the program is closing.");
        return false;
    }
    if (mission.hooks.returnToMainMenu)
        mission.hooks.returnToMainMenu();
    Application::Instance()->ShowMessage(12000, "Timed out while downloading file, cancelling client connection");
    LogToEngine("Timed out while downloading  file, cancelling client connection");
    return false;
}

Squad* MissionSquads::AddRemoteSquad(bool local, const SquadSetup& setup, int slot, const std::uint16_t* ids,
                                    int idCount)
{
    Squad* squad = CreatePlayerSquad(local, setup, slot);
    if (!squad)
        return nullptr;
    for (int i = 0; ids && i < idCount && i < squad->GetMemberCount(); ++i)
        squad->GetMember(i)->SetID(ids[i]);
    if (local) {
        mission.roster.joinRequested = false;
        mission.roster.spectating = false;
        if (Player* leader = squad->GetLeader()) {
            TakeControl(leader);
            mission.ResetViewState();
            if (leader->formationLink && leader->formationLink->formation)
                leader->formationLink->formation->anchor = leader->position;
        }
    }
    return squad;
}
