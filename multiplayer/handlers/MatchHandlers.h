#pragma once

#include <cstdint>

#include "mission/session/SessionSends.h"
#include "multiplayer/handlers/HandlerSupport.h"

namespace protocol {
class Dispatcher;
}

// The state of the host's game as every player keeps it: a mission runs (151), the game is paused
// (159), it waits for its players to load before it starts (162) and which of them have (163/164),
// the start countdown (130), the game clock (131), and the host's word that the game is to end
// (182, cleared by 186).
namespace handlers {

// What the host sends of that state, through the links' way to the clients; nothing unless this
// machine hosts. The players' finished-loading goes from this machine's client to the host.
class MatchSends : public SessionSends {
public:
    // `toServer`: a record from this machine's client to the host with its row's parameters.
    using ToServer = std::function<void(const std::uint8_t* data, std::size_t length,
                                        const protocol::SendParameters& parameters)>;

    MatchSends() = default;
    MatchSends(HandlerLinks links, ToServer toServer, SessionMatch& match)
        : links(std::move(links)), toServer(std::move(toServer)), match(&match)
    {
    }

    void ServerSendMissionRunning() override;
    void ServerSendPause(bool paused) override;
    void ServerSendUnpauseToStart(bool waiting) override;
    void ServerSendStartCountdown(std::uint32_t remainingMs) override;
    void ServerSendGameClock(float seconds) override;
    void ServerSendNewGameLoaded() override;
    void ServerSendQuicksaveInfo(std::int64_t saveId, std::uint16_t number) override;
    void SendLevelLoaded(std::uint8_t memberIndex, int previousSlot) override;
    // This machine's player has loaded the game the host loaded: its slot takes over the squads of
    // the slot it had (`memberIndex` its character in the squad, 255 none).
    void ClientSendFinishedLoading(std::uint8_t memberIndex, int previousSlot, int slot);
    // This machine's client's player slot; NoPlayer while it has none.
    std::uint16_t OwnSlot() const;

private:
    template <class R>
    void ToClients(const R& record);

    bool Hosting() const;

    HandlerLinks links;
    ToServer toServer;
    SessionMatch* match = nullptr;
};

// A player whose data arrived joins the game as it stands: the mission runs (to that player), the
// game is paused and waits for its players to load (to every player, the notice shown here too).
void GreetJoiningPlayer(const HandlerLinks& links, const SessionAccess& mission, std::uint16_t slot);

// A client has loaded the host's running game: the host learns that its player has loaded the
// level. While the game waits for its players (the host loaded a saved game), the player first
// takes back his place in it, named by the quick-save identifier file, asks for his team again
// and leaves the pause; without that file he only learns that he enters when the game starts.
void FinishLoadingRunningGame(MatchSends& sends, const SessionAccess& mission, std::int64_t quickSaveId,
                              std::uint16_t quickSaveNumber);

void RegisterClientMatch(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostMatch(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);

} // namespace handlers
