#pragma once

#include <cstdint>

// The part this machine plays in the game: alone, as the host of a network game (whose own client
// plays on its own server), or as a client of another machine's server. Everything that asks
// "single player, host or client" asks one NetworkRoleSource, so that no two answers can differ
// while a session starts, joins or ends.
enum class NetworkRole : std::uint8_t { SinglePlayer, Host, Client };

// The one answer. The session that starts and ends network games keeps it (the mission's
// session); the layers below are handed it.
class NetworkRoleSource {
public:
    virtual ~NetworkRoleSource() = default;
    virtual NetworkRole Role() const = 0;
};

// A network game runs: this machine hosts or is a client.
constexpr bool IsNetworkGame(NetworkRole role) { return role != NetworkRole::SinglePlayer; }
// This machine runs the server.
constexpr bool IsHost(NetworkRole role) { return role == NetworkRole::Host; }
// This machine plays on another machine's server: it takes what the host decides.
constexpr bool IsRemoteClient(NetworkRole role) { return role == NetworkRole::Client; }
