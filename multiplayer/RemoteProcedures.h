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
// starts, on the program's client and server; "IP" and "SNP" keep the network's player slots.
// duplicateNamesAllowed answers whether several players may play under one name (the host's
// setting); while it does not, a player who names himself as another does gets a name of his own.
// `shell` shows the arrival of the players whose names came with them.
void RegisterRemoteProcedures(NetworkClient& client, NetworkServer& server, PlayerSlots& slots, handlers::Shell& shell,
                              const SessionLife& life, std::function<bool()> duplicateNamesAllowed);

// Sends the player's name ("IP") to the server: after the connection is accepted and whenever the
// name changes.
void ClientSendPlayerName(const char* name);

// The handler of each procedure, as the interfaces call it.
namespace rpc {
void OnTI(const platform::net::RpcCall& call);
void OnGOT(const platform::net::RpcCall& call);
void OnCMTP(const platform::net::RpcCall& call);
void OnSCMD(const platform::net::RpcCall& call);
void OnAS(const platform::net::RpcCall& call, const SessionLife& life);
void OnIP(const platform::net::RpcCall& call, PlayerSlots& slots, handlers::Shell& shell,
          bool duplicateNamesAllowed = false);
void OnSNP(const platform::net::RpcCall& call, PlayerSlots& slots, handlers::Shell& shell);
} // namespace rpc

