#include "multiplayer/handlers/SaveHandlers.h"

#include "app/framework/Application.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/q3DError.h"
#include "mission/MissionState.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/save/SaveGameLayout.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/MatchHandlers.h"
#include "multiplayer/protocol/Dispatcher.h"
#include "multiplayer/protocol/SessionRecords.h"

#include <cstdio>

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
void OnGameStateRequest(NetworkServer& server, Message& message)
{
    MissionState* mission = MissionState::Instance();
    const std::uint16_t slot = message.sender;
    if (slot >= protocol::PlayerSlots)
        return message.Refuse("its sender has no player slot");
    if (!mission->IsLevelLoaded() || !mission->IsLevelRunning())
        return message.Refuse("no level runs");
    std::vector<std::uint8_t> save;
    try {
        save = mission->SaveToMemory(SaveGameLayout::MissionKind);
    } catch (const q3DError& error) {
        LogToEngine("<Network/Server> The running game could not be saved for player %u: %s", unsigned(slot),
                    error.GetText());
        return message.Refuse("the running game could not be saved");
    }
    const std::vector<std::uint8_t> bytes =
        QuickSaveDownloadBytes(save, QuickSaveName, mission->networkSaves.quickSaveId,
                               mission->networkSaves.quickSaveNumber, slot);
    const protocol::MessageRow* row = protocol::FindMessage(protocol::QuickSaveDownload);
    server.SendToPlayer(bytes.data(), bytes.size(), slot, row->sendToClients.priority, row->sendToClients.reliability);
    SendTo(server, slot, protocol::StartCountdownRecord{.milliseconds = mission->session.match.Remaining(mission->SessionNow())},
           server.GetTime());
    SendTo(server, slot, protocol::GameClockValueRecord{.value = mission->level.gameClock});
    LogToEngine("<Network/Server> Sent the running game to player %u: %zu bytes", unsigned(slot), save.size());
    NetworkSaves::LogSquads(*mission, "<Network/Server> Running game:");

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
// pending or being loaded waits in the queue.
void OnQuickSaveDownload(NetworkClient& client, SaveDownloads& downloads, Message& message,
                         const protocol::QuickSaveDownloadRecord& record)
{
    if (Hosting())
        return;
    if (downloads.gamePending || downloads.applying) {
        if (!message.packet)
            return message.Refuse("another running game is being loaded");
        client.PushBackPacket(message.packet);
        message.keep = true;
        return;
    }
    if (record.fileLength != record.save.bytes.size())
        return message.Refuse("its file length " + std::to_string(record.fileLength) + " is not the " +
                              std::to_string(record.save.bytes.size()) + " bytes that follow");
    downloads.gamePending = true;
    downloads.game = record.save.bytes;
    downloads.quickSaveId = std::int64_t(std::uint64_t(record.values[1]) << 32 | record.values[0]);
    downloads.quickSaveNumber = std::uint16_t(record.values[2] & 0xFFFF);
    downloads.slot = record.slot;
}

// The host's automatic save, written only when the record holds exactly its size and that many
// bytes; the download is over either way.
void OnAutoSave(Message& message, const protocol::AutoSaveRecord& record)
{
    if (Hosting())
        return;
    MissionState* mission = MissionState::Instance();
    std::vector<std::uint8_t> file;
    if (record.File(file)) {
        std::string reason;
        if (!NetworkSaves::WriteWholeFile(NetworkSaves::AutoSavePath, file.data(), file.size(), reason))
            LogToEngine("<Network/Client> Can't write %s: %s", NetworkSaves::AutoSavePath, reason.c_str());
    } else {
        message.Refuse("its size does not match the " + std::to_string(record.content.bytes.size()) +
                       " bytes it holds");
    }
    mission->session.downloadFinished = true;
}

// The local player's place in the host's quick save: the record's last two bytes, the member the
// player controls (255 for none) and the player's team.
void OnQuickSaveInfo(Message& message, const protocol::QuickSaveInfoRecord& record)
{
    if (Hosting())
        return;
    MissionState* mission = MissionState::Instance();
    std::uint8_t member = 255;
    if (const Squad* squad = mission->roster.localSquad)
        for (int i = 0; i < squad->GetMemberCount() && i < SquadSetup::MemberCount; ++i)
            if (squad->GetMember(i) == mission->roster.controlledCharacter)
                member = std::uint8_t(i);
    const std::uint8_t bytes[4] = {std::uint8_t(record.slot & 0xFF), std::uint8_t(record.slot >> 8), member,
                                   mission->roster.localTeam};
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

void RegisterHostSaves(protocol::Dispatcher& dispatcher, NetworkServer& server)
{
    dispatcher.On(protocol::GameStateRequest, [&server](Message& message) { OnGameStateRequest(server, message); });
    dispatcher.On(protocol::AutoSave, [&server](Message& message) { OnAutoSaveRequest(server, message); });
    dispatcher.On(protocol::AutoSaveLoaded, [](Message& message) {
        LogToEngine("<Network/Server> Player %u loaded the automatic save", unsigned(message.sender));
    });
}

void RegisterClientSaves(protocol::Dispatcher& dispatcher, NetworkClient& client, SaveDownloads& downloads)
{
    dispatcher.OnRecord<protocol::QuickSaveDownloadRecord>(
        protocol::QuickSaveDownload, [&client, &downloads](Message& message, const auto& record) {
            OnQuickSaveDownload(client, downloads, message, record);
        });
    dispatcher.OnRecord<protocol::AutoSaveRecord>(protocol::AutoSave, OnAutoSave);
    dispatcher.OnRecord<protocol::QuickSaveInfoRecord>(protocol::QuickSaveInfo, OnQuickSaveInfo);
    dispatcher.OnRecord<protocol::LoadAutoSaveRecord>(protocol::LoadAutoSave,
                                                      [&downloads](Message&, const auto& record) {
                                                          if (Hosting())
                                                              return;
                                                          downloads.restartPending = true;
                                                          downloads.restartReload = record.flag != 0;
                                                      });
    dispatcher.On(protocol::NewGameLoaded, [&downloads](Message&) {
        if (!Hosting())
            downloads.newGamePending = true;
    });
}

void ApplyPendingSaves(SaveDownloads& downloads, MatchSends* sends)
{
    MissionState* mission = MissionState::Instance();
    if (downloads.newGamePending) {
        downloads.newGamePending = false;
        Application::Instance()->ShowMessage(5000, "The server has loaded a new game.  Initiating download.");
        if (mission->IsLevelPresent())
            mission->UnloadLevel();
        mission->BeginLevel();
        if (mission->IsLevelLoaded() && mission->IsLevelRunning())
            Application::Instance()->SetState(mission);
    }
    if (downloads.restartPending) {
        downloads.restartPending = false;
        mission->LoadMultiplayerAutoSave(downloads.restartReload);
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
    if (!mission->LoadRunningGame(game))
        return;
    mission->networkSaves.quickSaveId = downloads.quickSaveId;
    mission->networkSaves.quickSaveNumber = downloads.quickSaveNumber;
    if (!mission->WaitForAutoSave()) {
        mission->LeaveNetworkGame("Error: Quicksave download cancelled by user.");
        return;
    }
    // The player watches from above the start until his squad comes.
    Vector3 start;
    Camera* camera = mission->level.camera;
    if (camera && !mission->roster.controlledCharacter && mission->FindSpawnPoint(start, MissionState::SpawnAtStart))
        camera->position = start + Vector3(0.0f, 6.0f, 0.0f);
    if (sends)
        FinishLoadingRunningGame(*sends, downloads.quickSaveId, downloads.quickSaveNumber);
}

} // namespace handlers
