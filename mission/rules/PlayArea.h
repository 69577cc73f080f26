#pragma once

class MissionLevel;
class MissionRoster;
class MissionSession;
struct MissionLinks;

// The play rectangle of a campaign's battle map or landing zone, over whose edges the squad
// leaves: read with the level, and the warning of a controlled character who nears an edge.
// Made on demand over the mission's parts.
class PlayArea {
public:
    PlayArea(MissionLevel& level, const MissionRoster& roster, const MissionSession& session, const MissionLinks& links)
        : level(level), roster(roster), session(session), links(links)
    {
    }

    // A campaign's battle map (the running campaign's kind 1), and every landing zone, reads its
    // rectangle from the file beside its mission; without that file the rectangle keeps its
    // defaults, with a log line.
    void LoadRectangle(int runningCampaignKind);
    // The warning of a controlled character of a campaign mission without exit zones who nears an
    // edge of the play rectangle, over which the squad leaves; null when there is none.
    const char* EdgeWarning() const;

private:
    MissionLevel& level;
    const MissionRoster& roster;
    const MissionSession& session;
    const MissionLinks& links;
};
