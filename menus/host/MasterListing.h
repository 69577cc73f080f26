#pragma once

#include "platform/net/MasterRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct ServerSettings;
namespace platform::net {
class MasterClient;
}

// What a listed host tells the master server: the address file, the 29 rules with their
// placeholders until the settings are published, and the rules' values from the settings.
namespace masterlisting {

// The program's name on the master server; the server list keeps only hosts that carry it.
constexpr const char* GameName = "bexal";
constexpr std::uint16_t MasterPort = 50000;
constexpr std::uint16_t LocalPort = 50001;
constexpr std::uint16_t GamePort = 60001;
constexpr std::size_t RuleCount = 29;
constexpr const char* DefaultAddress = "127.0.0.1";
constexpr const char* AddressFile = "GameData/prof2.dat";

// The master server's address from the bytes of the address file: each byte is the character
// plus 127, and a byte 127 ends the text within 256 bytes. The default address, with the reason
// in error, when there is no such end or the text holds anything but printable characters.
std::string DecodeAddress(const std::vector<std::uint8_t>& bytes, std::string& error);
// The address file read through the pack-file system; the default address when it is missing.
std::string ReadAddress(std::string& error);

// Connects the client to the master server named in the address file, from the local port; when
// another copy of the program on this machine holds that port, from any free one. A host announces
// the port its game server takes players on (the default one while it has none). The notes say
// what was not as expected (a bad address file, the port taken, no socket). False when the
// connection cannot even start.
bool ConnectMaster(platform::net::MasterClient& master, std::vector<std::string>& notes,
                   std::uint16_t gamePort = GamePort);

// The 29 rules in registration order with their placeholders.
std::vector<platform::net::MasterRule> PlaceholderRules();
// Their names, in the same order: what the server list fetches of every host.
std::vector<std::string> RuleNames();

// The rules "Host Name" to "Map Playlist" from the published settings; the first playlist title
// and the connected players come from the host.
std::vector<platform::net::MasterRule> SettingsRules(const ServerSettings& settings, const std::string& firstMapTitle,
                                                     int connectedPlayers, int allowedPlayers);

} // namespace masterlisting
