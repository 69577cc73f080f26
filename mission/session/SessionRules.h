#pragma once

class MissionControls;
class MissionMatch;
class MissionSquads;
class MissionVotes;
class SquadsHost;

// The network game's rules of a frame after the session's own step (the mode's timers, the
// countdown, the end of the map), run before the level moves, also while the game stands paused
// and while no level is present: the respawns that are due and the votes. Made on demand over the
// mission's parts; the host answers for the running mode and whether the game runs.
class SessionRules {
public:
    SessionRules(const SquadsHost& host, const MissionMatch& match, MissionSquads& squads, MissionVotes& voting,
                 MissionControls& controls)
        : host(host), match(match), squads(squads), voting(voting), controls(controls)
    {
    }

    void Update();

private:
    const SquadsHost& host;
    const MissionMatch& match;
    MissionSquads& squads;
    MissionVotes& voting;
    MissionControls& controls;
};
