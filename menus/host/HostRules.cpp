/*
 * Keeps the host's rule values for one game type. Step moves a value by its fixed step within its
 * bounds, wrapping from one end to the other. Label turns a value into the text its screen label
 * shows. SettleRanges puts values read from elsewhere back inside the same bounds. Defaults gives
 * the starting values, and a cooperative game is fixed at one team with enemies not disabled; Step
 * and SettleRanges take the game type so those cooperative limits hold in each. The ranges table
 * repeats Step's bounds for SettleRanges, so a bound must match in both places.
 */
#include "menus/host/HostRules.h"

#include <cstdio>

namespace {

// Steps within [low, high], wrapping at either end.
int Wrapped(int value, int step, int low, int high)
{
    value += step;
    // A step past an end lands on the opposite end rather than carrying the remainder: 120 + 5
    // with high 120 gives low 0, not 5.
    if (value > high)
        return low;
    if (value < low)
        return high;
    return value;
}

std::string Format(const char* format, int value)
{
    char text[64];
    // snprintf cuts output longer than 63 characters and always terminates within the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string YesNo(const char* name, bool value)
{
    return std::string(name) + (value ? ": Yes" : ": No");
}

struct Range {
    // Pointer to the int member that SettleRanges checks and resets on a HostRules object.
    int HostRules::*field;
    const char* name;
    int low, high;
};

// The bounds match those Step wraps within. squadMembers is also listed, though Step never changes
// it. The cooperative rules for teams and enemies are checked separately in SettleRanges.
constexpr Range ranges[] = {
    {&HostRules::timeLimit, "time limit", 0, 120},
    {&HostRules::scoreLimit, "score limit", 0, 300},
    {&HostRules::respawnTime, "respawn time", 2, 120},
    {&HostRules::playerLives, "player lives", -1, 99},
    {&HostRules::teamCount, "number of teams", 0, 8},
    {&HostRules::squadMembers, "squad members", 0, 1},
    {&HostRules::itemDeletionTime, "item deletion time", 0, 600},
    {&HostRules::enemyLives, "enemy lives", -1, 99},
    {&HostRules::gameStartDelay, "game start delay", 10, 55},
    {&HostRules::gamesPerMap, "games per map", 1, 10},
};

} // namespace

HostRules HostRules::Defaults(int gameType)
{
    HostRules rules;
    // Only the cooperative game differs from the member initializers; Deathmatch and any other
    // value keep them as declared.
    if (gameType == Cooperative) {
        rules.teamCount = 1;
        rules.itemDeletionTime = 0;
        rules.gamesPerMap = 1;
        rules.enemyLives = 0;
        rules.disableEnemies = false;
    }
    return rules;
}

void HostRules::Step(Rule rule, bool up, int gameType)
{
    const int sign = up ? 1 : -1;
    switch (rule) {
    case TimeLimit:
        timeLimit = Wrapped(timeLimit, 5 * sign, 0, 120);
        break;
    case ScoreLimit:
        scoreLimit = Wrapped(scoreLimit, 5 * sign, 0, 300);
        break;
    case RespawnTime: {
        // 2 seconds is the shortest; on the way it stands in for 0 of the 5-second steps.
        const int next = Wrapped(respawnTime == 2 ? 0 : respawnTime, 5 * sign, 0, 120);
        // Example: from 2 going up, 0 + 5 gives 5; from 5 going down, 0 maps back to 2; from 2
        // going down, -5 wraps to 120; from 120 going up, 125 wraps to 0 and so to 2.
        respawnTime = next == 0 ? 2 : next;
        break;
    }
    case PlayerLives:
        // Lives count from -1 (unlimited); the stored value is one less than the lives Label
        // shows.
        playerLives = Wrapped(playerLives, sign, -1, 99);
        break;
    case EnemyLives:
        enemyLives = Wrapped(enemyLives, sign, -1, 99);
        break;
    case ItemDeletionTime:
        itemDeletionTime = Wrapped(itemDeletionTime, 10 * sign, 0, 600);
        break;
    case GameStartDelay:
        gameStartDelay = Wrapped(gameStartDelay, 5 * sign, 10, 55);
        break;
    case GamesPerMap:
        gamesPerMap = Wrapped(gamesPerMap, sign, 1, 10);
        break;
    case NumberOfTeams:
        if (gameType == Cooperative) {
            // Cooperative pins the count at 1 whatever the direction.
            teamCount = 1;
        } else {
            // One team is no team game: the step passes over it.
            teamCount = Wrapped(teamCount, sign, 0, 8);
            // Example: 0 up gives 1, which is stepped again to 2; 2 down gives 1, then 0; 0 down
            // wraps to 8.
            if (teamCount == 1)
                teamCount = Wrapped(teamCount, sign, 0, 8);
        }
        break;
    case BothLimits:
        bothLimits = !bothLimits;
        break;
    case AllowThirdPerson:
        allowThirdPerson = !allowThirdPerson;
        break;
    case BlockRespawnMining:
        blockRespawnMining = !blockRespawnMining;
        break;
    case IndiscriminateMines:
        indiscriminateMines = !indiscriminateMines;
        break;
    case FriendlyFire:
        friendlyFire = !friendlyFire;
        break;
    case ExplosionsHitAll:
        explosionsHitAll = !explosionsHitAll;
        break;
    case AutoBalanceTeams:
        autoBalanceTeams = !autoBalanceTeams;
        break;
    case DisableEnemies:
        // Cooperative forces the flag off instead of toggling it.
        disableEnemies = gameType == Cooperative ? false : !disableEnemies;
        break;
    // The count marker is no rule; stepping it changes nothing.
    case RuleCount:
        break;
    }
}

std::string HostRules::Label(Rule rule) const
{
    switch (rule) {
    case TimeLimit:
        // 0 is shown as unlimited; any other value as its number.
        return timeLimit ? Format("Time Limit: %d", timeLimit) : "Time Limit: Unlimited Time";
    case ScoreLimit:
        return scoreLimit ? Format("Score Limit: %d", scoreLimit) : "Score Limit: Unlimited Score";
    case RespawnTime:
        return Format("Respawn Time: %d", respawnTime);
    case PlayerLives:
        // Shows the stored value plus one, e.g. 0 as 1 life; -1 as unlimited.
        return playerLives < 0 ? "Player Lives: Unlimited" : Format("Player Lives: %d", playerLives + 1);
    case EnemyLives:
        return enemyLives < 0 ? "Enemy Lives: Unlimited" : Format("Enemy Lives: %d", enemyLives + 1);
    case ItemDeletionTime:
        return itemDeletionTime ? Format("Item Deletion Time: %d", itemDeletionTime) : "Item Deletion Time: Never deleted.";
    case GameStartDelay:
        return Format("Game Start Delay: %d", gameStartDelay);
    case GamesPerMap:
        return Format("Games Per Map: %d", gamesPerMap);
    case NumberOfTeams:
        return teamCount ? Format("Number of Teams: %d", teamCount) : "Number of Teams: FFA";
    case BothLimits:
        // Shows only AND or OR, with no rule name.
        return bothLimits ? "AND" : "OR";
    case AllowThirdPerson:
        return YesNo("Allow 3rd Person", allowThirdPerson);
    case BlockRespawnMining:
        return YesNo("Block Respawn Mining", blockRespawnMining);
    case IndiscriminateMines:
        return YesNo("Indiscriminate Mines", indiscriminateMines);
    case FriendlyFire:
        return YesNo("Friendly Fire", friendlyFire);
    case ExplosionsHitAll:
        return YesNo("Explosions Hit All", explosionsHitAll);
    case AutoBalanceTeams:
        return YesNo("Auto Balance Teams", autoBalanceTeams);
    case DisableEnemies:
        return YesNo("Disable Enemies", disableEnemies);
    case RuleCount:
        break;
    }
    // Reached only for RuleCount or a value outside the enum.
    return std::string();
}

std::string HostRules::SettleRanges(int gameType)
{
    // Replacements come from this game type's defaults, so a cooperative team count falls back to
    // 1 and a deathmatch one to 0.
    const HostRules defaults = Defaults(gameType);
    std::string replaced;
    // Joins the names with ", ", e.g. "time limit, respawn time".
    auto note = [&](const char* name) { replaced += (replaced.empty() ? "" : ", ") + std::string(name); };
    for (const Range& range : ranges) {
        int& value = this->*range.field;
        if (value < range.low || value > range.high) {
            value = defaults.*range.field;
            note(range.name);
        }
    }
    // The values between the steps the screen offers.
    if (respawnTime != 2 && respawnTime % 5 != 0) {
        respawnTime = defaults.respawnTime;
        note("respawn time");
    }
    // Cooperative needs exactly one team; any other type must not have one, since Step passes over
    // it.
    if (gameType == Cooperative ? teamCount != 1 : teamCount == 1) {
        teamCount = defaults.teamCount;
        note("number of teams");
    }
    if (gameType == Cooperative && disableEnemies) {
        disableEnemies = false;
        note("disable enemies");
    }
    return replaced;
}

const char* GameTypeName(int gameType)
{
    static const char* const names[] = {"Deathmatch", "Cooperative"};
    // Negative values and values from GameTypeCount up give Undefined instead of indexing past the
    // array.
    return gameType >= 0 && gameType < HostRules::GameTypeCount ? names[gameType] : "Undefined";
}

const char* GameTypeShortName(int gameType)
{
    // Every type but Cooperative gets DM, undefined ones included.
    return gameType == HostRules::Cooperative ? "Coop" : "DM";
}
