/*
 * Carries out the host's actions against a player: a kick, an address or subnet ban, and the
 * automatic kick or ban that answers a modified packet or an impossible health value. The ban list
 * file is read into the server's list on demand and appended to on each ban that has an address.
 * Each action first checks the slot range and refuses the host's own player. Notices and the
 * departing player's name are taken before the kick clears the slot. The kick then resets the
 * score, clears the slot, removes the squads and closes the connection.
 */
#include "multiplayer/Administration.h"

#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "mission/session/SessionRoster.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/PlayerSlot.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/NetworkNotice.h"
#include "multiplayer/handlers/Shell.h"
#include "protocol/CombatRecords.h"
#include "platform/net/BitStream.h"

#include <cstdio>
#include <cstring>

namespace administration {

namespace {

using platform::net::PacketPriority;
using platform::net::PacketReliability;

// The record id sent to the kicked player alone.
constexpr std::uint8_t kKicked = 200;
// The id sent to everyone else, followed by the kicked slot as two bytes, low byte first.
constexpr std::uint8_t kOtherKicked = 147;
// Ban notice ids: 148 for an exact address ban, 149 for a subnet ban; each is followed by the
// written player slot.
constexpr std::uint8_t kOtherBanned = 148;
constexpr std::uint8_t kOtherSubnetBanned = 149;
// Slots run from 0 to Count - 1; a negative or larger slot makes every action below do nothing.
bool ValidSlot(int slot) { return slot >= 0 && slot < PlayerSlots::Count; }

// The host's own player is the slot of this machine's client. Its address, 127.0.0.1, does not
// tell it: every other copy of the program on this machine joins from that address too.
bool IsOwnPlayer(const NetworkClient& ownClient, int slot)
{
    // While this machine's client is not connected no slot counts as the host's own, so every slot
    // can be kicked.
    return ownClient.Interface().IsConnected() && ownClient.GetPlayerIndex() == slot;
}

} // namespace

// A file that cannot be opened gives 0 entries and no log line.
int LoadBanFile(platform::net::Server& server, const char* path)
{
    std::FILE* file = std::fopen(path, "rt");
    if (!file)
        return 0;
    int taken = 0;
    char line[257];
    while (std::fgets(line, sizeof line, file)) {
        std::size_t length = std::strlen(line);
        if (length < 7)
            break;
        // Both '\n' and '\r' are stripped, so a file written with "\r\n" line endings still yields
        // bare addresses.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = 0;
        if (server.AddToBanList(line))
            ++taken;
        else
            LogToEngine("<Network/Server> %s: skipped the malformed entry \"%s\"", path, line);
    }
    std::fclose(file);
    return taken;
}

std::string PlayerAddress(const PlayerSlots& slots, int slot)
{
    const PlayerSlot* entry = slots.Get(slot);
    // A missing or unused slot gives an empty address; the ban then adds no entry and writes
    // nothing to the file.
    if (!entry || !entry->InUse())
        return std::string();
    return platform::net::AddressText(entry->id.binaryAddress);
}

bool ServerKickPlayer(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots, SessionRoster& roster,
                      handlers::Shell& shell, int slot)
{
    if (!ValidSlot(slot))
        return false;
    const std::string address = PlayerAddress(slots, slot);
    if (IsOwnPlayer(ownClient, slot)) {
        shell.ShowMessageText(6000, "Why would you kick yourself out?  Go to spectator mode if you don't want to play.");
        return false;
    }
    // The name and address are read before Clear empties the slot, so the notice can still name
    // the player.
    const std::string name = shell.GetPlayerName(slot);
    NetworkNotice(shell, "<Network/Server> " + name + " (" + address + ") has been kicked.", 0);
    roster.ResetPlayerScore(slot);
    slots.Clear(slot);
    roster.RemovePlayerSquads(slot);

    const std::uint16_t index = std::uint16_t(slot);
    const std::uint8_t kicked = kKicked;
    // The kicked player gets the kick record before Kick closes the connection, on a reliable
    // ordered channel.
    server.SendToPlayer(&kicked, 1, index, PacketPriority::High, PacketReliability::ReliableOrdered);
    // Slot 258 goes out as {147, 2, 1}.
    const std::uint8_t notice[3] = {kOtherKicked, std::uint8_t(index), std::uint8_t(index >> 8)};
    server.SendToAllExcept(notice, sizeof notice, index, PacketPriority::High, PacketReliability::ReliableOrdered);
    server.Kick(index);
    return true;
}

void ServerBanPlayer(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots, SessionRoster& roster,
                     handlers::Shell& shell, int slot, bool exactAddress, const char* path)
{
    if (!ValidSlot(slot))
        return;
    const std::string address = PlayerAddress(slots, slot);
    if (IsOwnPlayer(ownClient, slot)) {
        shell.ShowMessageText(6000, "Why would you ban yourself?");
        return;
    }
    if (!address.empty()) {
        server.Interface().AddToBanList(address);
        std::string entry = address;
        if (!exactAddress) {
            entry = entry.substr(0, entry.rfind('.') + 1) + "*";
            server.Interface().AddToBanList(entry);
        }
        if (std::FILE* file = std::fopen(path, "at")) {
            std::fprintf(file, "%s\n", entry.c_str());
            std::fclose(file);
        } else {
            // A failed write keeps the in-memory ban entries and still goes on to the notice and
            // the kick.
            shell.ShowMessageText(6000, "Banning failed, unable to write to file.  Attempting to kick.");
        }
    }
    // Everybody learns of the ban while the slot still holds the player, under the name the
    // game knows him by; the banned player learns it before the kick, which then ends his game as
    // a ban and not as a kick.
    if (const PlayerSlot* entry = slots.Get(slot); entry && entry->InUse()) {
        // A copy is sent, so the slot table's own entry keeps its name while the notice carries
        // the shell's name for the player.
        PlayerSlot named = *entry;
        std::snprintf(named.name, sizeof named.name, "%s", shell.GetPlayerName(slot));
        platform::net::BitStream notice;
        if (notice.Write(exactAddress ? kOtherBanned : kOtherSubnetBanned) && named.Write(notice)) {
            server.SendToAllExcept(notice.GetData(), notice.GetNumberOfBytesUsed(), std::uint16_t(slot),
                                   PacketPriority::High, PacketReliability::ReliableOrdered);
            server.SendToPlayer(notice.GetData(), notice.GetNumberOfBytesUsed(), std::uint16_t(slot),
                                PacketPriority::High, PacketReliability::ReliableOrdered);
        }
    }
    // Any result of the kick is ignored; for the host's own player the earlier check has already
    // returned.
    ServerKickPlayer(server, ownClient, slots, roster, shell, slot);
}

void ServerOnModifiedPacket(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots,
                            SessionRoster& roster, handlers::Shell& shell, int slot)
{
    if (!ValidSlot(slot))
        return;
    // The line is built before the kick, while the slot still yields the player's name and
    // address.
    const std::string line = "<Network/Server> Modified packet from " +
                             std::string(shell.GetPlayerName(slot)) + "(" + PlayerAddress(slots, slot) +
                             "), autokick effected.";
    NetworkNotice(shell, line, 10000);
    ServerKickPlayer(server, ownClient, slots, roster, shell, slot);
}

std::string ServerOnHealthRecord(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots,
                                 SessionRoster& roster, handlers::Shell& shell, int slot,
                                 const protocol::HealthRecord& record, const char* path)
{
    if (!ValidSlot(slot))
        return "health record from slot " + std::to_string(slot);
    // For example, 150 bans the sender's subnet (not the exact address) and produces no refusal
    // text.
    if (record.health > 100) {
        const std::string line = "<Network/Server> Health set to > 100 packet from " +
                                 std::string(shell.GetPlayerName(slot)) + "(" +
                                 PlayerAddress(slots, slot) + "), autoban effected.";
        NetworkNotice(shell, line, 10000);
        ServerBanPlayer(server, ownClient, slots, roster, shell, slot, false, path);
        return {};
    }
    // Anybody's soldier may be healed (a first aid kit used on a mate), but never below nothing,
    // which no machine sends, nor a dead one brought back.
    if (record.health < 0)
        return "health " + std::to_string(record.health) + " below 0";
    GameObject* target = handlers::ResolveObject(record.object);
    if (!target)
        return "object " + std::to_string(record.object) + " is missing";
    // Only characters are checked for death; another object at 0 health can still be given a new
    // value.
    if (dynamic_cast<Character*>(target) && target->health <= 0)
        return "soldier " + std::to_string(record.object) + " is dead";
    target->health = record.health;
    // The record is encoded again after it has been applied. Passing kNoPlayerIndex as the
    // excluded player leaves no slot out, the sender included.
    const std::vector<std::uint8_t> relayed = protocol::Encode(record, protocol::Health);
    server.SendToAllExcept(relayed.data(), relayed.size(), platform::net::kNoPlayerIndex, PacketPriority::High,
                           PacketReliability::ReliableOrdered);
    return {};
}

} // namespace administration
