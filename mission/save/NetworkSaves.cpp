// The saved games of a network game: the companion file, the host's automatic save and the
// restart of a match from it, the running game a joining client loads, and the client's waits.
#include "mission/save/NetworkGameSaves.h"
#include "mission/session/MissionMatch.h"

#include "app/framework/Application.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "mission/input/MissionControls.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/save/SaveGameFields.h"
#include "mission/session/JoinScreen.h"
#include "mission/session/MissionJoin.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "mission/spectators/Spectators.h"
#include "mission/props/TriggerProps.h"
#include "mission/rules/Squad.h"
#include "mission/save/SaveGameLayout.h"
#include "characters/level/NetworkSession.h"
#include "mission/session/MissionNetwork.h"
#include "protocol/SessionRecords.h"
#include "platform/net/NetClock.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace NetworkSaves {

namespace {

// Deleter for OwnedFile, so a file opened below is closed on every early return; WriteWholeFile
// releases it to close it by hand and see fclose's result.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// Cuts the last four characters and appends ".msv": "Saves/game.sav" becomes "Saves/game.msv". A
// null path or one shorter than four characters leaves just ".msv", and nothing checks that the
// cut part was an extension.
std::string CompanionPath(const char* savePath)
{
    std::string path(savePath ? savePath : "");
    path.resize(path.size() >= 4 ? path.size() - 4 : 0);
    return path + ".msv";
}

// Lays out the companion file: the version byte, then the settings record as given, then the
// allowed players low byte first (0x0102 gives 0x02, 0x01), then one 0-or-1 byte each for the
// server being active and the client being connected. The result is five bytes longer than the
// record.
std::vector<std::uint8_t> CompanionBytes(const std::vector<std::uint8_t>& settingsRecord, std::uint16_t allowedPlayers,
                                         bool serverActive, bool clientConnected)
{
    std::vector<std::uint8_t> bytes{CompanionVersion};
    bytes.insert(bytes.end(), settingsRecord.begin(), settingsRecord.end());
    bytes.push_back(std::uint8_t(allowedPlayers & 0xFF));
    bytes.push_back(std::uint8_t(allowedPlayers >> 8));
    bytes.push_back(serverActive ? 1 : 0);
    bytes.push_back(clientConnected ? 1 : 0);
    return bytes;
}

// Joins the two decimal numbers with no separator: saveId 12 and number 3 give "Saves/123.mps".
std::string IdentifierFilePath(std::int64_t saveId, std::uint16_t number)
{
    return "Saves/" + std::to_string(saveId) + std::to_string(number) + ".mps";
}

// Writes to the path plus ".tmp" and renames that onto the path only once the write and close both
// succeeded, so the target is touched only by the final rename and a failed step removes the
// temporary file. An error making the parent directories is not reported itself but shows up as
// the fopen failure. The reason gets the errno text of the failing step.
bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t length, std::string& reason)
{
    const std::filesystem::path target(path);
    std::error_code error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    const std::string temporary = path + ".tmp";
    {
        OwnedFile file(std::fopen(temporary.c_str(), "wb"));
        if (!file) {
            reason = std::strerror(errno);
            return false;
        }
        // A zero length skips fwrite, so data may then be null.
        const bool written = length == 0 || std::fwrite(data, 1, length, file.get()) == length;
        // Released before closing so the deleter does not close it twice; the close is checked
        // because buffered bytes are flushed there and can still fail.
        const bool closed = std::fclose(file.release()) == 0;
        if (!written || !closed) {
            reason = std::strerror(errno);
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// False for a size that cannot be read (a missing file), a file larger than limit, an open failure
// or a short read. The size is checked before anything is allocated. An empty file gives true and
// empty bytes.
bool ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > limit)
        return false;
    OwnedFile file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    bytes.resize(std::size_t(size));
    return size == 0 || std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// One log line per member of each non-null squad, with the squad's player slot, the member's
// position and health.
void LogSquads(const MissionRoster& roster, const char* prefix)
{
    for (const std::unique_ptr<Squad>& squad : roster.squads)
        for (int i = 0; squad && i < squad->GetMemberCount(); ++i) {
            Player* member = squad->GetMember(i);
            LogToEngine("%s member %d of player %d at (%.2f, %.2f, %.2f), health %d", prefix, member->GetID(),
                        squad->playerSlot, double(member->position.x), double(member->position.y),
                        double(member->position.z), member->health);
        }
}

// Rebuilds ownership after a load that skipped the session fields. A squad with no slot takes its
// leader's squadNumber when that lies in 0 to 31. Then any squad with a slot in 0 to 31 and a team
// in 1 to 8 writes that team into roster.teams. Example: leader squadNumber 5 and squad team 3
// give playerSlot 5 and teams[5] = 3, while a team of 0 leaves teams untouched.
void RestoreSquadOwners(MissionRoster& roster)
{
    for (const std::unique_ptr<Squad>& squad : roster.squads) {
        if (const Player* first = squad ? squad->GetLeader() : nullptr;
            squad && squad->playerSlot < 0 && first && first->squadNumber >= 0 && first->squadNumber < 32)
            squad->playerSlot = first->squadNumber;
        if (squad && squad->playerSlot >= 0 && squad->playerSlot < 32 && squad->team >= 1 && squad->team <= 8)
            roster.teams[squad->playerSlot] = squad->team;
    }
}

} // namespace NetworkSaves

NetworkGameSaves::NetworkGameSaves(NetworkSavesHost& host, MissionSession& session, MissionLevel& level,
                                   MissionRoster& roster, MissionSquads& squads, MissionControls& controls,
                                   SaveGameFields& saveFields, MissionJoin& joining,
                                   MissionMatch& match)
    : host(host), session(session), level(level), roster(roster), squads(squads), controls(controls),
      saveFields(saveFields), joining(joining), match(match)
{
}

std::vector<std::uint8_t> NetworkGameSaves::SaveToMemory(int stateKind) { return host.SaveToMemory(stateKind); }

void NetworkGameSaves::LogSquads(const char* prefix) const { NetworkSaves::LogSquads(roster, prefix); }

// Only a host with an active server kicks. A squad's slot is its leader's squadNumber when set,
// else the squad's own playerSlot. Slots outside 0 to 31 and connected players are skipped, and a
// slot shared by several squads is kicked once.
void NetworkGameSaves::KickDisconnectedPlayers()
{
    MissionNetwork* const network = host.GetNetwork();
    if (!network || !network->IsServerActive())
        return;
    // Kicking may take squads away: the slots are gathered first.
    std::vector<int> gone;
    for (const std::unique_ptr<Squad>& squad : roster.squads) {
        const Player* first = squad ? squad->GetLeader() : nullptr;
        const int slot = first && first->squadNumber >= 0 ? first->squadNumber : (squad ? squad->playerSlot : -1);
        if (slot < 0 || slot >= 32 || network->IsPlayerConnected(slot))
            continue;
        if (std::find(gone.begin(), gone.end(), slot) == gone.end())
            gone.push_back(slot);
    }
    for (int slot : gone) {
        LogToEngine("<Network/Server> Player %d is no longer connected: kicked before the game is saved", slot);
        network->KickSlot(slot);
    }
}

// Clients and a mission without a network write nothing and report success. The reason is set only
// on failure, and only when the caller passed somewhere to put it.
bool NetworkGameSaves::SaveServerState(const char* savedGamePath, std::string* reason)
{
    MissionNetwork* const network = host.GetNetwork();
    if (!IsHost(session.Role()) || !network)
        return true;
    const std::vector<std::uint8_t> bytes =
        NetworkSaves::CompanionBytes(network->ServerSettingsRecord(), network->AllowedPlayers(),
                                     network->IsServerActive(), network->IsClientConnected());
    std::string why;
    if (NetworkSaves::WriteWholeFile(NetworkSaves::CompanionPath(savedGamePath), bytes.data(), bytes.size(), why))
        return true;
    if (reason)
        *reason = why;
    return false;
}

void NetworkGameSaves::WriteMultiplayerAutoSave()
{
    // Written as a running mission whatever screen the host came from; a failure leaves the
    // clients without it, which their waits report.
    try {
        // Only q3DError is caught; its text goes to the log, and the path is shown for 8000 ms.
        host.WriteSaveFile(NetworkSaves::AutoSavePath, SaveGameLayout::MissionKind);
    } catch (const q3DError& error) {
        LogToEngine("Can't write %s: %s", NetworkSaves::AutoSavePath, error.GetText());
        Application::Instance()->ShowMessage(8000, "Can't write %s", NetworkSaves::AutoSavePath);
    }
}

// For a connected client's reload this runs in two passes. The first pass only marks
// autoSaveRestartPending. RunPendingAutoSaveRestart later calls back with autoSaveRestartRunning
// set, so the second pass goes on. Messages, respawn requests and the radial menu are cleared for
// every caller, but the rest runs only for a host or a connected client.
void NetworkGameSaves::LoadMultiplayerAutoSave(bool reload)
{
    MissionNetwork* const network = host.GetNetwork();
    const bool hosting = IsHost(session.Role());
    const bool connected = network && network->IsClientConnected();
    // A client restarts from the host's automatic save, fetched on its next frame: its own copy
    // may be missing or another map's.
    if (reload && !hosting && connected && !state.autoSaveRestartRunning) {
        state.autoSaveRestartPending = true;
        return;
    }
    // The match starts without what was said and asked in the last one.
    Application::Instance()->ClearMessages();
    roster.respawnRequests.clear();
    controls.radialMenuOpen = false;
    if (!hosting && !connected)
        return;
    // Restarted on its map, the match waits out its planning delay again; a new map's start is
    // timed by the change that brought it.
    if (reload) {
        match.StartPlanningCountdown();
        // Nobody has played in the restarted match yet.
        roster.firstSpawned = false;
    }
    // Ready flags, the map change time, fired triggers and completed objectives are reset for both
    // a restart and a new map.
    for (bool& ready : session.ready)
        ready = false;
    match.SetMapChangeTime(0);
    for (TriggerRecord& trigger : level.triggers)
        trigger.fired = 0;
    for (MissionObjective& objective : level.definition.objectives)
        objective.completed = 0;
    // Only with a map loaded: the objective index restarts at 0, or at INT_MAX when the map
    // defines no objectives.
    if (level.definition.mapPath[0])
        level.currentObjective = level.definition.objectiveCount < 1 ? INT_MAX : 0;

    // The automatic save is loaded only on a reload, while a level is present and running, and
    // only for a host or in a network game.
    if (reload && host.IsLevelRunning() && host.IsLevelPresent() && (hosting || session.IsNetworkGame())) {
        host.SetMissionResult(MissionResult::Running);
        // The restart shows no loading display; every other load of a saved game does.
        session.showLoadingScreen = false;
        // The count of games played on this map is taken before the load and put back after it, so
        // the count the mission held before the restart is the one that stays.
        const std::int32_t counter = match.MissionCounter();
        try {
            std::vector<std::uint8_t> bytes;
            if (!NetworkSaves::ReadWholeFile(NetworkSaves::AutoSavePath, NetworkSaves::MaximumNetworkSaveBytes, bytes))
                throw q3DError("%s not found", NetworkSaves::AutoSavePath);
            // Loaded with applySession false, as LoadRunningGame also does.
            host.LoadSaveFromMemory(bytes, bytes.size(), false);
        } catch (const q3DError& error) {
            // The loading display is switched back on before leaving, as on the success path.
            session.showLoadingScreen = true;
            LeaveNetworkGame(error.GetText());
            return;
        }
        session.showLoadingScreen = true;
        match.SetMissionCounter(counter);
        LogToEngine("<Network> The match restarts from the automatic save. Games already played on this map: %d.",
                    int(counter));
    }
    roster.localTeam = 0;
    spectators::WatchAtMatchStart(squads, roster, session.joinAtOnce);
    match.SetGameClock(0.0f);
    // The host tells its clients the clock starts at zero; a client tells the server it has loaded
    // the automatic save. The client branch relies on connected, which already requires a network.
    if (hosting && network && network->IsServerActive())
        network->Session().Send(protocol::ElapsedTimeRecord{.milliseconds = 0}, protocol::Direction::Clients());
    else if (connected)
        network->Session().Send(protocol::IdOnlyRecord<protocol::AutoSaveLoaded>{}, protocol::Direction::Server());
    // Zeroed last, after any load, so nothing the load put into the score table survives the
    // restart.
    std::memset(roster.scoreTable, 0, sizeof roster.scoreTable);
}

// downloadFinished is cleared first so a download finished before this call does not count.
// Without a connected client the function goes straight to the failure message. Success needs the
// download flag and a still-open connection. The wait ends early on disconnect, after
// AutoSaveWaitMs, or when WaitForNetworkTurn returns false.
bool NetworkGameSaves::WaitForAutoSave()
{
    MissionNetwork* const network = host.GetNetwork();
    Application* application = Application::Instance();
    session.downloadFinished = false;
    if (network && network->IsClientConnected()) {
        // The wait shows the download's backdrop; without the picture it goes on unseen.
        std::optional<JoinScreen> screen;
        try {
            screen.emplace(application->GetDevice(), application->GetFont(Application::Arial),
                           NetworkSaves::HostWaitBackdrop, [] { return platform::os::Milliseconds(); });
        } catch (const q3DError& error) {
            LogToEngine("%s", error.GetText());
        }
        const JoinScreenScope drawn = joining.ShowOnWaits(screen ? &*screen : nullptr);
        if (screen)
            screen->Draw();
        network->Session().Send(protocol::AutoSaveRequestRecord{}, protocol::Direction::Server());
        // Taken just after the request is sent, so the time limit counts from the question.
        const std::uint32_t start = session.WaitTime(network->Time());
        while (!session.downloadFinished && network->IsClientConnected() &&
               platform::net::TimeDifference(session.WaitTime(network->Time()), start) <
                   std::int32_t(NetworkSaves::AutoSaveWaitMs))
            if (!joining.WaitForNetworkTurn())
                break;
        if (session.downloadFinished && network->IsClientConnected())
            return true;
    }
    LogToEngine("Fatal error: Failed to get autosave.");
    application->ShowMessage(12000, "Fatal error: Failed to get autosave.");
    return false;
}

// The loaded flag and the set of players who left are cleared before asking, because
// LoadRunningGame sets and reads them when the answer arrives during the wait. cancelFlag is
// raised for the wait, and the loop ends when it is cleared, when the game loads, on disconnect,
// or when the session stops being a network game.
bool NetworkGameSaves::RequestRunningGame()
{
    MissionNetwork* const network = host.GetNetwork();
    state.runningGameLoaded = false;
    state.leftBeforeRunningGame.reset();
    bool quitting = false;
    if (network && network->IsClientConnected()) {
        // The host's player may read his briefing as long as he likes: the client waits while the
        // connection stands, on a screen that says what it waits for, until its player gives up
        // with Escape.
        Application* application = Application::Instance();
        std::optional<JoinScreen> screen;
        try {
            screen.emplace(application->GetDevice(), application->GetFont(Application::Arial),
                           NetworkSaves::HostWaitBackdrop, [] { return platform::os::Milliseconds(); });
            screen->SetStatus(4, NetworkSaves::HostWaitStatus);
        } catch (const q3DError& error) {
            LogToEngine("%s", error.GetText());
        }
        const JoinScreenScope drawn = joining.ShowOnWaits(screen ? &*screen : nullptr);
        network->Session().Send(protocol::IdOnlyRecord<protocol::GameStateRequest>{}, protocol::Direction::Server());
        LogToEngine("<Network/Client> Asked the server for the running game");
        session.cancelFlag = true;
        std::uint32_t asked = session.WaitTime(network->Time());
        int askedAgain = 0;
        while (!state.runningGameLoaded && session.cancelFlag && network->IsClientConnected() && session.IsNetworkGame()) {
            const std::uint32_t now = session.WaitTime(network->Time());
            // The request is repeated every RunningGameAskAgainMs. The log notes the first repeat
            // and then every AskAgainNotedEvery-th one: with 10 it logs repeats 1, 11, 21 and so
            // on.
            if (platform::net::TimeDifference(now, asked) >= std::int32_t(NetworkSaves::RunningGameAskAgainMs)) {
                asked = now;
                network->Session().Send(protocol::IdOnlyRecord<protocol::GameStateRequest>{},
                                                protocol::Direction::Server());
                // A long wait notes itself now and then, not at every question.
                if (askedAgain++ % NetworkSaves::AskAgainNotedEvery == 0)
                    LogToEngine("<Network/Client> No running game from the server yet: asking once more");
            }
            // WaitForNetworkTurn returning false is taken as the program closing.
            if (!joining.WaitForNetworkTurn()) {
                quitting = true;
                break;
            }
        }
        const bool cancelled = !session.cancelFlag;
        // Lowered however the wait ended, so the wait always leaves it false.
        session.cancelFlag = false;
        if (state.runningGameLoaded && network->IsClientConnected())
            return true;
        if (cancelled && !state.runningGameLoaded)
            LogToEngine("<Network/Client> The wait for the running game was given up by the player");
    }
    // On closing, the session is not left and nothing is shown beyond the log line.
    if (quitting) {
        LogToEngine("The wait for the running game ended: the program is closing.");
        return false;
    }
    // A refused game ended the session already, with its own message.
    if (session.IsNetworkGame())
        LeaveNetworkGame("Timed out while downloading file, cancelling client connection");
    return false;
}

// Refuses a second answer, a buffer over MaximumNetworkSaveBytes and any state kind but a running
// mission; a refusal leaves the network game. After a load, squad owners are rebuilt from the
// squads and the squads of players who left during the wait are removed. Then runningGameLoaded is
// set, which ends RequestRunningGame's loop.
bool NetworkGameSaves::LoadRunningGame(std::vector<std::uint8_t>& bytes)
{
    if (state.runningGameLoaded) {
        LogToEngine("<Network/Client> A second answer with the running game: the game it brought runs already");
        return false;
    }
    try {
        if (bytes.size() > NetworkSaves::MaximumNetworkSaveBytes)
            throw q3DError("Saved game: %zu bytes is more than a saved game holds", bytes.size());
        const int kind = host.LoadSaveFromMemory(bytes, bytes.size(), false);
        if (kind != SaveGameLayout::MissionKind)
            throw q3DError("Saved game: state kind %d is not a running mission", kind);
    } catch (const q3DError& error) {
        LogToEngine("<Network/Client> The running game from the server was refused: %s", error.GetText());
        LeaveNetworkGame(error.GetText());
        return false;
    }
    // The game is loaded without the host's session fields: owners and teams come from the squads.
    NetworkSaves::RestoreSquadOwners(roster);
    // Each slot flagged in leftBeforeRunningGame has its squads removed; a line is logged only
    // when the squad count actually dropped.
    for (std::size_t slot = 0; slot < state.leftBeforeRunningGame.size(); ++slot) {
        if (!state.leftBeforeRunningGame.test(slot))
            continue;
        const std::size_t before = roster.squads.size();
        squads.RemovePlayerSquads(int(slot));
        if (roster.squads.size() != before)
            LogToEngine("<Network/Client> Player %zu left while the running game came: his squad is not taken from it", slot);
    }
    state.leftBeforeRunningGame.reset();
    state.runningGameLoaded = true;
    LogToEngine("<Network/Client> Loaded the running game from the server: %zu bytes, %zu squads", bytes.size(),
                roster.squads.size());
    NetworkSaves::LogSquads(roster, "<Network/Client> Running game:");
    // Both start at 0, so negative scores or deaths show as 0 in the log.
    int topScore = 0, mostDeaths = 0;
    for (int slot = 0; slot < MissionRoster::PlayerSlots; ++slot) {
        topScore = std::max(topScore, int(roster.GetScore(slot)));
        mostDeaths = std::max(mostDeaths, int(roster.GetDeaths(slot)));
    }
    LogToEngine("<Network/Client> The running game's scores: top score %d, most deaths %d", topScore, mostDeaths);
    return true;
}

// Logs and shows the text first, and keeps it as the exit message when the program quits on
// leaving. Then it ends the session, unloads the level when one is present, and shows the main
// menu.
void NetworkGameSaves::LeaveNetworkGame(const char* text, std::uint32_t shownMs)
{
    LogToEngine("%s", text);
    Application* application = Application::Instance();
    application->ShowMessage(int(shownMs), "%s", text);
    // Started into the game from the command line, the program ends with the main menu: the
    // text must outlive it.
    if (application->GetQuitOnLeave())
        application->SetExitMessage("%s", text);
    host.EndSession();
    if (host.IsLevelPresent())
        host.UnloadLevel();
    host.ReturnToMainMenu();
}

// std::exchange clears autoSaveRestartPending before any check, so one request runs at most once
// even when the role or level checks return early. The Running guard keeps autoSaveRestartRunning
// raised only for this call and lowers it on every exit, exceptions included. While it is raised,
// LoadMultiplayerAutoSave(true) below does the restart instead of marking it pending again.
void NetworkGameSaves::RunPendingAutoSaveRestart()
{
    if (!std::exchange(state.autoSaveRestartPending, false))
        return;
    if (!IsRemoteClient(session.Role()) || !host.IsLevelPresent() || !host.IsLevelRunning())
        return;
    state.autoSaveRestartRunning = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{state.autoSaveRestartRunning};
    if (!WaitForAutoSave()) {
        if (session.IsNetworkGame())
            LeaveNetworkGame("Timed out while downloading file, cancelling client connection");
        return;
    }
    LoadMultiplayerAutoSave(true);
}
