/*
 * Turns one master-server record, a list of named text or number rules, into a ListedHost row, and
 * filters rows for the list. Read first requires a text Game rule equal to gameName, then eight
 * fixed rules of the right kind. It clips texts to their buffer sizes and refuses bad addresses,
 * ports, pings and player counts with a reason.
 */
#include "menus/multiplayer/ListedHost.h"

#include "menus/multiplayer/AddressField.h"
#include "menus/multiplayer/ServerInfoDisplay.h"

#include <algorithm>

namespace listedhost {

namespace {

using platform::net::MasterRule;

const MasterRule* Find(const std::vector<MasterRule>& rules, const char* name)
{
    // The first rule with the name wins; a duplicate later in the list is ignored.
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const MasterRule& rule) { return rule.name == name; });
    return found == rules.end() ? nullptr : &*found;
}

} // namespace

int GameTypeIndex(const std::string& shortName)
{
    for (int type = 0; type < 2; ++type)
        if (shortName == ServerInfoDisplay::GameTypeName(type, true))
            return type;
    return 2;
}

std::optional<ListedHost> Read(const std::vector<MasterRule>& rules, const char* gameName, std::string& refusal,
                                 std::vector<std::string>& cuts)
{
    refusal.clear();
    const MasterRule* game = Find(rules, "Game");
    if (!game || !game->isText || game->text != gameName)
        return std::nullopt;
    const char* const texts[] = {"IP", "Host Name", "Game Type", "Map Name"};
    const char* const numbers[] = {"Ping", "Num Players", "Max Players", "Has Password"};
    const MasterRule* text[4] = {};
    const MasterRule* number[4] = {};
    for (int i = 0; i < 4; ++i) {
        text[i] = Find(rules, texts[i]);
        number[i] = Find(rules, numbers[i]);
        if (!text[i] || !text[i]->isText) {
            refusal = std::string("no text rule \"") + texts[i] + "\"";
            return std::nullopt;
        }
        if (!number[i] || number[i]->isText) {
            refusal = std::string("no number rule \"") + numbers[i] + "\"";
            return std::nullopt;
        }
    }
    auto cut = [&](const MasterRule& rule, std::size_t size) {
        // A text of size-1 characters still fits with its terminator; with NameSize 32, a
        // 40-character name becomes 31 characters and a cut is noted.
        if (rule.text.size() < size)
            return rule.text;
        cuts.push_back("\"" + rule.name + "\" cut to " + std::to_string(size - 1) + " characters");
        return rule.text.substr(0, size - 1);
    };
    ListedHost server;
    server.address = cut(*text[0], ListedHost::AddressSize);
    server.name = cut(*text[1], ListedHost::NameSize);
    server.gameType = GameTypeIndex(cut(*text[2], ListedHost::GameTypeSize));
    server.map = cut(*text[3], ListedHost::MapSize);
    if (server.address.size() > addressfield::MaxLength || !addressfield::IsTypable(server.address) ||
        std::count(server.address.begin(), server.address.end(), '.') != 3 || server.address.back() == '.') {
        refusal = "the address \"" + server.address.substr(0, 20) + "\" is no IPv4 address";
        return std::nullopt;
    }
    server.ping = number[0]->value;
    server.players = number[1]->value;
    server.maxPlayers = number[2]->value;
    server.password = number[3]->value != 0;
    if (server.ping < 0) {
        refusal = "the ping " + std::to_string(server.ping) + " is negative";
        return std::nullopt;
    }
    // Pings above 9999 are shown as 9999; negative pings were refused just before.
    server.ping = std::min(server.ping, ListedHost::MaxShownPing);
    // A missing Game Port rule keeps the default port; a present one must be a number from 1 to
    // 65535.
    if (const MasterRule* port = Find(rules, "Game Port")) {
        if (port->isText || port->value < 1 || port->value > 65535) {
            refusal = "the game port " + (port->isText ? "\"" + port->text.substr(0, 20) + "\"" : std::to_string(port->value)) +
                      " is no port";
            return std::nullopt;
        }
        server.gamePort = std::uint16_t(port->value);
    }
    // Both counts must lie within 0 to 255; the refusal names the first count that does not.
    for (int count : {server.players, server.maxPlayers})
        if (count < 0 || count > ListedHost::MaxPlayerCount) {
            refusal = "the player count " + std::to_string(count) + " is out of range";
            return std::nullopt;
        }
    return server;
}

} // namespace listedhost

bool ServerFilter::Passes(const ListedHost& server) const
{
    if (!showEmpty && server.players == 0)
        return false;
    // A host counts as full once players reach maxPlayers, so a 0/0 host is both empty and full.
    if (!showFull && server.players >= server.maxPlayers)
        return false;
    // A filter gameType of 2 passes every host, including hosts whose own type is 2.
    return gameType == 2 || server.gameType == gameType;
}
