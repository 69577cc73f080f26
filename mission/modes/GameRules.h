#pragma once

#include <cstdint>
#include <string>

struct ServerSettings;

// The fields of the host's server settings that the game modes, the limits and the scoring read
// (the host's own record, or a client's copy). Numbers come as the record holds them; the team
// count is clamped to the eight teams there are where it is read.
struct GameRules {
    static constexpr int MostTeams = 8;
    static constexpr int UnlimitedLives = 255;

    int gameType = 2;          // 0 deathmatch, 1 cooperative, anything else undefined
    int teamCount = 0;         // 0: every player for himself
    int lives = UnlimitedLives;
    int timeLimitMinutes = 0;  // 0: none
    int scoreLimit = 0;        // 0: none
    int rounds = 1;            // games per map
    int intermissionSeconds = 5; // the "Pregame planning delay" before a restarted match starts
    bool bothLimits = false;   // the game ends only when both limits are reached
    bool autobalanceTeams = false;
    bool friendlyFire = false;          // the friendly-fire byte is 1: everybody is hostile
    bool friendlyAreaDamage = true;     // the friendly-fire area-damage byte is not 0 ("Explosions Hit All")
    // Every player sees through his soldier's eyes: nobody switches to the third-person view.
    bool noThirdPerson = false;
    // What a client takes over into its own options for the session.
    int difficulty = 0;      // 0 easy, 1 medium, 2 hard
    int damageRealism = 1;   // 0 arcade, 1 realistic
    bool namesOverHeads = true;
    bool enemyDirectionArrows = true;
    // A network game without the map's computer-driven characters.
    bool noEnemies = false;
    // What the scoreboard names.
    std::string serverName;
    std::string messageOfTheDay;
};

// Where the mission reads the game's rules: the networking sits above the mission, so the program
// hands down the object that reads its server settings (MissionState::SetGameRules).
class GameRulesSource {
public:
    virtual ~GameRulesSource() = default;
    virtual GameRules Rules() = 0;
    // The other way: the host's own choice of what a client takes over into its options
    // (difficulty, damage realism, names over heads, enemy direction arrows) written into a
    // settings record it is about to publish. A source that reads no record has none to write.
    virtual void WriteOptionRules(const GameRules&, ServerSettings*) {}
};
