#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "mission/session/SessionAccess.h"
#include "protocol/Dispatcher.h"
#include "protocol/MessageTable.h"

class Character;
class GameObject;

// What the game-record handlers of both loops share: how they reach the game's network, who this
// machine is, how they find the objects a record names, and the host's common pattern of a pair
// (check, apply, pass on under the remote identifier).
namespace handlers {

// The host's way out and what it knows of itself, handed to the handlers when they are
// registered (the game's network gives its server and client; tests record what goes out).
struct HandlerLinks {
    // A record to every client but `except` (protocol::NoPlayer: to every one).
    std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t except,
                       const protocol::SendParameters& parameters)>
        toClients;
    // A record to one client only (the host's answers).
    std::function<void(const std::uint8_t* data, std::size_t length, std::uint16_t slot,
                       const protocol::SendParameters& parameters)>
        toPlayer;
    // The player slot of this machine's own client on its own server; NoPlayer when it has none.
    std::function<std::uint16_t()> ownSlot;
    // The networking layer's millisecond clock, the clock the records' time stamps are in.
    std::function<std::uint32_t()> now;
};

// This machine hosts: its own client's records were applied by its server, so a client handler
// leaves them alone.
bool Hosting(const SessionMatch& match);

// The object a record names (none for 0xFFFF), and the same when it is of type T.
GameObject* ResolveObject(std::uint16_t id);
template <class T>
T* Resolve(std::uint16_t id)
{
    return dynamic_cast<T*>(ResolveObject(id));
}
// The character a record names when it lives.
Character* LivingCharacter(std::uint16_t id);

// The player slot whose squad holds the character; -1 for a character no player owns.
int OwningSlot(const Character* character);
// Whether a record from `actor` may make the character act: the host's own client (NoPlayer
// here) may, a remote player only for the characters of its own squads.
bool MayAct(const Character* character, std::uint16_t actor);

// Why a record was not applied; empty when it was.
using Refusal = std::string;

// A record that speaks for its sender's own player slot (finished loading, 163/164) names that
// slot: a remote player only the slot it sends from, the host's own client (NoPlayer) any.
Refusal CheckOwnSlot(std::uint16_t slot, std::uint16_t actor);

// A client's handler: nothing while hosting; otherwise `apply` and its refusal logged.
template <class R, class Apply>
auto ClientOnly(const SessionAccess& mission, Apply apply)
{
    return [match = &mission.match, apply](protocol::Message& message, const R& record) {
        if (Hosting(*match))
            return;
        if (Refusal why = apply(message, record); !why.empty())
            message.Refuse(std::move(why));
    };
}

// Sends the record on as the row's relay says, under the remote identifier.
void Relay(const HandlerLinks& links, const protocol::Message& message);

// The host identifier of a pair is taken only from the host's own client (a remote client that
// sent it would pass unchecked records to the others): renamed to the remote one. The acting slot
// of the record: the sender for the remote identifier, NoPlayer for the host's own client.
bool TakeHostVariant(const HandlerLinks& links, protocol::Message& message, std::uint16_t& actor);

// The host's handling of a client's record: the remote identifier is checked and applied by
// `apply` (which gets the acting slot), the host identifier only when `hostVariantToo`; then the
// record is passed on as its row says.
template <class R, class Apply>
auto HostRecord(const HandlerLinks& links, bool hostVariantToo, Apply apply)
{
    return [links, hostVariantToo, apply](protocol::Message& message, const R& record) {
        std::uint16_t actor = message.sender;
        if (!TakeHostVariant(links, message, actor))
            return;
        if (!message.hostVariant || hostVariantToo)
            if (Refusal why = apply(message, record, actor); !why.empty())
                return message.Refuse(std::move(why));
        Relay(links, message);
    };
}

// The host's part of a pair: the host identifier is only renamed (its own client applied it when
// it sent it).
template <class R, class Apply>
auto HostPair(const HandlerLinks& links, Apply apply)
{
    return HostRecord<R>(links, false, apply);
}

// A report of what one machine saw (damage, deaths): nobody applied it yet, the reporter neither.
// The host checks it (`check` gets the acting slot) and passes it on to every client, the
// reporter's and its own included; each client applies it when it comes (ReportOnClient). A host
// without a client of its own applies it in its client loop all the same (GameNetwork).
template <class R, class Check>
auto HostReport(const HandlerLinks& links, Check check)
{
    return HostRecord<R>(links, true, check);
}

// A client's handler of a report: applied on every machine, the host's own client too.
template <class R, class Apply>
auto ReportOnClient(Apply apply)
{
    return [apply](protocol::Message& message, const R& record) {
        if (Refusal why = apply(message, record); !why.empty())
            message.Refuse(std::move(why));
    };
}

// How long a time-stamped record was under way, in seconds (0 for one without a time stamp).
float TransitSeconds(const HandlerLinks& links, const protocol::Message& message);

} // namespace handlers
