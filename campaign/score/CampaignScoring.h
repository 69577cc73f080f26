#pragma once

#include <cstdint>

#include "campaign/model/CampaignScore.h"

class CampaignPlan;
class CampaignRoster;
class SaveStream;

// What a campaign counts toward its score: the 13 counters, the four route counters, the squad's
// knife and explosive kills, the three bonus flags, the airstrikes and flare calls left, and the
// game total the finished campaigns add to; with the difficulty it turns them into points and
// medals.
class CampaignScoring {
public:
    static constexpr int SquadSize = 4;
    static constexpr int RouteCounterCount = 4;
    static constexpr int DefaultAirstrikes = 3;
    // The four route counters.
    enum RouteCounter { RouteShown = 0, EventsTookPlace, EncountersAvoided, EncountersEvaded };
    enum BonusFlag { NoSquadKilled = 0, PlayerNotDamaged, NoSquadDamaged };

    // The difficulty option (0 Easy, 1 Medium, 2 Hard) that the score multiplier uses.
    void SetDifficulty(int value) { difficulty = value; }
    int GetDifficulty() const { return difficulty; }

    // Counters, route counters and kills zeroed, the bonus flags set, the airstrikes renewed and
    // the flare calls the campaign allows.
    void Restart(int flareCalls);

    void AddStat(int counter, float value);
    int GetCounter(int counter) const;
    void CountMeleeKill(int n);
    void CountExplosiveKill(int n);
    int GetRouteCounter(int i) const { return i >= 0 && i < RouteCounterCount ? routeCounters[i] : 0; }
    void AddRouteCounter(int i) { if (i >= 0 && i < RouteCounterCount) ++routeCounters[i]; }
    void ResetRouteCounter(int i) { if (i >= 0 && i < RouteCounterCount) routeCounters[i] = 0; }
    void ClearBonusFlags();
    void ClearSquadBonusFlag();
    // A squad member fell: the commander's flag goes.
    void ClearSquadKilledFlag() { bonusFlags[NoSquadKilled] = false; }
    bool GetBonusFlag(int flag) const { return flag >= 0 && flag < 3 && bonusFlags[flag]; }

    void UseAirstrike();
    int GetAirstrikesRemaining() const { return airstrikesRemaining; }
    void SetAirstrikeAllowance(int n);
    int GetAirstrikeAllowance() const { return airstrikeAllowance; }
    // The squad was wiped out: the next mission has the whole allowance again.
    void RenewAirstrikes() { airstrikesRemaining = airstrikeAllowance; }
    int GetFlareCallsRemaining() const { return flareCallsRemaining; }
    void UseFlareCall();

    std::int64_t ComputeScore() const;
    // Points of a counter (13: all, with the summed count).
    std::int64_t GetCounterScore(int index, int* countOut) const;
    int CountNonZeroCounters() const;
    bool GetScoreBonus(int kind, int record, int* countOut, std::int64_t* pointsOut) const;
    std::int64_t SumScoreBonuses() const;
    int CountScoreBonuses() const;
    std::int64_t ApplyDifficultyMultiplier(std::int64_t score) const;
    // Whether roster place record earned the medal: the score medals by the plan's medal scores.
    // A soldier killed or missing in action earns none.
    bool IsMedalEarned(int medal, int record, const CampaignRoster& roster, const CampaignPlan& plan) const;
    // The final score, added to the game total; then the medal awards of the squad's soldiers
    // still on the roster.
    std::int64_t AwardCampaignMedals(CampaignRoster& roster, const CampaignPlan& plan);
    std::int64_t GetGameTotal() const { return gameTotal; }

    // The pieces of the saved block, in its order: the airstrikes (before the clock), the tallies
    // (counters to bonus flags) and the flare calls. Loading checks every value's range.
    void SaveAirstrikes(SaveStream& stream) const;
    void LoadAirstrikes(SaveStream& stream);
    void SaveTallies(SaveStream& stream) const;
    void LoadTallies(SaveStream& stream);
    void SaveFlareCalls(SaveStream& stream) const;
    void LoadFlareCalls(SaveStream& stream);

private:
    int difficulty = 1;
    std::int32_t counters[CampaignScore::CounterCount] = {};
    std::int32_t routeCounters[RouteCounterCount] = {};
    std::int32_t meleeKills[SquadSize] = {};
    std::int32_t explosiveKills[SquadSize] = {};
    bool bonusFlags[3] = {true, true, true};
    int airstrikesRemaining = DefaultAirstrikes;
    int airstrikeAllowance = DefaultAirstrikes;
    int flareCallsRemaining = 0;
    std::int64_t gameTotal = 0;
};
