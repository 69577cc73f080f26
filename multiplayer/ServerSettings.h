#pragma once

#include "mission/drawing/Scoreboard.h"
#include "protocol/Fields.h"
#include "protocol/SessionRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host's game and server settings: the host publishes them as its static data, every client
// receives a copy when it connects, and the level loader, the game modes, the host screen, the
// waiting screen and the scoring read them. On the wire a 2064-byte record, field by field at the
// offsets below, little-endian, texts zero-terminated within their fields.
struct ServerSettings {
    static constexpr std::size_t RecordSize = 2064;
    static constexpr std::size_t MessageOfTheDaySize = 50;
    static constexpr std::size_t MapPathSize = 70;
    static constexpr std::size_t ServerNameSize = 30;
    static constexpr std::size_t MapPlaylistSize = 120;
    static constexpr const char* UnnamedServer = ScoreboardData::UnnamedServer;
    static constexpr std::size_t ItemCount = 50;
    static constexpr std::size_t ItemNameSize = 30;

    // Record offsets.
    enum Offset : std::size_t {
        MessageOfTheDayOffset = 0,
        MapPathOffset = 50,
        ServerNameOffset = 120,
        MapPlaylistOffset = 150,
        ScoreTableOffset = 270,
        RespawnTimeOffset = 478,
        LooseItemTimeOffset = 482,
        IndiscriminateMinesOffset = 486,
        DifficultyOffset = 487,
        DamageRealismOffset = 488,
        MineSpawnRadiusOffset = 489,
        NoThirdPersonOffset = 491,
        LivesOffset = 492,
        EnemyLivesOffset = 493,
        FriendlyFireOffset = 494,
        FriendlyFireAreaDamageOffset = 495,
        MapCycleTimeOffset = 496,
        CycleScoreOffset = 498,
        AILimitOffset = 500,
        BothLimitsOffset = 501,
        IntermissionOffset = 502,
        RoundsOffset = 503,
        GameTypeOffset = 504,
        TeamCountOffset = 508,
        AutobalanceTeamsOffset = 509,
        NoEnemiesOffset = 510,
        PermissionOffset = 511, // two bytes, 511 and 512
        AllowedItemsOffset = 513,
        ItemNamesOffset = 563,
        PasswordSetOffset = 2063,
    };

    enum GameType : std::int32_t { Deathmatch = 0, Cooperative = 1, UndefinedGame = 2 };

    char messageOfTheDay[MessageOfTheDaySize] = {};
    char mapPath[MapPathSize] = {};          // the current map
    char serverName[ServerNameSize] = {};    // at most 29 characters
    char mapPlaylist[MapPlaylistSize] = {};  // map titles separated by line feeds
    // Scores, deaths and kills of the 32 player slots and the team scores; only Reset clears it.
    protocol::ScoreTableRecord scores;
    std::int32_t respawnTime = 3000;         // milliseconds
    std::int32_t looseItemTime = 30000;      // milliseconds before a loose item is deleted
    std::uint8_t indiscriminateMines = 0;
    std::uint8_t difficulty = 0;             // 0 easy, 1 medium, 2 hard
    std::uint8_t damageRealism = 1;          // 0 arcade, 1 realistic
    std::int16_t mineSpawnRadius = -1;       // no mines this near a spawn point; -1: no limit
    std::uint8_t noThirdPerson = 0;
    std::uint8_t lives = 255;                // 255: unlimited
    std::uint8_t enemyLives = 255;
    std::uint8_t friendlyFire = 0;
    std::uint8_t friendlyFireAreaDamage = 0;
    std::uint16_t mapCycleTime = 0;          // time limit, minutes
    std::uint16_t cycleScore = 0;            // score limit
    std::uint8_t aiLimit = 0;                // most AI teammates
    std::uint8_t bothLimits = 0;             // the game ends only when both limits are reached
    std::uint8_t intermission = 5;
    std::uint8_t rounds = 1;                 // games per map
    std::int32_t gameType = UndefinedGame;
    std::uint8_t teamCount = 0;              // 0: every player for himself
    std::uint8_t autobalanceTeams = 0;
    std::uint8_t noEnemies = 0;
    std::uint8_t permissions[2] = {1, 1};    // names shown over heads, enemy direction arrows
    std::uint8_t allowedItems[ItemCount];    // 1: the item of the same place in itemNames is allowed
    char itemNames[ItemCount][ItemNameSize] = {};
    std::uint8_t passwordSet = 0;

    ServerSettings() { SetDefaults(); }

    // Every field to its default except the score block: texts get a zero first character, the
    // item names are zeroed in full.
    void SetDefaults();
    // The score block cleared, then the defaults.
    void Reset();
    // The same as settings->SetDefaults(), for the callers that hold a pointer.
    static void SetDefaults(ServerSettings* settings);

    // The allowed-items table names the items in order, each allowed; names past the table's 50
    // entries are left out, a name too long for its field is cut, and the entries after the last
    // name are emptied.
    void ListAllowedItems(const std::vector<std::string>& names);

    // The record as the server publishes it (RecordSize bytes); texts are cut to leave their
    // terminators.
    std::vector<std::uint8_t> WriteRecord() const;
    // Reads a record a server published. False, with the reason and the settings untouched, for
    // a record of another size, a text not terminated within its field, an unknown game type or
    // difficulty, or more than 8 teams.
    bool ReadRecord(const std::uint8_t* data, std::size_t size, std::string& error);

    // The record's fields in wire order (protocol/Fields.h).
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f.Terminated(r.messageOfTheDay), f.Terminated(r.mapPath), f.Terminated(r.serverName),
            f.Terminated(r.mapPlaylist);
        protocol::ScoreTableRecord::Fields(r.scores, f);
        f(r.respawnTime), f(r.looseItemTime), f(r.indiscriminateMines), f(r.difficulty), f(r.damageRealism),
            f(r.mineSpawnRadius), f(r.noThirdPerson), f(r.lives), f(r.enemyLives), f(r.friendlyFire),
            f(r.friendlyFireAreaDamage), f(r.mapCycleTime), f(r.cycleScore), f(r.aiLimit), f(r.bothLimits),
            f(r.intermission), f(r.rounds), f(r.gameType), f(r.teamCount), f(r.autobalanceTeams), f(r.noEnemies),
            f(r.permissions[0]), f(r.permissions[1]);
        for (auto& allowed : r.allowedItems)
            f(allowed);
        for (auto& name : r.itemNames)
            f.Terminated(name);
        f(r.passwordSet);
    }
};
