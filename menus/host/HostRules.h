#pragma once

#include <string>

// The rules the host sets for one game type, with the steps the host screen's labels take on a
// left (up) or right (down) click and the label texts they show.
struct HostRules {
    enum GameType { Deathmatch = 0, Cooperative = 1, GameTypeCount = 2 };

    // The screen's rule labels, in the order the screen lays them out.
    enum Rule {
        TimeLimit,
        BothLimits,
        ScoreLimit,
        RespawnTime,
        PlayerLives,
        EnemyLives,
        ItemDeletionTime,
        GameStartDelay,
        GamesPerMap,
        NumberOfTeams,
        AllowThirdPerson,
        BlockRespawnMining,
        IndiscriminateMines,
        FriendlyFire,
        ExplosionsHitAll,
        AutoBalanceTeams,
        DisableEnemies,
        RuleCount
    };

    bool allowThirdPerson = true;
    bool blockRespawnMining = false;
    bool indiscriminateMines = false;
    bool friendlyFire = false;
    bool explosionsHitAll = false;
    bool autoBalanceTeams = false;
    bool disableEnemies = true;
    int timeLimit = 0;         // minutes, 0 none
    int scoreLimit = 0;        // 0 none
    int respawnTime = 2;       // seconds
    int playerLives = -1;      // -1 unlimited
    int teamCount = 0;         // 0 every player for himself
    int squadMembers = 0;      // 0/1, no control on the screen
    int itemDeletionTime = 30; // seconds, 0 never
    int enemyLives = -1;       // -1 unlimited
    bool bothLimits = false;
    int gameStartDelay = 10;   // seconds
    int gamesPerMap = 3;

    static HostRules Defaults(int gameType);

    // One step of the rule (a toggle for the flags); the cooperative game keeps one team and its
    // enemies.
    void Step(Rule rule, bool up, int gameType);
    // The label text of the rule.
    std::string Label(Rule rule) const;

    // Each number back to its default when outside its range (a file or a hand edit can hold
    // anything); the names of the values replaced, comma-separated, empty when all were sound.
    std::string SettleRanges(int gameType);

    bool operator==(const HostRules&) const = default;
};

// The name of the game type ("Deathmatch", "Cooperative", "Undefined" for any other) and its short
// name on the master server ("DM", "Coop").
const char* GameTypeName(int gameType);
const char* GameTypeShortName(int gameType);
