#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/Server.h"

class NetworkClient;
class NetworkServer;
class PlayerSlots;
class SessionRoster;

namespace handlers {
class Shell;
}
namespace protocol {
struct HealthRecord;
}

// The host's administration of players: kicks, bans of an address or its subnet, the ban list
// file, and the automatic kick and ban that answer tampered records.
namespace administration {

inline constexpr const char* kBanFile = "Banned.txt";

// Reads the ban list file into the server's ban list: one entry a line, "a.b.c.d" or "a.b.c.*".
// A line shorter than 7 characters ends the list; a malformed line is skipped with a log line.
// A missing file is no error. Returns the number of entries taken.
int LoadBanFile(platform::net::Server& server, const char* path = kBanFile);

// The slot's address as text ("a.b.c.d"), empty for a free slot.
std::string PlayerAddress(const PlayerSlots& slots, int slot);

// True when the player was kicked: told (200), the others told (147), the connection closed.
// The host's own player (the slot of `ownClient`, this machine's client, while it is connected) is
// refused with a notice. `shell` shows the notices and names the players.
bool ServerKickPlayer(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots, SessionRoster& roster,
                      handlers::Shell& shell, int slot);
// Bans the exact address or its subnet, writes the entry to the ban list file and kicks.
void ServerBanPlayer(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots, SessionRoster& roster,
                     handlers::Shell& shell, int slot, bool exactAddress, const char* path = kBanFile);
// Event 26 from a player: the player is kicked.
void ServerOnModifiedPacket(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots,
                            SessionRoster& roster, handlers::Shell& shell, int slot);
// Record 71 from a player, read and checked: a health over 100 bans the sender's subnet; a health
// of 0 to 100 for a living soldier of the sender's own squads (any character for the host's own
// client) is taken and every player hears of it. Returns why any other record was refused (empty
// when it was taken or answered with the ban).
std::string ServerOnHealthRecord(NetworkServer& server, const NetworkClient& ownClient, PlayerSlots& slots,
                                 SessionRoster& roster, handlers::Shell& shell, int slot,
                                 const protocol::HealthRecord& record, const char* path = kBanFile);

} // namespace administration
