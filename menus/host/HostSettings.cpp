/*
 * Copies the host screen's choices for the current game type into the fixed-size settings record
 * the multiplayer code publishes. On the way it converts units and folds values the record cannot
 * hold as they are. PlaylistText squeezes the playlist titles into the record's playlist field.
 * FillRecord uses it together with CopyField for every text field.
 */
#include "menus/host/HostSettings.h"

#include "multiplayer/ServerSettings.h"

#include <algorithm>
#include <cstring>

namespace hostsettings {

namespace {

void CopyField(char* field, std::size_t size, const std::string& text)
{
    // Zeroes the whole field first, so the copy is always terminated and no old bytes remain; at
    // most size - 1 bytes of text are copied.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

} // namespace

std::string PlaylistText(const std::vector<PlaylistEntry>& playlist)
{
    constexpr std::size_t Room = ServerSettings::MapPlaylistSize - 1;
    std::string text;
    // Stops adding titles once the text has passed the room, so a long list is not joined in full.
    for (std::size_t i = 0; i < playlist.size() && text.size() <= Room; ++i)
        text += (i ? "\n" : "") + playlist[i].title;
    if (text.size() <= Room)
        return text;
    text.resize(Room);
    const std::size_t last = text.rfind('\n');
    const std::size_t second = last == std::string::npos || last == 0 ? std::string::npos : text.rfind('\n', last - 1);
    // Keeps the text through its second-to-last break but never past Room - 3, which leaves space
    // for "..."; with fewer than two breaks the cut falls at Room - 3, inside a title.
    text.resize(second == std::string::npos ? Room - 3 : std::min(second + 1, Room - 3));
    return text + "...";
}

int FillRecord(const HostConfig& config, int commandLinePlayers, ServerSettings& s)
{
    // Any game type other than Cooperative is published as Deathmatch, with the Deathmatch rules
    // and playlist.
    const int type = config.gameType == HostRules::Cooperative ? HostRules::Cooperative : HostRules::Deathmatch;
    const bool coop = type == HostRules::Cooperative;
    const HostRules& rules = config.rules[type];
    CopyField(s.serverName, sizeof s.serverName, config.serverName);
    CopyField(s.messageOfTheDay, sizeof s.messageOfTheDay, config.message);
    s.friendlyFire = rules.friendlyFire;
    s.friendlyFireAreaDamage = rules.explosionsHitAll;
    s.indiscriminateMines = rules.indiscriminateMines;
    s.mineSpawnRadius = rules.blockRespawnMining ? 10 : 0;
    s.noThirdPerson = !rules.allowThirdPerson;
    // -1 for unlimited lives becomes 255 in the 8-bit field.
    s.lives = std::uint8_t(rules.playerLives);
    s.enemyLives = std::uint8_t(rules.enemyLives);
    s.looseItemTime = rules.itemDeletionTime * 1000;
    // Seconds to milliseconds, never below 2000.
    s.respawnTime = std::max(rules.respawnTime * 1000, 2000);
    s.mapCycleTime = std::uint16_t(rules.timeLimit);
    s.cycleScore = std::uint16_t(rules.scoreLimit);
    s.rounds = std::uint8_t(rules.gamesPerMap);
    s.intermission = std::uint8_t(rules.gameStartDelay);
    s.aiLimit = std::uint8_t(rules.squadMembers);
    s.gameType = type;
    // Both limits are required only when each is set.
    s.bothLimits = rules.bothLimits && rules.scoreLimit > 0 && rules.timeLimit > 0;
    // A single team is published as free-for-all, and the count is clamped to 0 to 8.
    s.teamCount = std::uint8_t(coop ? 1 : rules.teamCount == 1 ? 0 : std::clamp(rules.teamCount, 0, 8));
    s.autobalanceTeams = rules.autoBalanceTeams;
    s.noEnemies = rules.disableEnemies && !coop;
    CopyField(s.mapPlaylist, sizeof s.mapPlaylist, PlaylistText(config.playlists[type]));
    return commandLinePlayers > 0 ? commandLinePlayers : config.maxPlayers;
}

} // namespace hostsettings
