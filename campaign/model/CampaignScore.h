#pragma once

#include <cstdint>

// The campaign's score: 13 counters with their weights, and the score bonuses.
namespace CampaignScore {

constexpr int CounterCount = 13;
enum Counter {
    CampaignCompleted = 0, MissionsCompleted, BattleMapsCompleted, LZMapsCompleted, EnemiesKilled, MenLost,
    AISquadmatesLost, TimesSquadDestroyed, HealthLost, FlareCallMade, MissionsFailed, BattleMapsFailed,
    LZMapsFailed,
};
const char* GetCounterLabel(int counter);
int GetCounterWeight(int counter);

constexpr int BonusCount = 7;
enum Bonus {
    GoodWaypointPlacement = 0, InfiltratorMedal, CommanderMedal, OldSoldierMedal, BornLeaderMedal, AssassinKills,
    TacticianKills,
};
const char* GetBonusLabel(int bonus);
// Points of one bonus, or of one kill for the kill bonuses.
int GetBonusPoints(int bonus);

// The difficulty option's factor applied in whole numbers: x 1 (0, Easy), x 6/5 (1, Medium),
// x 3/2 (Hard), raised to the next whole number. Integer arithmetic, so 1000 at Medium is 1200.
std::int64_t ApplyDifficultyMultiplier(std::int64_t score, int difficulty);
const char* GetDifficultyName(int difficulty);

} // namespace CampaignScore
