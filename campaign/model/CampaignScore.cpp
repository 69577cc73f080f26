/*
 * Keeps the score's label and weight tables, looked up by the Counter and Bonus enum values with
 * range checks, and scales a score by difficulty in whole numbers.
 */
#include "campaign/model/CampaignScore.h"

namespace CampaignScore {
namespace {

struct CounterInfo {
    const char* label;
    int weight;
};
// The Counter enum value is the index, so the entries must stay in the enum's order.
constexpr CounterInfo counters[CounterCount] = {
    {"Campaign Completed", 500},   {"Missions Completed", 500},  {"Battle Maps Completed", 200},
    {"LZ Maps Completed", 100},    {"Enemies Killed", 100},      {"Men Lost", -200},
    {"AI Squadmates Lost", -100},  {"Times Squad Destroyed", -500}, {"Health Lost", -1},
    {"Flare Call Made", -500},     {"Missions Failed", -200},    {"Battle Maps Failed", -200},
    {"LZ Maps Failed", -200},
};
constexpr CounterInfo bonuses[BonusCount] = {
    {"Good Waypoint Placement", 500},   {"Infiltrator Medal Awarded", 1000}, {"Commander Medal Awarded", 100},
    {"Old Soldier Medal Awarded", 50},  {"Born Leader Medal Awarded", 500},  {"Assassin (Knife Kills)", 1000},
    {"Tactician (Mine Kills)", 1500},
};

// a / b rounded up, b > 0, for either sign of a.
std::int64_t CeilDivide(std::int64_t a, std::int64_t b)
{
    // Division truncates toward zero, which already rounds a negative quotient up, so only a
    // positive a with a remainder needs the extra 1: 7/2 gives 4, while -7/2 gives -3.
    const std::int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

} // namespace

const char* GetCounterLabel(int counter)
{
    return counter >= 0 && counter < CounterCount ? counters[counter].label : "";
}

int GetCounterWeight(int counter)
{
    return counter >= 0 && counter < CounterCount ? counters[counter].weight : 0;
}

const char* GetBonusLabel(int bonus)
{
    return bonus >= 0 && bonus < BonusCount ? bonuses[bonus].label : "";
}

int GetBonusPoints(int bonus)
{
    return bonus >= 0 && bonus < BonusCount ? bonuses[bonus].weight : 0;
}

std::int64_t ApplyDifficultyMultiplier(std::int64_t score, int difficulty)
{
    if (difficulty == 0)
        return score;
    // 101 at Medium is 606/5, which is 121 with remainder 1, so 122.
    if (difficulty == 1)
        return CeilDivide(score * 6, 5);
    // Every difficulty other than 0 and 1 lands here: 101 becomes 303/2, rounded up to 152.
    return CeilDivide(score * 3, 2);
}

const char* GetDifficultyName(int difficulty)
{
    // Any value but 0 or 1 is named Hard, matching the multiplier's fallthrough.
    return difficulty == 0 ? "Easy" : (difficulty == 1 ? "Medium" : "Hard");
}

} // namespace CampaignScore
