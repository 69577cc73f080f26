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

class Shell;

// The host's record to one player.
using ToPlayer = std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t slot)>;

// What the chat commands and the votes ask of the host's administration: kicks, bans and the
// published settings (read through the session's transport).
class CommandActions : public CommandNetwork {
public:
    struct Administration {
        std::function<bool(int slot)> kick;
        std::function<void(int slot, bool exactAddress)> ban;
        std::function<void(const ServerSettings&)> publish;
    };

    CommandActions(SessionTransport& transport, Administration administration)
        : transport(transport), administration(std::move(administration))
    {
    }

    bool KickPlayer(int slot) override;
    void BanPlayer(int slot, bool exactAddress) override;
    void SetMessageOfTheDay(const char* text) override;
    void SetServerName(const char* text) override;

private:
    SessionTransport& transport;
    Administration administration;
};

// `shell` shows the votes' notices and names the players they concern.
void RegisterClientVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                         Shell& shell);
void RegisterHostVotes(protocol::Dispatcher& dispatcher, const HandlerLinks& links, ToPlayer toPlayer,
                       const SessionAccess& mission, Shell& shell);

} // namespace handlers
