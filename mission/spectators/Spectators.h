#pragma once

#include <cstdint>

class GameMode;
class MissionMatch;
class MissionNetwork;
class MissionRoster;
class MissionSquads;

// A player of a network game who has no squad watches with a free camera: he turns spectator by
// choice once his whole squad is dead, when the host forces him, or when he comes back with a
// new model; he asks to join again with the fire button. The rules here decide each step from
// the mission's state; MissionState's faces of the same names carry them out.
namespace spectators {

// Each start of a match (a client's load of the level, every start and restart from the automatic
// save) finds the player watching from the map's start: his squad, if any, goes, and he joins
// with the fire button. `joinAtOnce` (the test harness's) has him ask for a squad at once instead.
void WatchAtMatchStart(MissionSquads& squads, MissionRoster& roster, bool joinAtOnce);

// What a dead player's Escape does.
enum class EnterVerdict {
    NotNow,  // no network game, spectating already, or no character under control
    Refused, // a member of the squad still lives
    Enter,
};
EnterVerdict EnterRule(bool connected, bool spectating, bool hasControlled, bool squadAlive);

// What a spectator's fire button does.
struct LeaveState {
    bool connected = false;
    bool spectating = false;
    bool hasPlayer = false;    // a character under control
    bool waitOver = false;     // the respawn delay has passed since he turned spectator
    bool gameRuns = false;     // MissionState::CanSave: no intermission, the mission's screen current
    bool livesCounted = false; // the host's settings give each player limited lives
    bool forced = false;       // the host made him spectate
    float gameClock = 0.0f;    // seconds
};
enum class LeaveVerdict {
    NotNow,  // the click goes on as an ordinary click
    Refused, // lives are counted and the game is too far on, or he was forced
    Join,
};
// With lives counted a spectator may join only in the game's first minute, and a forced one never.
constexpr float JoinLimitSeconds = 60.0f;
LeaveVerdict LeaveRule(const LeaveState& state);

// What the dead player's fire button does about a model chosen since his squad was made.
enum class ReenterVerdict {
    None,         // no change of model applies: the ordinary respawn
    Reenter,      // he comes back as a new squad with the new model
    LivesCounted, // refused: the ordinary respawn goes out instead
};
ReenterVerdict ReenterRule(bool connected, bool deadLocalPlayer, bool modelChanged, bool livesCounted);

// Whether the model the local squad was made with differs from the one the options now name;
// false when the squad recorded none.
bool HasPlayerSetupChanged(const char* squadModel, const char* optionsModel);

// The team a spectator's team key asks for, in the cyclic order 0 (no team), 1 .. teamCount after
// his own team: without balancing the next one; with it the next that has as many squads as the
// team with the fewest (or is team 0) and that the game mode accepts. -1 when none qualifies.
struct TeamChoice {
    int localTeam = 0;
    int teamCount = 0;
    bool balanced = false;
    int fewestTeam = 0;
    int (*squadsOf)(const void* context, int team) = nullptr;
    bool (*accepts)(const void* context, int team) = nullptr;
    const void* context = nullptr;
};
int NextTeam(const TeamChoice& choice);

// The spectator's team key ("T") in a team game: the request for the next team goes to the host;
// the team it grants is the one his next squad joins.
void RequestNextTeam(const MissionRoster& roster, const MissionMatch& match, MissionNetwork* network);

// The line a spectator sees each frame; null for none.
const char* SpectatorText(bool locked, bool joinPending, bool statisticsShown);

// The host's order to spectate (169) on this machine: the local player's own slot removes the
// local squad for the rest of the game; another slot's squads leave the game. The game mode (null
// for none) keeps the clock his wait to join is counted on.
void ApplyForcedSpectator(MissionRoster& roster, MissionSquads& squads, const GameMode* mode, int slot, bool local);

// A slot the host made spectate gets no squad for the rest of the game on this map.
bool IsForcedSpectator(const MissionRoster& roster, int slot);

} // namespace spectators
