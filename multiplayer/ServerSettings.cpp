/*
 * Fills, resets, writes and checks the host's settings record. SetDefaults gives each field its
 * starting value. Reset also clears the score table, and the static overload forwards through a
 * pointer and does nothing on null. WriteRecord and ReadRecord both walk the one Fields template,
 * so the writer and the reader visit the same fields in the same order. ReadRecord decodes into a
 * local copy and assigns it to *this only after every range check has passed.
 */
#include "multiplayer/ServerSettings.h"

#include <algorithm>
#include <cstring>

namespace {

// The game type's upper bound is UndefinedGame itself, so 0, 1 and 2 pass and anything negative or
// above 2 is refused.
constexpr std::int32_t LastGameType = ServerSettings::UndefinedGame;
// Difficulty passes from 0 to 2, and a team count from 0 to 8.
constexpr std::uint8_t LastDifficulty = 2;
constexpr std::uint8_t MostTeams = 8;

} // namespace

void ServerSettings::SetDefaults()
{
    // Only the first character of each text is zeroed; the rest of these buffers keeps its old
    // bytes, unlike itemNames, which is zeroed in full below.
    messageOfTheDay[0] = '\0';
    mapPath[0] = '\0';
    serverName[0] = '\0';
    mapPlaylist[0] = '\0';
    respawnTime = 3000;
    looseItemTime = 30000;
    indiscriminateMines = 0;
    difficulty = 0;
    damageRealism = 1;
    mineSpawnRadius = -1;
    noThirdPerson = 0;
    lives = 255;
    enemyLives = 255;
    friendlyFire = 0;
    friendlyFireAreaDamage = 0;
    mapCycleTime = 0;
    cycleScore = 0;
    aiLimit = 0;
    bothLimits = 0;
    intermission = 5;
    rounds = 1;
    gameType = UndefinedGame;
    teamCount = 0;
    autobalanceTeams = 0;
    noEnemies = 0;
    permissions[0] = permissions[1] = 1;
    // memset sets each byte, and allowedItems holds one uint8_t per item, so each of the 50
    // entries becomes exactly 1.
    std::memset(allowedItems, 1, sizeof allowedItems);
    std::memset(itemNames, 0, sizeof itemNames);
    passwordSet = 0;
}

void ServerSettings::Reset()
{
    // SetDefaults never touches scores, so this is the only step here that clears them.
    scores = {};
    SetDefaults();
}

void ServerSettings::SetDefaults(ServerSettings* settings)
{
    if (settings)
        settings->SetDefaults();
}

std::vector<std::uint8_t> ServerSettings::WriteRecord() const
{
    platform::net::BitStream out(RecordSize);
    protocol::FieldWriter writer(out);
    Fields(*this, writer);
    // The vector takes only the bytes the writer used, not the whole capacity reserved above.
    return std::vector<std::uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
}

bool ServerSettings::ReadRecord(const std::uint8_t* data, std::size_t size, std::string& error)
{
    if (!data) {
        error = "no server settings";
        return false;
    }
    // The size must match exactly; a longer record with valid leading fields is refused too.
    if (size != RecordSize) {
        error = "server settings of " + std::to_string(size) + " bytes, not " + std::to_string(RecordSize);
        return false;
    }
    // Decoding into a default-constructed local keeps *this unchanged when a field fails partway.
    ServerSettings read;
    protocol::FieldReader reader(data, size);
    Fields(read, reader);
    if (reader.Failed()) {
        error = "server settings with " + reader.Failure();
        return false;
    }
    // gameType is signed 32-bit, so the negative case needs its own test.
    if (read.gameType < 0 || read.gameType > LastGameType) {
        error = "server settings with game type " + std::to_string(read.gameType);
        return false;
    }
    if (read.difficulty > LastDifficulty) {
        error = "server settings with difficulty " + std::to_string(read.difficulty);
        return false;
    }
    if (read.teamCount > MostTeams) {
        error = "server settings with " + std::to_string(read.teamCount) + " teams";
        return false;
    }
    *this = read;
    return true;
}

void ServerSettings::ListAllowedItems(const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < ItemCount; ++i) {
        // Each entry is zeroed and allowed before any copy, so entries past the last name end up
        // empty. A copy takes at most 29 characters, so a 40-character name keeps its first 29 and
        // the zeroed byte after them.
        std::memset(itemNames[i], 0, ItemNameSize);
        allowedItems[i] = 1;
        if (i < names.size())
            std::memcpy(itemNames[i], names[i].data(), std::min(names[i].size(), ItemNameSize - 1));
    }
}
