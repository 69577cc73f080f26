#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mission/session/SessionAccess.h"
#include "platform/net/NetTypes.h"

class NetworkClient;
class NetworkServer;
class PlayerSlots;

namespace protocol {
class Dispatcher;
}

// The connection's life on both sides: the layer's events of the handshake, of quitting, of
// drops and refusals, and the administration records (147, 200).
namespace handlers {

class Shell;

// A digest of a settings record, so that logs show two copies agree.
std::uint32_t RecordDigest(const std::vector<std::uint8_t>& record);

// What a client handler leaves for its loop to do once the packet is released: end the
// multiplayer session, return to the main menu and show the centred notice.
struct ClientSessionEnd {
    bool requested = false;
    // Before the server accepted the client there is no session to end: the connection wait ends
    // the attempt, and only the notice is shown.
    bool attemptOnly = false;
    // The server answered with a refusal (a ban, a full server, a wrong password): unlike an
    // attempt that heard nothing, it ends the wait at once.
    bool refusal = false;
    std::string notice;
    float red = 1.0f, green = 1.0f, blue = 1.0f;

    void Request(const char* text, float r = 1.0f, float g = 1.0f, float b = 1.0f)
    {
        requested = true;
        notice = text;
        red = r;
        green = g;
        blue = b;
    }
};

// The client's side of the layer's events (12-26); false for an identifier that is none of them.
bool OnClientEvent(NetworkClient& client, PlayerSlots& slots, const platform::net::Packet& packet, int id,
                   ClientSessionEnd& end, const SessionAccess& mission, Shell& shell);
// The held arrivals of the slots whose names have come.
void AnnounceNamedConnections(PlayerSlots& slots, Shell& shell);
// Ends the session as a handler asked: the level unloaded, the main menu, the notice.
void EndClientSession(const ClientSessionEnd& end, SessionMatch& match, Shell& shell);

// The host's side of the layer's events (19, 21, 22, 24, 26); false for another identifier.
bool OnServerEvent(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots,
                   const platform::net::Packet& packet, int id, const SessionAccess& mission, Shell& shell);

// The client's loop: the layer's events, 99, 147 and 200; `end` collects a session's end.
void RegisterClientConnection(protocol::Dispatcher& dispatcher, NetworkClient& client, PlayerSlots& slots,
                              ClientSessionEnd& end, const SessionAccess& mission, Shell& shell);
// The host's loop: the layer's events and the health record 71 (the autoban).
// `ownClient` is this machine's own client, whose player the host never kicks nor bans.
void RegisterHostConnection(protocol::Dispatcher& dispatcher, NetworkServer& server, const NetworkClient& ownClient,
                            PlayerSlots& slots, const SessionAccess& mission, Shell& shell);

} // namespace handlers
