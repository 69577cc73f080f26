#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "mission/commands/CommandNetwork.h"
#include "multiplayer/handlers/HandlerSupport.h"

class SessionTransport;
struct ServerSettings;

namespace protocol {
class Dispatcher;
}

// The votes (154-158), the team change (141), the ban notices (148, 149) and the game clock (173):
// what the chat commands send, and what both loops do with these records.
namespace handlers {

// The host's record to one player.
using ToPlayer = std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t slot)>;

// The chat commands' and the votes' records, through the session's transport; kicks, bans and the
// published settings through the host's administration.
class CommandSends : public CommandNetwork {
public:
    struct Administration {
        std::function<bool(int slot)> kick;
        std::function<void(int slot, bool exactAddress)> ban;
        std::function<void(const ServerSettings&)> publish;
    };

    CommandSends(SessionTransport& transport, const SessionMatch& match, Administration administration)
        : transport(transport), match(match), administration(std::move(administration))
    {
    }

    bool KickPlayer(int slot) override;
    void BanPlayer(int slot, bool exactAddress) override;
    void ServerSendElapsedTime(std::uint32_t milliseconds) override;
    void ServerSendForceSpectator(int slot) override;
    void ServerSendRestartGame(std::uint16_t mapCounter) override;
    void ServerSendEndGame() override;
    void ServerSendVoteResult(int type, int target, bool passed) override;
    void SetMessageOfTheDay(const char* text) override;
    void SetServerName(const char* text) override;
    void ClientRequestTeamChange(int team, std::int16_t squad) override;
    void ClientSendVoteRequest(int type, int target) override;
    void ClientSendVote(int type, bool yes) override;

private:
    template <class R>
    void ToServer(const R& record);
    template <class R>
    void ToClients(const R& record);

    SessionTransport& transport;
    const SessionMatch& match;
    Administration administration;
};

void RegisterClientVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission);
void RegisterHostVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, ToPlayer toPlayer,
                       const SessionAccess& mission);

} // namespace handlers
