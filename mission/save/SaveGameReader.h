#pragma once

#include <cstddef>
#include <cstdint>

class MissionControls;
class MissionMatch;
class MissionHud;
class MissionLevel;
class MissionRoster;
class MissionSession;
class MissionSquads;
class SaveGameHost;
class Squad;
struct SaveGameFields;
struct SquadSetup;
struct SaveStream;

// Reads the saved-game layout back into the mission: the header and the session tables, the
// mission definition and, for state kind 2, the running level's objects. Every value is checked
// where it is read; a bad one raises q3DError naming it. The header is read whole before any of it
// is applied; a failure in a later block leaves the level part-way changed, so the caller restores
// it from a save taken just before (MissionState::LoadSavedGame).
class SaveGameReader {
public:
    // Read into the mission's level, its squads and scores, the HUD's switches, the player's
    // pending item, the session's mission and the values kept for saves; the host loads the level
    // again where the save needs it. nowMs: the session clock the map change runs on.
    SaveGameReader(SaveGameHost& host, MissionLevel& level, MissionRoster& roster, MissionSquads& squads,
                   MissionHud& hud, MissionControls& controls, MissionSession& session, SaveGameFields& saveFields,
                   MissionMatch& match,
                   std::uint32_t nowMs);

    // Refuses, before anything is read into the game, a file whose version byte is not the
    // writer's or whose state kind is unknown.
    static void CheckHeader(const std::uint8_t* bytes, std::size_t length);

    // Reads the layout; with applySession the team bytes are taken, else dropped. Returns the
    // saved state kind.
    std::int32_t Read(SaveStream& stream, bool applySession);

private:
    struct Header;
    struct LevelState;
    void ReadHeader(SaveStream& stream, Header& header);
    void ApplyHeader(const Header& header, bool applySession);
    void ReadLevelState(SaveStream& stream, LevelState& state);
    void ApplyMission(const LevelState& state);
    void ApplyLevelState(const LevelState& state);
    void ClearLevelObjects();
    void ReadSquads(SaveStream& stream);
    bool CanTakeInPlace(const Squad& squad, const SquadSetup& setup) const;
    void ReformInPlace(Squad& squad);
    void RemoveSquadsFrom(std::size_t first);
    void ReadWorldObjects(SaveStream& stream);
    void ReadVehicles(SaveStream& stream);
    void ReadMapObjects(SaveStream& stream);
    void ReadRunningThings(SaveStream& stream);

    SaveGameHost& host;
    MissionLevel& level;
    MissionRoster& roster;
    MissionSquads& squads;
    MissionHud& hud;
    MissionControls& controls;
    MissionSession& session;
    SaveGameFields& saveFields;
    MissionMatch& match; // the map change and the mission counter
    std::uint32_t nowMs;
};

// Whether a path read from a file may be used: relative, without a ".." part (empty is allowed).
bool IsSafeRelativePath(const char* path);

// Whether two map paths name one map as the file layer finds it: the same parts without regard to
// case or slash, "." parts dropped, or the same plain file.
bool SameMapPath(const char* a, const char* b);

// Whether a map path names a mission file (".mis") rather than a bare map: it ends in "s".
bool NamesMissionFile(const char* path);
