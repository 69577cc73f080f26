#pragma once

#include <string>
#include <vector>

class MissionOutcome;

// What the debriefing shows of a finished mission, taken when it opens (the level is gone by
// then): the mission time from the game clock and each squad member's counters.
struct DebriefStatistics {
    struct Member {
        std::string name;
        int kills = 0;
        int headShots = 0;
        int silentKills = 0;
        int hits = 0;
        int shots = 0;

        // Hits per shot in whole percent, 0 without shots.
        int HitPercentage() const;
    };

    float missionSeconds = 0.0f;
    std::vector<Member> members;

    static DebriefStatistics Take(const MissionOutcome& mission);
    // "Time: %d minutes %d seconds", both truncated.
    std::string TimeText() const;
    // Where a member's block starts: two a row, left at x 140, right at 400, rows from y 337,
    // 85 apart.
    static void BlockPosition(int member, int* x, int* y);
};
