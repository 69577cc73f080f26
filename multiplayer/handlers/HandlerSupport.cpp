/*
 * Implements the shared handler helpers: looking up objects named by records, deciding whether a
 * sender may act for a character or slot, relaying records as their row says, accepting a pair's
 * host identifier only from the host's own client, and converting time stamps to transit seconds.
 */
#include "multiplayer/handlers/HandlerSupport.h"

#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "mission/rules/Squad.h"

namespace handlers {

bool Hosting(const SessionMatch& match) { return IsHost(match.Role()); }

GameObject* ResolveObject(std::uint16_t id)
{
    // The no-object identifier is screened out first, since the lookup takes a signed 16-bit
    // identifier.
    if (id == GameObject::NoID)
        return nullptr;
    return GameObject::GetByID(std::int16_t(id));
}

Character* LivingCharacter(std::uint16_t id)
{
    auto* character = Resolve<Character>(id);
    // A character at zero health or below yields null, just as a missing one does.
    return character && character->health > 0 ? character : nullptr;
}

int OwningSlot(const Character* character)
{
    const auto* player = dynamic_cast<const Player*>(character);
    if (!player)
        return -1;
    // A squad with a non-negative playerSlot decides the owner; otherwise the player's squadNumber
    // is taken as the slot.
    if (const auto* squad = dynamic_cast<const Squad*>(player->GetSquad()); squad && squad->playerSlot >= 0)
        return squad->playerSlot;
    return player->squadNumber;
}

bool MayAct(const Character* character, std::uint16_t actor)
{
    // NoPlayer may act for any character, even null. A remote actor needs its own slot, so the -1
    // of an unowned character never matches.
    return actor == protocol::NoPlayer || (character && OwningSlot(character) == int(actor));
}

Refusal CheckOwnSlot(std::uint16_t slot, std::uint16_t actor)
{
    if (actor == protocol::NoPlayer || slot == actor)
        return {};
    // Slot 3 named by actor 5 gives "it names player slot 3, not its sender's 5".
    return "it names player slot " + std::to_string(slot) + ", not its sender's " + std::to_string(actor);
}

void Relay(const HandlerLinks& links, const protocol::Message& message)
{
    const protocol::MessageRow& row = *message.row;
    // With no toClients sink wired, nothing is relayed.
    if (!links.toClients)
        return;
    switch (row.relay) {
    case protocol::Relay::AllExceptSender:
        links.toClients(message.data, message.length, message.sender, row.RelayParameters());
        break;
    case protocol::Relay::All:
        links.toClients(message.data, message.length, protocol::NoPlayer, row.RelayParameters());
        break;
    case protocol::Relay::None:
    case protocol::Relay::ByDistance:
        break;
    }
}

bool TakeHostVariant(const HandlerLinks& links, protocol::Message& message, std::uint16_t& actor)
{
    actor = message.sender;
    if (!message.hostVariant)
        return true;
    const std::uint16_t own = links.ownSlot ? links.ownSlot() : protocol::NoPlayer;
    // Without an ownSlot function, own is NoPlayer, so only a sender equal to NoPlayer would pass.
    if (message.sender != own) {
        message.Refuse("the host identifier " + std::to_string(message.id) + " from player " +
                       std::to_string(message.sender) + ", not from the host's own client");
        return false;
    }
    // The identifier is rewritten in place so the relayed copy carries the remote one, and
    // NoPlayer gives the host's own client full rights.
    protocol::RewriteRecordId(message.data, message.length, message.row->remoteId);
    actor = protocol::NoPlayer;
    return true;
}

float TransitSeconds(const HandlerLinks& links, const protocol::Message& message)
{
    if (!message.row || !message.row->timestamped || !links.now)
        return 0.0f;
    // Milliseconds become seconds, so 250 ms gives 0.25.
    return float(protocol::TransitTime(message.time, links.now())) * 0.001f;
}

} // namespace handlers
