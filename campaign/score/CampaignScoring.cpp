/*
 * Keeps a campaign's score tallies and turns them into points, bonuses and medals. Restart zeroes
 * the tallies at the start of a campaign, and play then feeds them through AddStat, the kill
 * counters, the route counters and the bonus flags. ComputeScore weighs the counters and
 * SumScoreBonuses adds the bonus points. AwardCampaignMedals applies the difficulty multiplier to
 * their sum, adds the result to the game total and hands out the roster's medals. The save and
 * load pairs write the tallies in a fixed order, and loading reads each value through a
 * range-checked stream read.
 */
#include "campaign/score/CampaignScoring.h"

#include <algorithm>
#include <cmath>

#include "campaign/files/SavedFlag.h"
#include "campaign/roster/CampaignRoster.h"
#include "campaign/route/CampaignPlan.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"

namespace {

// The range is symmetric because AddStat can add negative values, so a saved counter may be below
// zero.
std::int32_t ReadCounter(SaveStream& stream, const char* what)
{
    return stream.ReadInRange(-100000000, 100000000, what);
}

} // namespace

void CampaignScoring::Restart(int flareCalls)
{
    std::fill(std::begin(counters), std::end(counters), 0);
    std::fill(std::begin(routeCounters), std::end(routeCounters), 0);
    std::fill(std::begin(meleeKills), std::end(meleeKills), 0);
    std::fill(std::begin(explosiveKills), std::end(explosiveKills), 0);
    // The bonus flags start set and are only ever cleared during a campaign, so a flag still set
    // at the end means its condition held the whole way.
    std::fill(std::begin(bonusFlags), std::end(bonusFlags), true);
    // The airstrikes go back to the current allowance, which SetAirstrikeAllowance may have
    // changed; the flare calls come from the caller for each campaign.
    airstrikesRemaining = airstrikeAllowance;
    flareCallsRemaining = flareCalls;
}

void CampaignScoring::AddStat(int counter, float value)
{
    // An unknown counter, NaN or an infinite value is dropped without effect.
    if (counter < 0 || counter >= CampaignScore::CounterCount || !std::isfinite(value))
        return;
    // The clamp caps one call at a million either way, and the conversion truncates toward zero:
    // AddStat(c, 2.9f) adds 2 and AddStat(c, -0.5f) adds nothing.
    counters[counter] += std::int32_t(std::clamp(value, -1.0e6f, 1.0e6f));
}

int CampaignScoring::GetCounter(int counter) const
{
    return counter >= 0 && counter < CampaignScore::CounterCount ? counters[counter] : 0;
}

void CampaignScoring::CountMeleeKill(int n)
{
    if (n >= 0 && n < SquadSize)
        ++meleeKills[n];
}

void CampaignScoring::CountExplosiveKill(int n)
{
    if (n >= 0 && n < SquadSize)
        ++explosiveKills[n];
}

// The commander's NoSquadKilled flag is left alone here; only ClearSquadKilledFlag clears it.
void CampaignScoring::ClearBonusFlags()
{
    bonusFlags[PlayerNotDamaged] = false;
    bonusFlags[NoSquadDamaged] = false;
}

void CampaignScoring::ClearSquadBonusFlag()
{
    bonusFlags[NoSquadDamaged] = false;
}

void CampaignScoring::UseAirstrike()
{
    if (airstrikesRemaining > 0)
        --airstrikesRemaining;
}

void CampaignScoring::SetAirstrikeAllowance(int n)
{
    airstrikeAllowance = std::max(0, n);
}

void CampaignScoring::UseFlareCall()
{
    if (flareCallsRemaining > 0)
        --flareCallsRemaining;
    // The call is counted even when no flare calls were left to spend.
    AddStat(CampaignScore::FlareCallMade, 1.0f);
}

std::int64_t CampaignScoring::ComputeScore() const
{
    std::int64_t sum = 0;
    for (int i = 0; i < CampaignScore::CounterCount; ++i)
        sum += std::int64_t(counters[i]) * CampaignScore::GetCounterWeight(i);
    return sum;
}

std::int64_t CampaignScoring::GetCounterScore(int index, int* countOut) const
{
    // The index one past the last counter is the total row: the count is the sum of the raw
    // counters and the points are the whole weighted score.
    if (index == CampaignScore::CounterCount) {
        int count = 0;
        for (int c : counters)
            count += c;
        if (countOut)
            *countOut = count;
        return ComputeScore();
    }
    // Any other index goes through GetCounter, so an unknown index reports a count of 0.
    const int count = GetCounter(index);
    if (countOut)
        *countOut = count;
    return std::int64_t(count) * CampaignScore::GetCounterWeight(index);
}

int CampaignScoring::CountNonZeroCounters() const
{
    int count = 0;
    for (int c : counters)
        if (c != 0)
            ++count;
    return count;
}

bool CampaignScoring::GetScoreBonus(int kind, int record, int* countOut, std::int64_t* pointsOut) const
{
    const int tookPlace = routeCounters[EventsTookPlace];
    const int avoided = routeCounters[EncountersAvoided];
    const int evaded = routeCounters[EncountersEvaded];
    int count = 0;
    switch (kind) {
    // Good placement needs more encounters avoided than events that took place plus encounters
    // evaded: 2 took place, 1 evaded and 4 avoided gives 3 < 4, count 1.
    case CampaignScore::GoodWaypointPlacement: count = tookPlace + evaded < avoided ? 1 : 0; break;
    case CampaignScore::InfiltratorMedal: count = tookPlace < evaded ? 1 : 0; break;
    case CampaignScore::CommanderMedal: count = bonusFlags[NoSquadKilled] ? 1 : 0; break;
    case CampaignScore::OldSoldierMedal: count = bonusFlags[PlayerNotDamaged] ? 1 : 0; break;
    case CampaignScore::BornLeaderMedal: count = bonusFlags[NoSquadDamaged] ? 1 : 0; break;
    case CampaignScore::AssassinKills:
    case CampaignScore::TacticianKills: {
        // A squad place selects that member's kills; any other record, such as the -1 used by the
        // sums below, totals the whole squad.
        const std::int32_t* kills = kind == CampaignScore::AssassinKills ? meleeKills : explosiveKills;
        if (record >= 0 && record < SquadSize)
            count = kills[record];
        else
            for (int i = 0; i < SquadSize; ++i)
                count += kills[i];
        break;
    }
    // An unknown kind returns false and leaves both outputs untouched.
    default: return false;
    }
    if (countOut)
        *countOut = count;
    if (pointsOut)
        *pointsOut = std::int64_t(count) * CampaignScore::GetBonusPoints(kind);
    // The outputs are written even for a zero count, but only a positive count reports the bonus
    // as earned.
    return count > 0;
}

std::int64_t CampaignScoring::SumScoreBonuses() const
{
    std::int64_t sum = 0;
    for (int kind = 0; kind < CampaignScore::BonusCount; ++kind) {
        std::int64_t points = 0;
        // Record -1 makes the kill bonuses count the whole squad.
        if (GetScoreBonus(kind, -1, nullptr, &points))
            sum += points;
    }
    return sum;
}

int CampaignScoring::CountScoreBonuses() const
{
    int count = 0;
    for (int kind = 0; kind < CampaignScore::BonusCount; ++kind)
        if (GetScoreBonus(kind, -1, nullptr, nullptr))
            ++count;
    return count;
}

std::int64_t CampaignScoring::ApplyDifficultyMultiplier(std::int64_t score) const
{
    return CampaignScore::ApplyDifficultyMultiplier(score, difficulty);
}

bool CampaignScoring::IsMedalEarned(int medal, int record, const CampaignRoster& roster, const CampaignPlan& plan) const
{
    // The medal thresholds compare the score plus bonuses before the difficulty multiplier.
    const std::int64_t total = ComputeScore() + SumScoreBonuses();
    const SoldierRecord& soldier = roster.GetSoldier(record);
    // The fallen and the missing are honoured by the roster's mark, not by medals: a place left
    // to a dead man would otherwise collect the medals of every campaign the squad fights after.
    if (!soldier.IsInRoster())
        return false;
    // A roster place beyond the squad gets -1, so the kill medals are false for it while the
    // shared medals still apply.
    const int member = record >= 0 && record < SquadSize ? record : -1;
    switch (medal) {
    // Each score medal is tested on its own here, so a total above the gold score answers true for
    // all three; AwardCampaignMedals gives only the highest.
    case SoldierRecord::Bronze: return total >= plan.GetMedalScore(0);
    case SoldierRecord::Silver: return total >= plan.GetMedalScore(1);
    case SoldierRecord::Gold: return total >= plan.GetMedalScore(2);
    case SoldierRecord::WoundMedal:
        return soldier.status == SoldierRecord::Injured || soldier.status == SoldierRecord::Disabled;
    case SoldierRecord::Infiltrator: return routeCounters[EventsTookPlace] < routeCounters[EncountersEvaded];
    case SoldierRecord::BladeSpecialist: return member >= 0 && meleeKills[member] > 0;
    case SoldierRecord::Tactician: return member >= 0 && explosiveKills[member] > 0;
    case SoldierRecord::Commander: return bonusFlags[NoSquadKilled];
    case SoldierRecord::OldSoldier: return bonusFlags[PlayerNotDamaged];
    case SoldierRecord::BornLeader: return bonusFlags[NoSquadDamaged];
    // The Medal of Mud looks at the weighted counters alone, without the bonuses.
    case SoldierRecord::MedalOfMud: return ComputeScore() < 0;
    default: return false;
    }
}

std::int64_t CampaignScoring::AwardCampaignMedals(CampaignRoster& roster, const CampaignPlan& plan)
{
    const std::int64_t total = ComputeScore() + SumScoreBonuses();
    // The multiplied score goes to the game total and is returned, while the medals below use the
    // unmultiplied total.
    const std::int64_t final = ApplyDifficultyMultiplier(total);
    gameTotal += final;
    for (int i = 0; i < SquadSize; ++i) {
        SoldierRecord& record = roster.GetSoldier(i);
        if (!record.IsInRoster())
            continue;
        // A soldier gets one score medal, the highest reached: with medal scores 1000, 2000 and
        // 3000, a total of 2500 gives silver.
        if (total >= plan.GetMedalScore(2))
            ++record.medals[SoldierRecord::Gold];
        else if (total >= plan.GetMedalScore(1))
            ++record.medals[SoldierRecord::Silver];
        else if (total >= plan.GetMedalScore(0))
            ++record.medals[SoldierRecord::Bronze];
        // The remaining medals, from WoundMedal on, each rise by one per campaign earned and stop
        // counting at 3.
        for (int medal = SoldierRecord::WoundMedal; medal < SoldierRecord::MedalCount; ++medal)
            if (record.medals[medal] < 3 && IsMedalEarned(medal, i, roster, plan))
                ++record.medals[medal];
    }
    return final;
}

void CampaignScoring::SaveAirstrikes(SaveStream& stream) const
{
    stream.WriteInt32(airstrikesRemaining);
    stream.WriteInt32(airstrikeAllowance);
}

void CampaignScoring::LoadAirstrikes(SaveStream& stream)
{
    airstrikesRemaining = stream.ReadInRange(0, 1000, "airstrikes remaining");
    airstrikeAllowance = stream.ReadInRange(0, 1000, "airstrike allowance");
}

void CampaignScoring::SaveTallies(SaveStream& stream) const
{
    // The write order must match LoadTallies exactly: counters, route counters, knife kills,
    // explosive kills, bonus flags.
    for (std::int32_t counter : counters)
        stream.WriteInt32(counter);
    for (std::int32_t counter : routeCounters)
        stream.WriteInt32(counter);
    for (std::int32_t kills : meleeKills)
        stream.WriteInt32(kills);
    for (std::int32_t kills : explosiveKills)
        stream.WriteInt32(kills);
    for (bool flag : bonusFlags)
        stream.WriteBool(flag);
}

void CampaignScoring::LoadTallies(SaveStream& stream)
{
    for (std::int32_t& counter : counters)
        counter = ReadCounter(stream, "campaign counter");
    for (std::int32_t& counter : routeCounters)
        counter = ReadCounter(stream, "route counter");
    // Kills are only ever incremented, so their saved range starts at zero.
    for (std::int32_t& kills : meleeKills)
        kills = stream.ReadInRange(0, 100000, "melee kills");
    for (std::int32_t& kills : explosiveKills)
        kills = stream.ReadInRange(0, 100000, "explosive kills");
    for (bool& flag : bonusFlags)
        flag = ReadByteFlag(stream, "bonus flag");
}

void CampaignScoring::SaveFlareCalls(SaveStream& stream) const
{
    stream.WriteInt32(flareCallsRemaining);
}

void CampaignScoring::LoadFlareCalls(SaveStream& stream)
{
    flareCallsRemaining = stream.ReadInRange(0, 1000, "flare calls remaining");
}
