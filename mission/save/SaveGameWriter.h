#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CampaignLink;
class Character;
class DoorProp;
class MissionHud;
class MissionLevel;
class MissionMatch;
class MissionRoster;
class MissionSession;
class MapObject;
class World;
struct SaveGameFields;
struct SaveStream;

// Writes the saved-game layout of the mission as it stands: the header, the session tables, the
// mission definition and, for state kind 2, the running level with every object's own block.
// It changes nothing of the game.
class SaveGameWriter {
public:
    // The world's objects that move on their own (a "move" prop), in the world's order: the
    // saved game keeps where each stands and whether it still shows; none without a world.
    static std::vector<MapObject*> MovingObjects(const World* world);
    // The library entry of the map object the door turns: the saved game names it with the
    // door's record, and the map's door read back must be of the same entry. 0 without an object.
    static std::uint16_t DoorLibraryIndex(const DoorProp& door);

    // Written from the mission's level, its squads and scores, the HUD's switches, the session's
    // mission and the values kept for saves; the campaign's blocks when one is installed (null:
    // none). now: seconds since 1970 for the header; nowMs: the session clock the map change
    // runs on.
    SaveGameWriter(MissionLevel& level, MissionRoster& roster, MissionHud& hud, MissionSession& session,
                   SaveGameFields& saveFields, const MissionMatch& match, CampaignLink* campaign, std::int64_t now, std::uint32_t nowMs);

    void Write(SaveStream& stream, std::int32_t stateKind);

    // Where each part of the layout starts, for a reader of the file that wants to know; each
    // squad member's and character's own block is a part of its own, named by its object.
    struct Section {
        std::string name;
        std::uint32_t offset;
    };
    std::vector<Section>* sections = nullptr;

private:
    void Mark(std::string name, const SaveStream& stream);
    void MarkObject(const char* list, std::size_t index, const Character& character, const SaveStream& stream);
    void WriteHeader(SaveStream& stream, std::int32_t stateKind);
    void WriteLevelState(SaveStream& stream);
    void WriteSquads(SaveStream& stream);
    void WriteWorldObjects(SaveStream& stream);
    void WriteVehicles(SaveStream& stream);
    void WriteMapObjects(SaveStream& stream);
    void WriteRunningThings(SaveStream& stream);

    MissionLevel& level;
    MissionRoster& roster;
    MissionHud& hud;
    MissionSession& session;
    SaveGameFields& saveFields;
    const MissionMatch& match; // the map change and the mission counter
    CampaignLink* campaign;
    std::int64_t now;
    std::uint32_t nowMs;
};
