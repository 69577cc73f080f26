/*
 * Keeps each machine's copy of the host's match state in step: whether a mission runs, the pause,
 * the wait for players to load, the start countdown, the game clock and the host's request to end.
 * The client's handlers go through ClientOnly wrappers and write into the shared match object
 * reached through SessionAccess. The host's handler accepts a finished-loading record only for the
 * sender's own slot. GreetJoiningPlayer tells a newcomer how the game stands, and
 * FinishLoadingRunningGame restores a client's place from the quick-save identifier file before
 * telling the host it has loaded. Both the client and host paths of a finished-loading record go
 * through ApplyFinishedLoading, so every machine updates the roster and loaded flags the same way.
 */
#include "multiplayer/handlers/MatchHandlers.h"

#include "engine/core/EngineLog.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "characters/level/NetworkSession.h"
#include "mission/modes/GameMode.h"
#include "mission/rules/Squad.h"
#include "mission/save/NetworkSaves.h"
#include "mission/session/MatchStart.h"
#include "mission/session/MissionNetwork.h"
#include "mission/session/PlayerLoaded.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/Dispatcher.h"
#include "protocol/SessionRecords.h"

#include <cmath>
#include <string>

namespace handlers {

namespace {

using namespace protocol;

// Shown centred on this machine, and broadcast as a flag, when a player joins a game that waits to
// be unpaused before it starts.
constexpr const char* UnpauseToStartNotice = MatchStart::UnpauseToStartNotice;
// Shown for six seconds when the place file is missing or malformed; the player then waits for the
// game to start before entering.
constexpr const char* NoPlaceNotice =
    "Server is loading a game, local save not found.  Wait until game starts to enter.";
// Member byte meaning "no squad member", in records and in the place file; it becomes -1 before it
// reaches ReassignPlayerSlot.
constexpr std::uint8_t NoMember = 255;

// Encodes a record under its row's remote identifier, as the host sends it to clients. The
// timestamp is the linked clock only when the row is timestamped and a clock is linked; otherwise
// it is 0.
template <class R>
std::vector<std::uint8_t> FromHost(const R& record, const HandlerLinks& links)
{
    const MessageRow* row = FindMessage(R::Id);
    return Encode(record, row->remoteId, row->timestamped && links.now ? links.now() : 0);
}

// Targets NoPlayer, which is every client, using the row's client-sending settings. Nothing is
// sent without a toClients link.
void SendToAll(const HandlerLinks& links, const std::vector<std::uint8_t>& bytes, MessageId id)
{
    if (links.toClients)
        links.toClients(bytes.data(), bytes.size(), NoPlayer, FindMessage(id)->sendToClients);
}

// A player's slot takes over the squads its previous slot held in the game the host loaded, and
// is marked loaded; the notice waits while the game waits for everybody.
void ApplyFinishedLoading(const SessionAccess& mission, Shell& shell, const FinishedLoadingRecord& record)
{
    // A negative previous slot means the player had no earlier place, so only the loaded flag
    // changes.
    if (record.previousSlot >= 0)
        mission.roster.ReassignPlayerSlot(record.previousSlot, record.slot,
                                          record.flag == NoMember ? -1 : int(record.flag), false);
    MatchStart& match = mission.match.Start();
    match.loaded[record.slot] = true;
    // While the game still waits for everybody, the per-player notice is held back; otherwise it
    // shows for three seconds.
    if (!match.waitingToStart)
        shell.ShowMessageText(3000, (std::string(shell.GetPlayerName(record.slot)) + " has finished loading.").c_str());
}

} // namespace

void GreetJoiningPlayer(const HandlerLinks& links, const SessionAccess& mission, Shell& shell, std::uint16_t slot)
{
    MissionSession& session = mission.match.Session();
    // MissionRunning goes only to the joining slot, and only when a toPlayer link exists.
    if (session.missionRunning && links.toPlayer) {
        const std::vector<std::uint8_t> running = FromHost(IdOnlyRecord<MissionRunning>{}, links);
        links.toPlayer(running.data(), running.size(), slot, FindMessage(MissionRunning)->sendToClients);
    }
    // The game stays as it is: paused, and waiting for its players.
    if (mission.match.IsPaused() && Hosting(mission.match))
        SendToAll(links, FromHost(PauseRecord{.flag = 1}, links), Pause);
    // The wait is both shown here and broadcast, so every player, not only the newcomer, hears
    // again that the game waits to be unpaused.
    if (mission.match.Start().waitingToStart) {
        shell.ShowCenterMessage(1.0f, 1.0f, 1.0f, UnpauseToStartNotice, 5000);
        SendToAll(links, FromHost(UnpauseToStartRecord{.flag = 1}, links), UnpauseToStart);
    }
}

void FinishLoadingRunningGame(MissionNetwork& network, const SessionAccess& mission, Shell& shell,
                              std::int64_t quickSaveId, std::uint16_t quickSaveNumber)
{
    MatchStart& match = mission.match.Start();
    // With no wait for players, the host did not load a saved game. The player reports a load with
    // no member and no previous slot, and nothing else changes.
    if (!match.waitingToStart) {
        TellPlayerLoaded(network, match, NoMember, -1);
        return;
    }
    // The host loaded a saved game: this player's place in it (his slot then, the member he
    // controlled, his team) lies in the file the host's quick-save information had him write.
    const std::string path = NetworkSaves::IdentifierFilePath(quickSaveId, quickSaveNumber);
    std::vector<std::uint8_t> place;
    // Anything but exactly four bytes is rejected. Only a non-empty wrong size is logged, so a
    // missing file just shows the notice.
    if (!NetworkSaves::ReadWholeFile(path, 64, place) || place.size() != 4) {
        if (!place.empty())
            LogToEngine("<Network/Client> %s holds %zu bytes, not a place in the game", path.c_str(), place.size());
        shell.ShowMessageText(6000, NoPlaceNotice);
        return;
    }
    // Bytes 0 and 1 hold the previous slot as a signed little-endian value: 0x03,0x00 gives 3,
    // while 0xFF,0xFF gives -1, which the range check below rejects.
    const int previousSlot = std::int16_t(place[0] | place[1] << 8);
    const std::uint8_t member = place[2];
    const int team = place[3];
    const std::uint16_t slot = network.OwnSlot();
    // Every field is checked before the roster is touched: a slot outside the player slots, a
    // member beyond the squad size other than NoMember, or a team above 8 each leaves the player
    // out with the notice.
    if (previousSlot < 0 || previousSlot >= PlayerSlots || (member >= SquadSetup::MemberCount && member != NoMember) ||
        team > 8 || slot >= PlayerSlots) {
        LogToEngine("<Network/Client> %s names no place in the game: slot %d, member %u, team %d", path.c_str(),
                    previousSlot, unsigned(member), team);
        shell.ShowMessageText(6000, NoPlaceNotice);
        return;
    }
    // Here the last argument is true, where relayed finished-loading records pass false. The place
    // is restored before the host hears of the load; the team request and the unpause follow.
    mission.roster.ReassignPlayerSlot(previousSlot, slot, member == NoMember ? -1 : int(member), true);
    TellPlayerLoaded(network, match, member, previousSlot);
    network.Session().Send(TeamChangeRecord{.team = std::uint8_t(team), .character = 0xFFFF}, Direction::Server());
    mission.match.SetPaused(false);
}

// --- The client's loop ---

void RegisterClientMatch(Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission, Shell& shell)
{
    // A countdown longer than LongestCountdownMs is refused. Otherwise EndAfter combines the
    // session time, the countdown and the rounded transit time; for example, 0.0404 s in transit
    // becomes 40 ms.
    dispatcher.OnRecord<StartCountdownRecord>(
        StartCountdown, ClientOnly<StartCountdownRecord>(mission, [links, mission](Message& message, const auto& record) {
            if (record.milliseconds > MatchStart::LongestCountdownMs)
                return Refusal("a countdown of " + std::to_string(record.milliseconds) + " ms is longer than " +
                               std::to_string(MatchStart::LongestCountdownMs));
            const auto transit = std::uint32_t(std::lround(TransitSeconds(links, message) * 1000.0f));
            mission.match.SetStartCountdown(MatchStart::EndAfter(mission.match.SessionNow(), record.milliseconds, transit));
            // An empty Refusal accepts the record; a Refusal with text refuses it with that
            // reason.
            return Refusal();
        }));
    dispatcher.OnRecord<GameClockValueRecord>(
        GameClockValue, ClientOnly<GameClockValueRecord>(mission, [mission](Message&, const auto& record) {
            // A negative clock is refused; zero and any positive value are taken as they are.
            if (record.value < 0.0f)
                return Refusal("a game clock below 0");
            mission.match.SetGameClock(record.value);
            return Refusal();
        }));
    dispatcher.OnRecord<IdOnlyRecord<MissionRunning>>(
        MissionRunning, ClientOnly<IdOnlyRecord<MissionRunning>>(mission, [mission](Message&, const auto&) {
            mission.match.Session().missionRunning = true;
            return Refusal();
        }));
    // Every player hears of the pause, the host's own too; the host's pause is its own, which a
    // late copy must not undo.
    dispatcher.OnRecord<PauseRecord>(Pause, [mission, &shell](Message&, const PauseRecord& record) {
        if (!Hosting(mission.match))
            mission.match.SetPaused(record.flag != 0);
        // The notice shows on every machine, including the host, which ignores the flag itself.
        const char* text = record.flag ? "Game paused by server." : "Game unpaused by server.";
        LogToEngine("<Network/Client> %s", text);
        shell.ShowMessageText(5000, text);
    });
    dispatcher.OnRecord<UnpauseToStartRecord>(
        UnpauseToStart, ClientOnly<UnpauseToStartRecord>(mission, [mission](Message&, const auto& record) {
            // A flag of 0 ends the wait; any other value starts it.
            mission.match.Start().waitingToStart = record.flag != 0;
            return Refusal();
        }));
    dispatcher.OnRecord<FinishedLoadingRecord>(
        FinishedLoading, ClientOnly<FinishedLoadingRecord>(mission, [mission, &shell](Message&, const auto& record) {
            ApplyFinishedLoading(mission, shell, record);
            return Refusal();
        }));
    dispatcher.OnRecord<IdOnlyRecord<SetFlag>>(SetFlag, ClientOnly<IdOnlyRecord<SetFlag>>(mission, [mission](Message&, const auto&) {
        mission.match.Start().endRequested = true;
        // The host's game has ended: this player's ends with it, with the result the mode gives
        // him, as the host's did; the intermission follows with the host's map cycle.
        if (mission.life.IsLevelPresent() && mission.life.GetMissionResult() == MissionResult::Running) {
            GameMode* mode = mission.life.Mode();
            mission.life.SetMissionResult(mode ? mode->DecideResult() : int(MissionResult::Lost));
            LogToEngine("<Network/Client> The server has ended the game");
        }
        return Refusal();
    }));
    dispatcher.OnRecord<IdOnlyRecord<ClearFlag>>(ClearFlag,
                                                 ClientOnly<IdOnlyRecord<ClearFlag>>(mission, [mission](Message&, const auto&) {
                                                     // Clears only the request; a result already decided
                                                     // stays.
                                                     mission.match.Start().endRequested = false;
                                                     return Refusal();
                                                 }));
}

// --- The host's loop ---

void RegisterHostMatch(Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission, Shell& shell)
{
    // A player speaks only for its own slot: another slot's squads are not its to take.
    dispatcher.OnPair<FinishedLoadingRecord>(
        HostPair<FinishedLoadingRecord>(links, [mission, &shell](Message&, const FinishedLoadingRecord& record,
                                                                 std::uint16_t actor) {
            // A record naming another slot is refused before any roster change or notice.
            if (Refusal why = CheckOwnSlot(record.slot, actor); !why.empty())
                return why;
            ApplyFinishedLoading(mission, shell, record);
            LogToEngine("<Network/Server> Player slot %u has finished loading", unsigned(record.slot));
            return Refusal();
        }));
}

} // namespace handlers
