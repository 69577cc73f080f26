#pragma once

#include "platform/net/MasterRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One host of the master server's list as the server list shows it, read from its rules.
struct ListedHost {
    // The working buffers of the list, terminator included: longer texts are cut to them.
    static constexpr std::size_t NameSize = 32;
    static constexpr std::size_t MapSize = 72;
    static constexpr std::size_t AddressSize = 100;
    static constexpr std::size_t GameTypeSize = 200;
    static constexpr int MaxPlayerCount = 255;
    static constexpr int MaxShownPing = 9999;

    std::string name;
    std::string map;
    std::string address; // dotted IPv4
    int ping = 0;
    int players = 0;
    int maxPlayers = 0;
    int gameType = 2; // 0 DM, 1 Coop, 2 anything else
    bool password = false;
    // The port the host takes players on; the game's own port when the list does not say.
    std::uint16_t gamePort = 60001;
};

// The filters of the list: a game type (2 for all) and whether empty and full hosts show.
struct ServerFilter {
    int gameType = 2;
    bool showEmpty = true;
    bool showFull = true;

    bool Passes(const ListedHost& server) const;
};

namespace listedhost {

// The host's rules as the list reads them. Empty, with the reason in refusal, for a host of another
// game (no reason then: such hosts are simply not this game's), one that lacks a rule the row
// needs, one whose address is no dotted IPv4 address, or whose player counts or ping lie out of
// range. Texts longer than their buffers are cut, each cut named in cuts.
std::optional<ListedHost> Read(const std::vector<platform::net::MasterRule>& rules, const char* gameName,
                                 std::string& refusal, std::vector<std::string>& cuts);

// The position of the short game-type name among "DM", "Coop" and "??"; 2 for any other text.
int GameTypeIndex(const std::string& shortName);

} // namespace listedhost
