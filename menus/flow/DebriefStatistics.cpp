/*
 * Builds the debriefing's figures from the mission state in one pass. Take copies the game clock
 * and the counters of each occupied squad slot. TimeText, HitPercentage and BlockPosition then
 * turn those values into text and positions while the screen is drawn.
 */
#include "menus/flow/DebriefStatistics.h"

#include "mission/MissionState.h"

#include <cstdio>

int DebriefStatistics::Member::HitPercentage() const
{
    // With no shots the result is 0 rather than a division by zero. The percentage is truncated: 2
    // hits of 3 shots give 66.
    if (shots <= 0)
        return 0;
    return int(double(hits) / double(shots) * 100.0);
}

DebriefStatistics DebriefStatistics::Take(const MissionState& mission)
{
    DebriefStatistics statistics;
    statistics.missionSeconds = mission.match.GameClock();
    const SquadStatistics& counts = mission.squadStatistics;
    for (int member = 0; member < SquadSetup::MemberCount; ++member) {
        // Empty slots are skipped, so an entry's index in the list can differ from its squad slot.
        if (mission.roster.localSetup.members[member] == SquadSetup::EmptyMember)
            continue;
        Member entry;
        entry.name = mission.level.nameEntries[member];
        entry.kills = counts.Get(SquadStatistics::Kills, member);
        entry.headShots = counts.Get(SquadStatistics::HeadShots, member);
        entry.silentKills = counts.Get(SquadStatistics::SilentKills, member);
        entry.hits = counts.Get(SquadStatistics::Hits, member);
        entry.shots = counts.Get(SquadStatistics::Shots, member);
        statistics.members.push_back(entry);
    }
    return statistics;
}

std::string DebriefStatistics::TimeText() const
{
    // A negative clock shows as zero. 125.7 s reads "2 minutes 5 seconds".
    const float seconds = missionSeconds > 0.0f ? missionSeconds : 0.0f;
    const int minutes = int(seconds / 60.0f);
    const int rest = int(seconds - float(minutes) * 60.0f);
    char text[64];
    std::snprintf(text, sizeof text, "Time: %d minutes %d seconds", minutes, rest);
    return text;
}

void DebriefStatistics::BlockPosition(int member, int* x, int* y)
{
    *x = member % 2 ? 400 : 140;
    *y = 337 + member / 2 * 85;
}
