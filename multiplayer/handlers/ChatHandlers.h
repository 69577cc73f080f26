#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mission/session/SessionAccess.h"
#include "protocol/MessageTable.h"

namespace protocol {
class Dispatcher;
struct ChatRecord;
}

// Chat lines (70) and the "is typing" markers (67/118): the host passes a line only to its
// recipients (everybody, one team, or one player in private) under the sender's true slot; every
// machine, the host's own client too, shows what reaches it as its local player sees it.
namespace handlers {

struct HandlerLinks;
class Shell;

// How the host reaches its players and what it knows of their slots.
struct ChatLinks {
    std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                       const protocol::SendParameters& parameters)>
        toPlayer;
    std::function<bool(int slot)> slotInUse;
    // The team a player slot plays in (0: none).
    std::function<int(int slot)> slotTeam;
    // The slot of this machine's own client on its own server; NoPlayer when it has none.
    std::function<std::uint16_t()> ownSlot;
    // Shows a line on this machine, for a host without a client of its own to hear it.
    std::function<void(const protocol::ChatRecord&)> showHere;
};

// The slots a line goes to: the recipient of a private line, the players of the target team, or
// every player; never `except`.
std::vector<std::uint16_t> ChatRecipients(const ChatLinks& links, const protocol::ChatRecord& record,
                                          std::uint16_t except);

// Whether a line is well formed beyond its fields: a private line names a player slot, a team
// line a team 0 to 8. Empty when it is.
std::string CheckChatTarget(const protocol::ChatRecord& record);

// The profanity filter's one call site for received chat.
void FilterChat(std::string& text);

// The line as the local player sees it: added to the screen's chat lines and the log. Why it was
// not shown (an ignored sender, another team's line); empty when shown. `shell` shows the line and
// names its sender.
std::string ShowChat(SessionChat& chat, Shell& shell, const protocol::ChatRecord& record);

void RegisterClientChat(protocol::Dispatcher& client, const SessionAccess& mission, Shell& shell);
void RegisterHostChat(protocol::Dispatcher& host, const ChatLinks& chatLinks, const HandlerLinks& links,
                      const SessionAccess& mission);

} // namespace handlers
