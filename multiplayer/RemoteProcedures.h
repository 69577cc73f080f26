#pragma once

#include <cstdint>
#include <functional>

#include "platform/net/NetTypes.h"

class NetworkClient;
class NetworkServer;
class PlayerSlots;
class SessionLife;

namespace handlers {
class Shell;
}

// The named remote procedures: "TI", "GOT", "CMTP" and "IP" on both interfaces, "SNP" on the
// client's only, "AS" and "SCMD" on both. Registered once at start-up, before either interface
// starts, on the program's client and server; the handlers relay and answer through that server,
// and "IP" and "SNP" keep the network's player slots.
// duplicateNamesAllowed answers whether several players may play under one name (the host's
// setting); while it does not, a player who names himself as another does gets a name of his own.
// `shell` shows the arrival of the players whose names came with them.
void RegisterRemoteProcedures(NetworkClient& client, NetworkServer& server, PlayerSlots& slots, handlers::Shell& shell,
                              const SessionLife& life, std::function<bool()> duplicateNamesAllowed);

// Sends the player's name ("IP") through the client to its server, while it is connected: after
// the connection is accepted and whenever the name changes.
void ClientSendPlayerName(NetworkClient& client, const char* name);

// The handler of each procedure, as the interfaces call it; `server` is the program's, which
// relays what a player sent to the others and tells the host's own copy of a call from a player's.
namespace rpc {
void OnTI(const platform::net::RpcCall& call, NetworkServer& server);
void OnGOT(const platform::net::RpcCall& call, NetworkServer& server);
void OnCMTP(const platform::net::RpcCall& call, NetworkServer& server);
void OnSCMD(const platform::net::RpcCall& call, NetworkServer& server);
void OnAS(const platform::net::RpcCall& call, NetworkServer& server, const SessionLife& life);
void OnIP(const platform::net::RpcCall& call, NetworkServer& server, PlayerSlots& slots, handlers::Shell& shell,
          bool duplicateNamesAllowed = false);
void OnSNP(const platform::net::RpcCall& call, PlayerSlots& slots, handlers::Shell& shell);
} // namespace rpc

