#include "multiplayer/handlers/SaveHandlers.h"

#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "mission/rules/MissionRoster.h"
#include "mission/session/MissionSession.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameLayout.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/MapHandlers.h"
#include "multiplayer/handlers/MatchHandlers.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"

#include <cstdio>
#include <utility>

namespace handlers {

namespace {

using protocol::Message;

constexpr const char* QuickSaveName = "multiQuickSave.sav";

// A record the host sends to one player with the parameters its row gives for the clients.
template <class R>
void SendTo(NetworkServer& server, std::uint16_t slot, const R& record, std::uint32_t time = 0)
{
    const protocol::MessageRow* row = protocol::FindMessage(R::Id);
    const std::vector<std::uint8_t> bytes = protocol::Encode(record, std::uint8_t(R::Id), time);
    server.SendToPlayer(bytes.data(), bytes.size(), slot, row->sendToClients.priority, row->sendToClients.reliability,
                        row->sendToClients.channel);
}

// The running game to the player who asked: the game in memory, then what is left of the start
// countdown (0 when none runs) and the game clock.
void OnGameStateRequest(NetworkServer& server, const SessionAccess& mission, Message& message)
{
    const std::uint16_t slot = message.sender;
    if (slot >= protocol::PlayerSlots)
        return message.Refuse("its sender has no player slot");
    if (!mission.life.IsLevelLoaded() || !mission.life.IsLevelRunning())
        return message.Refuse("no level runs");
    std::vector<std::uint8_t> save;
    try {
        save = mission.saves.SaveToMemory(SaveGameLayout::MissionKind);
    } catch (const q3DError& error) {
        LogToEngine("<Network/Server> The running game could not be saved for player %u: %s", unsigned(slot),
                    error.GetText());
        return message.Refuse("the running game could not be saved");
    }
    const NetworkSaveState& saves = mission.saves.SaveState();
    const std::vector<std::uint8_t> bytes =
        QuickSaveDownloadBytes(save, QuickSaveName, saves.quickSaveId, saves.quickSaveNumber, slot);
    const protocol::MessageRow* row = protocol::FindMessage(protocol::QuickSaveDownload);
    server.SendToPlayer(bytes.data(), bytes.size(), slot, row->sendToClients.priority, row->sendToClients.reliability);
    SendTo(server, slot,
           protocol::StartCountdownRecord{
               .milliseconds = mission.match.Start().Remaining(mission.match.SessionNow())},
           server.GetTime());
    SendTo(server, slot, protocol::GameClockValueRecord{.value = mission.match.GameClock()});
    LogToEngine("<Network/Server> Sent the running game to player %u: %zu bytes", unsigned(slot), save.size());
    mission.saves.LogSquads("<Network/Server> Running game:");

}

// The automatic save to the player who asked: its size and bytes, or the identifier alone when
// there is none.
void OnAutoSaveRequest(NetworkServer& server, Message& message)
{
    const std::uint16_t slot = message.sender;
    if (slot >= protocol::PlayerSlots)
        return message.Refuse("its sender has no player slot");
    std::vector<std::uint8_t> file;
    if (!NetworkSaves::ReadWholeFile(NetworkSaves::AutoSavePath, NetworkSaves::MaximumNetworkSaveBytes, file))
        file.clear();
    SendTo(server, slot, protocol::AutoSaveRecord::FromFile(file));
    LogToEngine("<Network/Server> Sent %s to player %u: %zu bytes", NetworkSaves::AutoSavePath, unsigned(slot),
                file.size());
}

// A running game from the host, kept until the loop has ended; one that comes while another is
// pending or being loaded waits its turn beside it, and the records behind it are read on.
void OnQuickSaveDownload(const SessionAccess& mission, SaveDownloads& downloads, MapChanges& changes, Message& message,
                         const protocol::QuickSaveDownloadRecord& record)
{
    if (Hosting(mission.match))
        return;
    if (record.fileLength != record.save.bytes.size())
        return message.Refuse("its file length " + std::to_string(record.fileLength) + " is not the " +
                              std::to_string(record.save.bytes.size()) + " bytes that follow");
    SaveDownloads::WaitingGame game{record.save.bytes,
                                    std::int64_t(std::uint64_t(record.values[1]) << 32 | record.values[0]),
                                    std::uint16_t(record.values[2] & 0xFFFF), record.slot};
    // Only the first answer since the client asked is loaded; a later one is not, so it
    // supersedes nothing.
    NetworkSaveState& saves = mission.saves.SaveState();
    if (!saves.runningGameLoaded && !downloads.gamePending && !downloads.applying && downloads.waiting.empty()) {
        bool superseded = std::exchange(downloads.restartPending, false);
        superseded = std::exchange(saves.autoSaveRestartPending, false) || superseded;
        superseded = (changes.DropRestartOf(mission.match.Session().missionFile)) || superseded;
        if (superseded)
            LogToEngine("<Network/Client> The running game from the server came after the host restarted the match: "
                        "it is loaded instead of the automatic save");
    }
    if (downloads.gamePending || downloads.applying) {
        if (downloads.waiting.size() >= SaveDownloads::MostWaitingGames)
            return message.Refuse("too many running games wait to be loaded");
        downloads.waiting.push_back(std::move(game));
        return;
    }
    downloads.TakeGame(std::move(game));
}

// The host's automatic save, written only when the record holds exactly its size and that many
// bytes; the download is over either way.
void OnAutoSave(const SessionAccess& mission, Message& message, const protocol::AutoSaveRecord& record)
{
    if (Hosting(mission.match))
        return;
    std::vector<std::uint8_t> file;
    if (record.File(file)) {
        std::string reason;
        if (!NetworkSaves::WriteWholeFile(NetworkSaves::AutoSavePath, file.data(), file.size(), reason))
            LogToEngine("<Network/Client> Can't write %s: %s", NetworkSaves::AutoSavePath, reason.c_str());
    } else {
        message.Refuse("its size does not match the " + std::to_string(record.content.bytes.size()) +
                       " bytes it holds");
    }
    mission.match.Session().downloadFinished = true;
}

// The local player's place in the host's quick save: the record's last two bytes, the member the
// player controls (255 for none) and the player's team.
void OnQuickSaveInfo(const SessionAccess& mission, Message& message, const protocol::QuickSaveInfoRecord& record)
{
    if (Hosting(mission.match))
        return;
    const MissionRoster& roster = mission.roster.Roster();
    std::uint8_t member = 255;
    if (const Squad* squad = roster.localSquad)
        for (int i = 0; i < squad->GetMemberCount() && i < SquadSetup::MemberCount; ++i)
            if (squad->GetMember(i) == roster.controlledCharacter)
                member = std::uint8_t(i);
    const std::uint8_t bytes[4] = {std::uint8_t(record.slot & 0xFF), std::uint8_t(record.slot >> 8), member,
                                   roster.localTeam};
    const std::string path = NetworkSaves::IdentifierFilePath(record.saveId, std::uint16_t(record.value & 0xFFFF));
    std::string reason;
    if (!NetworkSaves::WriteWholeFile(path, bytes, sizeof bytes, reason))
        message.Refuse("can't write " + path + ": " + reason);
}

} // namespace

std::vector<std::uint8_t> QuickSaveDownloadBytes(const std::vector<std::uint8_t>& save, const std::string& name,
                                                 std::int64_t quickSaveId, std::uint16_t number, std::uint16_t slot)
{
    protocol::QuickSaveDownloadRecord record;
    record.unset = 0;
    std::snprintf(record.saveName.value, sizeof record.saveName.value, "%s", name.c_str());
    record.fileLength = std::uint32_t(save.size());
    record.values = {std::uint32_t(std::uint64_t(quickSaveId) & 0xFFFFFFFFu), std::uint32_t(std::uint64_t(quickSaveId) >> 32),
                     number, 0};
    record.slot = slot;
    record.save.bytes = save;
    return protocol::Encode(record, protocol::QuickSaveDownload);
}

void RegisterHostSaves(protocol::Dispatcher& dispatcher, NetworkServer& server, const SessionAccess& mission)
{
    dispatcher.On(protocol::GameStateRequest,
                  [&server, mission](Message& message) { OnGameStateRequest(server, mission, message); });
    dispatcher.On(protocol::AutoSave, [&server](Message& message) { OnAutoSaveRequest(server, message); });
    // A player tells this after each load of a level and of its automatic save, and for each squad
    // he made: nothing to answer.
    dispatcher.On(protocol::AutoSaveLoaded, [](Message& message) {
        LogToEngine("<Network/Server> Player %u has loaded or made a squad", unsigned(message.sender));
    });
}

void RegisterClientSaves(protocol::Dispatcher& dispatcher, NetworkClient& client, SaveDownloads& downloads,
                         const SessionAccess& mission, MapChanges& changes)
{
    dispatcher.OnRecord<protocol::QuickSaveDownloadRecord>(
        protocol::QuickSaveDownload, [&downloads, &changes, mission](Message& message, const auto& record) {
            OnQuickSaveDownload(mission, downloads, changes, message, record);
        });
    dispatcher.OnRecord<protocol::AutoSaveRecord>(
        protocol::AutoSave, [mission](Message& message, const auto& record) { OnAutoSave(mission, message, record); });
    dispatcher.OnRecord<protocol::QuickSaveInfoRecord>(
        protocol::QuickSaveInfo,
        [mission](Message& message, const auto& record) { OnQuickSaveInfo(mission, message, record); });
    dispatcher.OnRecord<protocol::LoadAutoSaveRecord>(protocol::LoadAutoSave,
                                                      [&downloads, mission](Message&, const auto& record) {
                                                          if (Hosting(mission.match))
                                                              return;
                                                          downloads.restartPending = true;
                                                          downloads.restartReload = record.flag != 0;
                                                      });
    dispatcher.On(protocol::NewGameLoaded, [&downloads, mission](Message&) {
        if (!Hosting(mission.match))
            downloads.newGamePending = true;
    });
}

void ApplyPendingSaves(SaveDownloads& downloads, const SessionAccess& mission, Shell& shell, MissionNetwork* network)
{
    SessionLife& life = mission.life;
    if (downloads.newGamePending) {
        downloads.newGamePending = false;
        shell.ShowMessageText(5000, "The server has loaded a new game.  Initiating download.");
        if (life.IsLevelPresent())
            life.UnloadLevel();
        life.BeginLevel();
        if (life.IsLevelLoaded() && life.IsLevelRunning())
            life.ShowMission();
    }
    if (downloads.restartPending) {
        downloads.restartPending = false;
        mission.saves.LoadMultiplayerAutoSave(downloads.restartReload);
    }
    // The next waiting game has its turn once no other is pending or being loaded.
    if (!downloads.gamePending && !downloads.applying && !downloads.waiting.empty()) {
        downloads.TakeGame(std::move(downloads.waiting.front()));
        downloads.waiting.erase(downloads.waiting.begin());
    }
    if (!downloads.gamePending || downloads.applying)
        return;
    downloads.gamePending = false;
    downloads.applying = true;
    // Released on every way out: the next running game may come.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{downloads.applying};
    std::vector<std::uint8_t> game = std::move(downloads.game);
    downloads.game.clear();
    if (!mission.saves.LoadRunningGame(game))
        return;
    NetworkSaveState& saves = mission.saves.SaveState();
    saves.quickSaveId = downloads.quickSaveId;
    saves.quickSaveNumber = downloads.quickSaveNumber;
    if (!mission.saves.WaitForAutoSave()) {
        mission.saves.LeaveNetworkGame("Error: Quicksave download cancelled by user.", 10000);
        return;
    }
    // The player watches from above the start until his squad comes.
    Vector3 start;
    Camera* camera = mission.level.LevelCamera();
    if (camera && !mission.roster.Roster().controlledCharacter && mission.level.FindStartPoint(start))
        camera->position = start + Vector3(0.0f, 6.0f, 0.0f);
    if (network)
        FinishLoadingRunningGame(*network, mission, shell, downloads.quickSaveId, downloads.quickSaveNumber);
}

} // namespace handlers
