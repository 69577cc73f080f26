/*
 * Handles the named remote procedures, checking each payload's length and values before acting on
 * it. A call a player sends arrives on the server interface, where it is applied and relayed to
 * the other players. Each client applies the relayed copy from its client interface without
 * relaying it again. Copies reaching the host through its own client are dropped, as its server
 * handler has already run. "IP" and "SNP" keep the shared PlayerSlots, and
 * RegisterRemoteProcedures binds each handler to the client and to the server as needed.
 */
#include "multiplayer/RemoteProcedures.h"

#include "app/framework/Application.h"
#include "characters/body/Character.h"
#include "characters/objects/GameObject.h"
#include "characters/player/Player.h"
#include "engine/core/EngineLog.h"
#include "engine/core/PlayerName.h"
#include "engine/core/Vector.h"
#include "items/events/AirStrike.h"
#include "items/explosives/ChargeItems.h"
#include "items/launcher/TruckLauncherItem.h"
#include "mission/session/SessionLife.h"
#include "multiplayer/handlers/ConnectionHandlers.h"
#include "mission/session/MissionNetwork.h"
#include "multiplayer/NetworkClient.h"
#include "multiplayer/NetworkServer.h"
#include "multiplayer/PlayerSlot.h"
#include "platform/net/BitStream.h"
#include "platform/net/StringCompressor.h"

#include <string>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using platform::net::BitStream;
using platform::net::InterfaceKind;
using platform::net::PacketPriority;
using platform::net::PacketReliability;
using platform::net::RpcCall;

// The exact size in bits of a full slot table, which OnSNP tests the payload against.
constexpr std::uint32_t kSlotTableBits = PlayerSlots::TableBytes * 8;

// Whole bytes of the payload: the layer hands ceil(bits / 8) of them.
std::size_t PayloadBytes(const RpcCall& call) { return (call.bitLength + 7) / 8; }

BitStream Payload(const RpcCall& call) { return BitStream::FromBits(call.data, call.bitLength); }

// A call that came through the host's own client: its server has handled it already.
bool IsHostsOwnCopy(const RpcCall& call, NetworkServer& server)
{
    // A delivery on the client interface while this machine's server is active can only be the
    // host's own copy.
    return call.deliveredBy == InterfaceKind::Client && server.Interface().IsActive();
}

// The same payload to every player but the sender.
void Relay(NetworkServer& server, const char* name, const RpcCall& call,
           PacketReliability reliability = PacketReliability::ReliableOrdered, int channel = 0)
{
    // When not hosting, there is nobody to relay to.
    if (!server.Interface().IsActive())
        return;
    server.Interface().Rpc(name, call.data, call.bitLength, PacketPriority::High, reliability, channel,
                           call.senderIndex, true, false);
}

// Little-endian, as the slot records write their 16-bit fields.
std::uint16_t Read16(const std::uint8_t* at) { return std::uint16_t(at[0] | (at[1] << 8)); }

float ReadFloat(const std::uint8_t* at)
{
    float value = 0;
    // Copied byte by byte, so the payload's float needs no alignment.
    std::memcpy(&value, at, 4);
    return value;
}

// The table in one line, "0 Host, 1 Alpha", for the logs that show the slots agree.
std::string SlotSummary(const PlayerSlots& slots)
{
    std::string summary;
    for (int i = 0; i < PlayerSlots::Count; ++i) {
        const PlayerSlot* slot = slots.Get(i);
        if (!slot->InUse())
            continue;
        summary += (summary.empty() ? "" : ", ") + std::to_string(i) + " " + slot->name;
    }
    return summary;
}

void LogRefused(const char* name, const RpcCall& call)
{
    LogToEngine("Remote procedure \"%s\": refused a payload of %u bits", name, unsigned(call.bitLength));
}

} // namespace

namespace rpc {

void OnTI(const RpcCall& call, NetworkServer& server)
{
    // 80 bits is 10 bytes: a 2-byte launcher id, then pitch at byte 2 and yaw at byte 6.
    if (call.bitLength != 80) {
        LogRefused("TI", call);
        return;
    }
    if (IsHostsOwnCopy(call, server))
        return;
    const float pitch = ReadFloat(call.data + 2);
    const float yaw = ReadFloat(call.data + 6);
    // A non-finite aim is dropped without a log line and is not relayed.
    if (!std::isfinite(pitch) || !std::isfinite(yaw))
        return;
    if (auto* launcher = dynamic_cast<TruckLauncherItem*>(GameObject::GetByID(std::int16_t(Read16(call.data)))))
        launcher->SetNetworkAim(pitch, yaw);
    // Only the server's copy is relayed. It goes sequenced on channel 4 rather than on the ordered
    // channel 0 the other calls use.
    if (call.deliveredBy == InterfaceKind::Server)
        Relay(server, "TI", call, PacketReliability::ReliableSequenced, 4);
}

void OnGOT(const RpcCall& call, NetworkServer& server)
{
    // 32 bits: two 2-byte ids, the launcher's and then the character's.
    if (call.bitLength != 32) {
        LogRefused("GOT", call);
        return;
    }
    if (IsHostsOwnCopy(call, server))
        return;
    // The launcher first, then the gunner who leaves it.
    auto* launcher = dynamic_cast<TruckLauncherItem*>(GameObject::GetByID(std::int16_t(Read16(call.data))));
    auto* character = dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(Read16(call.data + 2))));
    // When either object is missing nothing changes here, but the call is still relayed.
    if (launcher && character)
        launcher->AttachToVehicle(character);
    if (call.deliveredBy == InterfaceKind::Server)
        Relay(server, "GOT", call);
}

void OnCMTP(const RpcCall& call, NetworkServer& server)
{
    if (call.bitLength != 16) {
        LogRefused("CMTP", call);
        return;
    }
    if (IsHostsOwnCopy(call, server))
        return;
    // Only passed on: the machine that called the move off leads the member and has him follow.
    auto* member = dynamic_cast<Player*>(GameObject::GetByID(std::int16_t(Read16(call.data))));
    // A missing or dead member ends the call, and it is not relayed.
    if (!member || member->health <= 0)
        return;
    if (call.deliveredBy == InterfaceKind::Server)
        Relay(server, "CMTP", call);
}

// A laid charge's blast direction from the machine of the player who laid it: the host takes it
// and passes it on, and every client takes the host's copy, so the blast faces the same way on
// every machine.
void OnSCMD(const RpcCall& call, NetworkServer& server)
{
    if (IsHostsOwnCopy(call, server))
        return;
    // 14 bytes: a 2-byte id and three floats at bytes 2, 6 and 10. Unlike the other handlers, the
    // host's-own-copy check comes before this length check.
    if (call.bitLength != 14 * 8) {
        LogRefused("SCMD", call);
        return;
    }
    const Vector3 direction(ReadFloat(call.data + 2), ReadFloat(call.data + 6), ReadFloat(call.data + 10));
    // A squared length above 1.0e6 is a length above 1000.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
        direction.LengthSquared() > 1.0e6f) {
        LogRefused("SCMD", call);
        return;
    }
    const std::uint16_t id = Read16(call.data);
    auto* charge = dynamic_cast<RemoteExplosiveItem*>(GameObject::GetByID(std::int16_t(id)));
    // A missing charge is logged and the call is not relayed, so the other players never see it.
    if (!charge) {
        LogToEngine("Remote procedure \"SCMD\": object %u is missing or not a remote charge", unsigned(id));
        return;
    }
    charge->SetChargePosition(direction);
    LogToEngine("<Network> Charge %u faces (%.3f, %.3f, %.3f)", unsigned(id), double(direction.x), double(direction.y),
                double(direction.z));
    if (call.deliveredBy == InterfaceKind::Server)
        Relay(server, "SCMD", call);
}

void OnAS(const RpcCall& call, NetworkServer& server, const SessionLife& life)
{
    if (IsHostsOwnCopy(call, server))
        return;
    // order.Read decides whether the payload is a valid order. A refused one is neither applied
    // nor relayed.
    BitStream in = Payload(call);
    AirStrikeOrder order;
    if (!order.Read(in)) {
        LogRefused("AS", call);
        return;
    }
    // Relayed before the level check, so the other players get the strike even while the host has
    // no level loaded.
    if (call.deliveredBy == InterfaceKind::Server)
        Relay(server, "AS", call);
    // The strike flies over a running level only; the order is clamped to the radio's limits.
    if (!life.IsLevelLoaded())
        return;
    AirStrike::Create(order);
    LogToEngine("<Network> Airstrike of soldier %u on (%.1f, %.1f, %.1f)", unsigned(order.callerID),
                double(order.target.x), double(order.target.y), double(order.target.z));
}

void OnIP(const RpcCall& call, NetworkServer& server, PlayerSlots& slots, handlers::Shell& shell,
          bool duplicateNamesAllowed)
{
    BitStream in = Payload(call);
    // On the server the payload is only the compressed name. The address and index come from the
    // connection.
    if (call.deliveredBy == InterfaceKind::Server) {
        // A player names itself: only its own slot changes.
        char name[PlayerSlot::NameSize] = {};
        PlayerSlot* slot = slots.Get(call.senderIndex);
        // Refused when the name does not decode or when there is no slot for the sender.
        if (!platform::net::StringCompressor::DecodeString(name, sizeof name, in) || !slot) {
            LogRefused("IP", call);
            return;
        }
        // A control byte in a name would write lines of its own into the logs and the notices.
        CleanPlayerNameInto(name, name);
        // The slot's id and index come from the call itself, never from the payload.
        slot->id = call.sender;
        slot->index = std::int16_t(call.senderIndex);
        if (!duplicateNamesAllowed) {
            // Every notice names a player by his slot's name: two of one name could not be told apart.
            const std::string unique = slots.UniqueName(name, call.senderIndex);
            if (unique != name) {
                LogToEngine("<Network/Server> The name %s is taken: player %u plays as %s", name,
                            unsigned(call.senderIndex), unique.c_str());
                // snprintf cuts the unique name to NameSize - 1 characters and terminates it.
                std::snprintf(name, sizeof name, "%s", unique.c_str());
            }
        }
        std::memcpy(slot->name, name, sizeof name);
        LogToEngine("<Network/Server> Player slots: %s", SlotSummary(slots).c_str());
        BitStream out;
        slot->Write(out);
        // The updated slot goes out with the same arguments Relay uses, so every player but the
        // sender gets it.
        server.Interface().Rpc("IP", out.GetData(), std::uint32_t(out.GetNumberOfBitsUsed()), PacketPriority::High,
                                PacketReliability::ReliableOrdered, 0, call.senderIndex, true, false);
        const std::vector<std::uint8_t> table = slots.WriteTable();
        // The whole table goes out addressed by the sender's index with the other flag cleared, so
        // the newcomer receives every slot at once.
        server.Interface().Rpc("SNP", table.data(), kSlotTableBits, PacketPriority::High,
                                PacketReliability::ReliableOrdered, 0, call.senderIndex, false, false);
        return;
    }
    PlayerSlot slot;
    // A free slot's record (index -1) carries no place to store and is refused.
    if (!slot.Read(in) || slot.index < 0) {
        LogRefused("IP", call);
        return;
    }
    *slots.Get(slot.index) = slot;
    LogToEngine("<Network/Client> Player slots: %s", SlotSummary(slots).c_str());
    handlers::AnnounceNamedConnections(slots, shell);
}

void OnSNP(const RpcCall& call, PlayerSlots& slots, handlers::Shell& shell)
{
    // The payload's last byte may be sent short of its full 8 bits.
    if (call.bitLength < kSlotTableBits - 7 || call.bitLength > kSlotTableBits ||
        PayloadBytes(call) != PlayerSlots::TableBytes) {
        LogRefused("SNP", call);
        return;
    }
    // Decoded into a scratch table and copied into `slots` only once every entry has passed.
    PlayerSlots read;
    std::string error;
    bool ownPlaces = read.ReadTable(call.data, PlayerSlots::TableBytes, error);
    // Every entry is free (index -1) or claims its own place; one that claims another spoils the
    // table.
    for (int i = 0; ownPlaces && i < PlayerSlots::Count; ++i) {
        PlayerSlot& entry = *read.Get(i);
        // A free entry is reset so that no stale address or name survives in it.
        if (entry.index == -1)
            entry.Reset();
        else if (entry.index != i)
            ownPlaces = false;
    }
    if (!ownPlaces) {
        LogRefused("SNP", call);
        if (!error.empty())
            LogToEngine("Remote procedure \"SNP\": %s", error.c_str());
        return;
    }
    for (int i = 0; i < PlayerSlots::Count; ++i)
        *slots.Get(i) = *read.Get(i);
    LogToEngine("<Network/Client> Player slots: %s", SlotSummary(slots).c_str());
    handlers::AnnounceNamedConnections(slots, shell);
}

} // namespace rpc

void RegisterRemoteProcedures(NetworkClient& client, NetworkServer& server, PlayerSlots& slots, handlers::Shell& shell,
                              const SessionLife& life, std::function<bool()> duplicateNamesAllowed)
{
    // One registration: a name, its handler, and whether the server interface also gets it.
    struct Entry {
        const char* name;
        platform::net::RpcHandler handler;
        bool onServer;
    };
    const Entry entries[] = {
        {"TI", [&server](const RpcCall& call) { rpc::OnTI(call, server); }, true},
        {"GOT", [&server](const RpcCall& call) { rpc::OnGOT(call, server); }, true},
        {"CMTP", [&server](const RpcCall& call) { rpc::OnCMTP(call, server); }, true},
        {"IP",
         [&server, &slots, &shell, allowed = std::move(duplicateNamesAllowed)](const RpcCall& call) {
             // An empty function counts as "not allowed", so duplicate names are made unique by
             // default.
             rpc::OnIP(call, server, slots, shell, allowed && allowed());
         },
         true},
        {"SNP", [&slots, &shell](const RpcCall& call) { rpc::OnSNP(call, slots, shell); }, false},
        {"AS", [&server, &life](const RpcCall& call) { rpc::OnAS(call, server, life); }, true},
        {"SCMD", [&server](const RpcCall& call) { rpc::OnSCMD(call, server); }, true},
    };
    // Both interfaces share one handler, which tells the two deliveries apart by call.deliveredBy.
    for (const Entry& entry : entries) {
        client.Interface().RegisterRemoteProcedure(entry.name, entry.handler);
        if (entry.onServer)
            server.Interface().RegisterRemoteProcedure(entry.name, entry.handler);
    }
}

void ClientSendPlayerName(NetworkClient& client, const char* name)
{
    // Nothing is sent while disconnected, so a name set before connecting goes out only on a later
    // call.
    if (!client.Interface().IsConnected())
        return;
    BitStream out;
    // A null name is sent as an empty string.
    platform::net::StringCompressor::EncodeString(name ? name : "", PlayerSlot::NameSize, out);
    client.Interface().Rpc("IP", out.GetData(), std::uint32_t(out.GetNumberOfBitsUsed()), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0, false);
}

