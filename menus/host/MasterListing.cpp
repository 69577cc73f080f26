/*
 * Builds what a host sends to the master server. ConnectMaster gets the master's address through
 * ReadAddress and DecodeAddress, then connects. PlaceholderRules gives the 29 rules registered
 * before any settings exist, and SettingsRules fills the same rules, except "Game", from a
 * published settings record. RuleNames takes its names from PlaceholderRules, so the names the
 * server list asks for and the rules a host registers share one order. Text and Number build a
 * rule with its text flag set or clear.
 */
#include "menus/host/MasterListing.h"

#include "engine/filesystem/PackFile.h"
#include "menus/host/HostRules.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "multiplayer/ServerSettings.h"
#include "platform/net/MasterClient.h"

#include <cstring>

namespace masterlisting {

namespace {

constexpr std::size_t MaxAddressBytes = 256;
constexpr const char* NotYet = "Data Not Received Yet";

platform::net::MasterRule Text(const char* name, const std::string& text)
{
    return {name, true, text, 0};
}

platform::net::MasterRule Number(const char* name, std::int32_t value)
{
    return {name, false, std::string(), value};
}

std::string FieldText(const char* field, std::size_t size)
{
    // A record field may fill its whole size without a terminator, so the length is bounded by
    // that size.
    return std::string(field, strnlen(field, size));
}

} // namespace

std::string DecodeAddress(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::string address;
    for (std::size_t i = 0; i < bytes.size() && i < MaxAddressBytes; ++i) {
        // The subtraction wraps in 8 bits, so byte 192 gives 65 ('A') and byte 127 gives 0, the
        // end.
        const char c = char(std::uint8_t(bytes[i] - 127));
        if (c == '\0') {
            // An end as the first byte is an error, not an empty address.
            if (address.empty()) {
                error = "the address is empty";
                return DefaultAddress;
            }
            return address;
        }
        // Only characters from space to tilde are accepted.
        if (c < ' ' || c > '~') {
            error = "the address holds a character that is not printable";
            return DefaultAddress;
        }
        address += c;
    }
    // Reached when the bytes run out, or 256 are read, before an end byte, so even a short file
    // with no end byte is rejected.
    error = "the address has no end within 256 bytes";
    return DefaultAddress;
}

std::string ReadAddress(std::string& error)
{
    std::vector<std::uint8_t> bytes;
    if (!PackFileReadAll(AddressFile, bytes)) {
        // A missing file is no error: the default address is used without a note.
        error.clear();
        return DefaultAddress;
    }
    return DecodeAddress(bytes, error);
}

bool ConnectMaster(platform::net::MasterClient& master, std::vector<std::string>& notes, std::uint16_t gamePort)
{
    std::string error;
    const std::string address = ReadAddress(error);
    // A bad file still leaves the default address, so the connection is tried anyway.
    if (!error.empty())
        notes.push_back(std::string(AddressFile) + ": " + error + "; the master server is looked for at " +
                        DefaultAddress + ".");
    if (master.Connect(address, MasterPort, LocalPort, gamePort))
        return true;
    // The first failure is noted even when the retry then succeeds.
    notes.push_back(master.GetLastError());
    // A host and a player's server list on one machine each need their own port.
    if (!master.Connect(address, MasterPort, 0, gamePort)) {
        notes.push_back(master.GetLastError());
        return false;
    }
    notes.push_back("the master server is reached from a free local port instead");
    return true;
}

std::vector<std::string> RuleNames()
{
    std::vector<std::string> names;
    for (const auto& rule : PlaceholderRules())
        names.push_back(rule.name);
    return names;
}

std::vector<platform::net::MasterRule> PlaceholderRules()
{
    // "Game" comes first and is the only rule that SettingsRules does not send again.
    std::vector<platform::net::MasterRule> rules = {Text("Game", GameName), Text("Host Name", NotYet),
                                                    Text("Game Type", "DM"), Text("Map Name", NotYet)};
    for (const char* name : {"Num Players", "Max Players", "Has Password", "Time Limit", "Frag Limit", "Team Play"})
        rules.push_back(Number(name, 0));
    // 2000 matches the smallest respawn time FillRecord publishes, in milliseconds.
    rules.push_back(Number("Respawn Rate", 2000));
    for (const char* name : {"Loose Item Delete Delay", "Indiscriminate Mines", "Difficulty", "Damage Realism",
                             "No 3rd Person", "Lives", "Enemy Lives", "Friendly Fire", "Friendly Fire Area Damage",
                             "Max AI Teammates", "Intermission Time", "Games Per Map", "Num Teams",
                             "Auto Balance Teams", "No Enemies", "Show Names", "Enemy Direction"})
        rules.push_back(Number(name, 0));
    // 4 text rules, 6 numbers, Respawn Rate, 17 more numbers and Map Playlist make 29, the
    // RuleCount.
    rules.push_back(Text("Map Playlist", NotYet));
    return rules;
}

std::vector<platform::net::MasterRule> SettingsRules(const ServerSettings& s, const std::string& firstMapTitle,
                                                     int connectedPlayers, int allowedPlayers)
{
    const std::string name = FieldText(s.serverName, sizeof s.serverName);
    // Returns the 28 rules after "Game", in PlaceholderRules' order. An empty server name is sent
    // as the unnamed-server text, and the map title is cut to one less than the rule text length.
    return {
        Text("Host Name", name.empty() ? ServerSettings::UnnamedServer : name),
        Text("Game Type", GameTypeShortName(s.gameType)),
        Text("Map Name", firstMapTitle.substr(0, platform::net::kMaxRuleTextLength - 1)),
        Number("Num Players", connectedPlayers),
        Number("Max Players", allowedPlayers),
        Number("Has Password", s.passwordSet),
        Number("Time Limit", s.mapCycleTime),
        Number("Frag Limit", s.cycleScore),
        Number("Team Play", ServerInfoDisplay::TeamplayOf(s.teamCount)),
        Number("Respawn Rate", s.respawnTime),
        Number("Loose Item Delete Delay", s.looseItemTime),
        Number("Indiscriminate Mines", s.indiscriminateMines),
        Number("Difficulty", s.difficulty),
        Number("Damage Realism", s.damageRealism),
        Number("No 3rd Person", s.noThirdPerson),
        Number("Lives", s.lives),
        Number("Enemy Lives", s.enemyLives),
        Number("Friendly Fire", s.friendlyFire),
        Number("Friendly Fire Area Damage", s.friendlyFireAreaDamage),
        Number("Max AI Teammates", s.aiLimit),
        Number("Intermission Time", s.intermission),
        Number("Games Per Map", s.rounds),
        Number("Num Teams", s.teamCount),
        Number("Auto Balance Teams", s.autobalanceTeams),
        Number("No Enemies", s.noEnemies),
        Number("Show Names", s.permissions[0]),
        Number("Enemy Direction", s.permissions[1]),
        Text("Map Playlist", FieldText(s.mapPlaylist, sizeof s.mapPlaylist)),
    };
}

} // namespace masterlisting
