#pragma once

class SquadStatistics;
struct SquadSetup;

// What the escape menu and the debriefing read of how the mission went: the objectives' outcome,
// the mission time and the local squad's members with their counters. The mission implements it.
class MissionOutcome {
public:
    // The outcome as it stands: Running, Lost, Won or Escaped.
    virtual int UpdateObjectives() = 0;
    // The game clock of the level last played, in seconds.
    virtual float MissionSeconds() const = 0;
    virtual const SquadSetup& LocalSetup() const = 0;
    // A member's name as the level knew it.
    virtual const char* MemberName(int member) const = 0;
    virtual const SquadStatistics& Statistics() const = 0;

protected:
    MissionOutcome() = default;
    ~MissionOutcome() = default;
};
