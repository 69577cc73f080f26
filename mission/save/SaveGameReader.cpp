#include "mission/save/SaveGameReader.h"
#include "mission/session/MissionMatch.h"

#include "app/framework/NetworkRole.h"
#include "characters/ai/AI.h"
#include "characters/ai/Formation.h"
#include "characters/body/AnimationController.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/EngineLog.h"
#include "engine/core/FolderPath.h"
#include "engine/core/q3DError.h"
#include "engine/serial/SaveStream.h"
#include "items/Item.h"
#include "items/events/ScheduledEvent.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/SavedProjectiles.h"
#include "items/vehicles/TankVehicleItem.h"
#include "items/vehicles/VehicleItem.h"
#include "mission/drawing/MissionHud.h"
#include "mission/input/MissionControls.h"
#include "mission/loading/MissionLevel.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/MissionSquads.h"
#include "mission/rules/Squad.h"
#include "mission/save/SaveGameFields.h"
#include "mission/save/SaveGameHost.h"
#include "mission/session/MissionResult.h"
#include "mission/session/MissionSession.h"
#include "mission/save/CampaignBlocks.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/services/MissionVehicles.h"
#include "mission/save/SaveGameWriter.h"
#include "world/World.h"
#include "world/environment/DecalManager.h"
#include "world/environment/Weather.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "platform/os/Path.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

using namespace SaveGameLayout;

namespace {

// A byte that must be 0 or 1.
bool ReadFlag(SaveStream& stream, const char* what)
{
    const std::uint32_t at = stream.position;
    const std::uint8_t value = stream.ReadUInt8();
    if (value > 1)
        throw q3DError("Saved game: the %s at offset %u is %u, not 0 or 1", what, at, unsigned(value));
    return value != 0;
}

void RequireSafePath(const char* path, const char* what)
{
    if (!IsSafeRelativePath(path))
        throw q3DError("Saved game: the %s \"%s\" is not a relative path inside the game's folder", what, path);
}

// A vehicle file's path as the map names it: a joined client reads its vehicles from the host's
// copies under "MultiTXT/", the host from its own, and a save from either names the same file.
std::string_view VehicleFileName(std::string_view path)
{
    constexpr std::string_view Received = "MultiTXT/";
    if (path.size() > Received.size() && platform::os::SamePathName(path.substr(0, Received.size()), Received))
        path.remove_prefix(Received.size());
    return path;
}

// The set-up's fixed texts each keep their terminator.
void TerminateSetup(SquadSetup& setup)
{
    for (auto& member : setup.itemNames)
        for (auto& name : member)
            name[SquadSetup::ItemNameSize - 1] = '\0';
    setup.text[SquadSetup::TextSize - 1] = '\0';
}

SquadSetup ReadSetup(SaveStream& stream)
{
    SquadSetup setup;
    stream.ReadBytes(&setup, SquadSetupBytes);
    TerminateSetup(setup);
    return setup;
}

// The parts of a data path as the file layer finds it: either slash, any letter case, no empty
// or "." part.
std::vector<std::string> FoldedPathParts(const char* path)
{
    std::vector<std::string> parts(1);
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            parts.emplace_back();
        else
            parts.back() += char(std::tolower(static_cast<unsigned char>(*c)));
    }
    std::erase_if(parts, [](const std::string& part) { return part.empty() || part == "."; });
    return parts;
}

// How far from the world's centre a place of the level may lie on any axis: twice the world's
// size beyond its edges, room for aircraft that fly in from outside the map; never less than a
// small world's.
float WorldReach(const World& world)
{
    const float size = std::max(float(std::max(world.width, world.height)) * world.cellSize, 1000.0f);
    return 2.5f * size;
}

} // namespace

bool SameMapPath(const char* a, const char* b)
{
    if (FoldedPathParts(a) == FoldedPathParts(b))
        return true;
    // Two spellings of one plain file (a folder linked under another name) are one map too.
    const std::optional<std::string> fileA = platform::os::ResolvePath(a);
    const std::optional<std::string> fileB = platform::os::ResolvePath(b);
    std::error_code error;
    return fileA && fileB && std::filesystem::equivalent(*fileA, *fileB, error);
}

bool NamesMissionFile(const char* path)
{
    const std::size_t length = path ? std::strlen(path) : 0;
    return length > 0 && (path[length - 1] == 's' || path[length - 1] == 'S');
}

bool IsSafeRelativePath(const char* path)
{
    return path[0] != '/' && path[0] != '\\' && StaysInsideFolder(path);
}

struct SaveGameReader::Header {
    SaveGameFields::TimeRecord saveTime;
    std::int32_t stateKind = 0;
    std::uint16_t nextID = 0;
    std::uint8_t teams[TeamBytes] = {};
    std::uint8_t scores[MissionRoster::ScoreTableSize] = {};
    std::int32_t mapChangeLeft = 0;
    bool missionPresent = false;
    std::optional<MissionDefinition> definition;
    char mapPath[PathBytes] = {};
};

struct SaveGameReader::LevelState {
    std::int32_t missionKind = 0;
    std::int32_t missionCounter = 0;
    char missionFile[PathBytes] = {};
    std::int32_t levelSeed = 0; // the mission word
    SquadSetup setup;
    bool weather = false;
    std::uint8_t timeOfDay = 0;
    std::uint8_t switches[SaveGameFields::DisplaySwitchBytes] = {};
    std::int32_t currentObjective = -1;
    Vector3 markerPosition;
    bool markerShown = false;
};

SaveGameReader::SaveGameReader(SaveGameHost& host, MissionLevel& level, MissionRoster& roster, MissionSquads& squads,
                               MissionHud& hud, MissionControls& controls, MissionSession& session,
                               SaveGameFields& saveFields, MissionMatch& match, std::uint32_t nowMs)
    : host(host), level(level), roster(roster), squads(squads), hud(hud), controls(controls), session(session),
      saveFields(saveFields), match(match), nowMs(nowMs)
{
}

void SaveGameReader::CheckHeader(const std::uint8_t* bytes, std::size_t length)
{
    if (length < 1 || bytes[0] != FormatVersion)
        throw q3DError("%s", VersionError);
    constexpr std::size_t kindAt = 1 + 4 + TimeRecordBytes;
    if (length < kindAt + 4)
        throw q3DError("Saved game: the file ends in its header (%zu bytes)", length);
    const std::int32_t kind = std::int32_t(std::uint32_t(bytes[kindAt]) | std::uint32_t(bytes[kindAt + 1]) << 8 |
                                           std::uint32_t(bytes[kindAt + 2]) << 16 | std::uint32_t(bytes[kindAt + 3]) << 24);
    if (kind < MenusKind || kind > MissionKind)
        throw q3DError("Unknown state to load: %d", kind);
}

namespace {

// Characters rebuild their inventories by type name through the mission's item factory while a
// save is read.
class ItemFactoryScope {
public:
    explicit ItemFactoryScope(SaveGameHost& host)
    {
        SetCarriedItemFactory([&host](const char* name) -> CarriedItem* { return host.CreateItem(name); });
    }
    ~ItemFactoryScope() { SetCarriedItemFactory({}); }
    ItemFactoryScope(const ItemFactoryScope&) = delete;
    ItemFactoryScope& operator=(const ItemFactoryScope&) = delete;
};

// The loading display goes, with the bar's scale, whichever way the read ends.
class LoadingDisplayScope {
public:
    explicit LoadingDisplayScope(SaveGameHost& host) : host(host) {}
    ~LoadingDisplayScope() { host.ReleaseLoadingDisplay(); }
    LoadingDisplayScope(const LoadingDisplayScope&) = delete;
    LoadingDisplayScope& operator=(const LoadingDisplayScope&) = delete;

private:
    SaveGameHost& host;
};

} // namespace

std::int32_t SaveGameReader::Read(SaveStream& stream, bool applySession)
{
    const ItemFactoryScope factory(host);
    // Objects made during the load take identifiers from the counter as this run left it, which
    // the save may give to objects read after them.
    const GameObject::SavedIDScope savedIDs;
    Header header;
    ReadHeader(stream, header);
    if (header.stateKind != MissionKind) {
        ApplyHeader(header, applySession);
        return header.stateKind;
    }
    LevelState state;
    ReadLevelState(stream, state);
    const std::int32_t objectives = header.definition ? header.definition->objectiveCount
                                                      : level.definition.objectiveCount;
    if (state.currentObjective != INT_MAX && (state.currentObjective < -1 || state.currentObjective >= objectives))
        throw q3DError("Saved game: the current objective %d names none of the %d objectives", state.currentObjective,
                       objectives);

    // A different map (or none loaded) is loaded anew before its objects take their state; so is
    // a level one of whose objects was destroyed, which only a fresh load brings back.
    // A level that did not finish loading (a reload that failed part-way) is loaded anew too, and
    // so is a network game's level whose random choices came from another seed: its characters
    // are not the saved ones.
    const bool otherSeed = session.IsNetworkGame() && state.levelSeed != session.missionWord;
    const LoadingDisplayScope display(host);
    bool reload = !host.IsLevelLoaded() || !host.IsLevelRunning() ||
                  !SameMapPath(header.mapPath, level.mapPath) || otherSeed;
    for (const DestroyableProp* prop : DestroyablePropList())
        reload = reload || (prop->IsDestroyable() && prop->destroyed);
    ApplyHeader(header, applySession);
    // The mission's kind, counter and squad come before a fresh load, which plays by them.
    ApplyMission(state);
    if (reload) {
        if (otherSeed && SameMapPath(header.mapPath, level.mapPath))
            LogToEngine("Saved game: its level was made with seed %u, the running one with %u: loading it anew",
                        unsigned(state.levelSeed), unsigned(session.missionWord));
        // The level's random choices come out as they did when the game was saved.
        session.missionWord = state.levelSeed;
        // A level's load starts its objectives afresh; the saved game's stand as they were saved.
        std::vector<std::uint8_t> completed;
        if (header.definition)
            for (const MissionObjective& objective : level.definition.objectives)
                completed.push_back(objective.completed);
        // The map's load fills the first 70 of the bar, the saved game's steps the rest.
        host.ScaleLoadingBar(0.7f, 0.0f);
        host.LoadLevel();
        if (!host.IsLevelLoaded())
            throw q3DError("Saved game: the level %s could not be loaded", header.mapPath);
        host.ScaleLoadingBar(0.3f, 70.0f);
        std::vector<MissionObjective>& objectives = level.definition.objectives;
        for (std::size_t i = 0; i < objectives.size() && i < completed.size(); ++i)
            objectives[i].completed = completed[i];
        std::memcpy(level.mapPath, header.mapPath, sizeof header.mapPath);
    } else {
        // The level stays, but the load stopped its sounds: its loops play again.
        host.StartAmbientSounds();
    }
    // Every place of the level's objects lies within reach of its world.
    stream.reach = WorldReach(*level.world);
    const Vector3& marker = state.markerPosition;
    if (!(std::fabs(marker.x) <= stream.reach && std::fabs(marker.y) <= stream.reach &&
          std::fabs(marker.z) <= stream.reach))
        throw q3DError("Saved game: the ground marker (%g, %g, %g) lies beyond the world's reach of %g",
                       double(marker.x), double(marker.y), double(marker.z), double(stream.reach));
    ApplyLevelState(state);
    // A network game's restart from its automatic save goes on behind the running game's frames.
    if (session.showLoadingScreen)
        host.ShowLoadingDisplay();
    host.ShowLoadingStep(0, "Delete Player Data");
    ClearLevelObjects();
    host.ShowLoadingStep(10, "Loading Player Data");
    ReadSquads(stream);
    ReadWorldObjects(stream);
    host.ShowLoadingStep(60, "Loading Vehicle Data");
    ReadVehicles(stream);
    ReadMapObjects(stream);
    ReadRunningThings(stream);
    // Objects made while reading took identifiers from the counter; the saved counter comes last.
    GameObject::SetNextObjectID(header.nextID);
    host.SetMissionResult(MissionResult::Running);
    level.cameraDistance = 1.5f;
    host.ShowLoadingStep(100, "Loading Complete");
    return header.stateKind;
}

void SaveGameReader::ReadHeader(SaveStream& stream, Header& header)
{
    stream.ExpectVersion(FormatVersion, VersionError);
    stream.ReadInt32(); // the wall clock when written: for the load screen's list only
    const std::uint32_t low = stream.ReadUInt32();
    const std::uint32_t high = stream.ReadUInt32();
    header.saveTime.seconds = std::int64_t(std::uint64_t(high) << 32 | low);
    header.saveTime.milliseconds = stream.ReadUInt16();
    header.saveTime.zoneMinutes = stream.ReadInt16();
    header.saveTime.daylight = stream.ReadInt16();
    stream.ReadUInt16();
    if (header.saveTime.milliseconds > 999)
        throw q3DError("Saved game: the save time's milliseconds %u are out of range", unsigned(header.saveTime.milliseconds));
    header.stateKind = stream.ReadInRange(MenusKind, MissionKind, "state kind");
    header.nextID = stream.ReadUInt16();
    stream.ReadBytes(header.teams, TeamBytes);
    stream.ReadBytes(header.scores, sizeof header.scores);
    header.mapChangeLeft = stream.ReadInt32();
    header.missionPresent = ReadFlag(stream, "mission-present flag");
    if (header.missionPresent) {
        // The record and the definition are on the stack: a load allocates no block of their
        // size, whose fresh pages would cost more than reading the whole file.
        std::uint8_t record[MissionDefinition::HeaderSize];
        stream.ReadBytes(record, sizeof record);
        MissionDefinition& definition = header.definition.emplace();
        definition.ReadHeader(record);
        const std::int32_t count = definition.objectiveCount;
        if (count < 0 || count > MaximumObjectives ||
            std::uint64_t(count) * MissionObjective::RecordSize > stream.BytesLeft())
            throw q3DError("Saved game: %d objectives do not fit the file", count);
        definition.objectives.resize(std::size_t(count));
        std::uint8_t objective[MissionObjective::RecordSize];
        for (MissionObjective& entry : definition.objectives) {
            stream.ReadBytes(objective, sizeof objective);
            entry.ReadRecord(objective);
        }
        for (const char* path : {definition.mapPath, definition.followUpMap, definition.briefingImage,
                                 definition.carriedPath2, definition.artImage, definition.carriedPath3,
                                 definition.briefingMovie, definition.aiStatsFile, definition.musicFile1,
                                 definition.musicFile2, definition.voiceFolder})
            RequireSafePath(path, "mission definition's path");
    }
    stream.ReadText(header.mapPath, PathBytes);
    RequireSafePath(header.mapPath, "map path");
    ReadCampaignBlocks(stream, host.RequireCampaign());
    const std::int32_t again = stream.ReadInt32();
    if (again != header.stateKind)
        throw q3DError("Saved game: the state kind %d after the campaign block differs from the header's %d", again,
                       header.stateKind);
}

void SaveGameReader::ApplyHeader(const Header& header, bool applySession)
{
    saveFields.loadedSaveTime = header.saveTime;
    if (!IsHost(session.Role()))
        saveFields.saveTime = header.saveTime;
    if (applySession)
        std::memcpy(roster.teams, header.teams, sizeof header.teams);
    std::memcpy(roster.scoreTable, header.scores, sizeof header.scores);
    match.SetMapChangeTime(header.mapChangeLeft != 0 ? nowMs + std::uint32_t(header.mapChangeLeft) : 0);
    if (header.definition) {
        MissionDefinition& definition = level.definition;
        definition = std::move(*header.definition);
        host.ApplyMissionSquad();
    }
    if (header.stateKind != MissionKind) {
        GameObject::SetNextObjectID(header.nextID);
        std::memcpy(level.mapPath, header.mapPath, sizeof header.mapPath);
    }
}

void SaveGameReader::ReadLevelState(SaveStream& stream, LevelState& state)
{
    state.missionKind = stream.ReadInRange(0, 3, "mission kind");
    state.missionCounter = stream.ReadInt32();
    stream.ReadText(state.missionFile, PathBytes);
    RequireSafePath(state.missionFile, "mission file");
    state.levelSeed = stream.ReadInt32();
    state.setup = ReadSetup(stream);
    state.weather = ReadFlag(stream, "weather flag");
    state.timeOfDay = stream.ReadUInt8();
    if (state.timeOfDay >= MapDescription::kSets)
        throw q3DError("Saved game: the time of day %u is not one of the map's %d", unsigned(state.timeOfDay),
                       MapDescription::kSets);
    stream.ReadBytes(state.switches, sizeof state.switches);
    for (int i = 0; i < SaveGameFields::LiveDisplaySwitches; ++i)
        if (state.switches[i] > 1)
            throw q3DError("Saved game: display switch %d is %u, not 0 or 1", i, unsigned(state.switches[i]));
    state.currentObjective = stream.ReadInt32();
    state.markerPosition = stream.ReadVector3("ground marker");
    state.markerShown = ReadFlag(stream, "ground-marker flag");
}

void SaveGameReader::ApplyMission(const LevelState& state)
{
    session.campaignMissionKind = state.missionKind;
    match.SetMissionCounter(state.missionCounter);
    std::memcpy(session.missionFile, state.missionFile, sizeof state.missionFile);
    if (!session.IsNetworkGame())
        roster.localSetup = state.setup;
}

void SaveGameReader::ApplyLevelState(const LevelState& state)
{
    if (!state.weather && level.weather) {
        level.weather->Release();
        level.weather.reset();
    } else if (state.weather && !level.weather) {
        host.LoadWeather();
    }
    if (level.world)
        level.world->SetTimeOfDay(state.timeOfDay);
    if (!session.IsNetworkGame()) {
        std::memcpy(saveFields.displaySwitches, state.switches, sizeof state.switches);
        bool* live[SaveGameFields::LiveDisplaySwitches] = {
            &hud.hudShown,        &hud.hudDisplayFlags[0], &hud.hudDisplayFlags[1], &hud.locationShown,  &hud.crosshairShown,
            &hud.statisticsShown, &hud.pathGraphShown,     &hud.patrolPathsShown,   &hud.distanceCulling};
        for (int i = 0; i < SaveGameFields::LiveDisplaySwitches; ++i)
            *live[i] = state.switches[i] != 0;
    }
    level.currentObjective = state.currentObjective;
    hud.groundMarkerPosition = state.markerPosition;
    hud.groundMarkerShown = state.markerShown;
}

void SaveGameReader::ClearLevelObjects()
{
    controls.pendingItem = nullptr;
    for (Bullet* projectile : level.projectiles)
        delete projectile;
    level.projectiles.clear();
    ScheduledEventList::DeleteAll();
    level.particleEffects.Clear();
    // Bullet holes and scorch marks made after the save are not part of the game it holds.
    DecalManager::Release();
    // Nobody stays in a vehicle: a driver would otherwise keep it in the inventory his block
    // rebuilds, and a squad made anew would delete it with him.
    if (level.vehicles)
        level.vehicles->PutEveryoneOut();
    // The loose items stay until the saved list is read: those of the saved types in the saved
    // order take their blocks in place; the level's vehicles always do.
    // The squads' soldiers keep theirs until their squads are taken in place or made anew.
    for (Character* character : level.characters)
        if (auto* ai = dynamic_cast<AI*>(character); ai && !roster.FindSquadOf(character))
            ai->LeaveFormation();
}

bool SaveGameReader::CanTakeInPlace(const Squad& squad, const SquadSetup& setup) const
{
    if (session.IsNetworkGame() || std::memcmp(&squad.setup, &setup, sizeof setup) != 0)
        return false;
    int members = 0;
    for (int i = 0; i < SquadSetup::MemberCount; ++i)
        members += setup.members[i] != SquadSetup::EmptyMember;
    if (squad.GetMemberCount() != members)
        return false;
    // A fallen soldier, one in a vehicle or a joined ally holds more than the blocks put back.
    for (int i = 0; i < squad.GetMemberCount(); ++i) {
        const Player* member = squad.GetMember(i);
        if (!member || member->health <= 0 || member->IsRiding() || (member->roles & Character::Ally) != 0)
            return false;
    }
    return true;
}

// What making the squad anew would do that its members' blocks do not: the members stand last in
// the level's list, in their order, and form up behind the leader again.
void SaveGameReader::ReformInPlace(Squad& squad)
{
    std::vector<Character*>& characters = level.characters;
    std::vector<Formation*> led;
    for (int i = 0; i < squad.GetMemberCount(); ++i)
        if (Player* member = squad.GetMember(i); member->LeadsFormation())
            led.push_back(member->formationLink->formation);
    for (int i = 0; i < squad.GetMemberCount(); ++i) {
        Player* member = squad.GetMember(i);
        member->LeaveFormation();
        std::erase(characters, member);
        characters.push_back(member);
    }
    for (Formation* formation : led)
        if (formation->members.GetCount() == 0 && !formation->leaderLink)
            Formation::Destroy(formation);
    Player* leader = squad.GetLeader();
    leader->SetFormation("Wedge.for");
    for (int i = 1; i < squad.GetMemberCount(); ++i)
        squad.GetMember(i)->JoinFormationOf(leader);
    roster.localSquad = &squad;
}

void SaveGameReader::RemoveSquadsFrom(std::size_t first)
{
    if (roster.squads.size() <= first)
        return;
    if (level.camera && level.root && level.camera->GetParent() != level.root.get())
        level.camera->SetParent(level.root.get());
    while (roster.squads.size() > first) {
        Squad* squad = roster.squads.back().get();
        squads.DeleteSquadMembers(squad);
        if (roster.localSquad == squad)
            roster.localSquad = nullptr;
        roster.squads.pop_back();
    }
}

void SaveGameReader::ReadSquads(SaveStream& stream)
{
    // A network game makes every squad anew: on the host, the one that bears the identifier of his
    // own squad is again his, in his slot, or he would be left without one. (A client's squads
    // from the host are other players'; his own comes when he asks for it.)
    const bool ownSquadBefore = roster.localSquad != nullptr;
    const int ownId = ownSquadBefore ? roster.localSquad->GetID() : -1;
    const int ownSlot = ownSquadBefore ? roster.localSquad->playerSlot : -1;
    const std::int32_t count = stream.ReadCount(MaximumSquads, "squads", 2 + SquadSetupBytes + 4);
    for (std::int32_t s = 0; s < count; ++s) {
        const std::uint16_t id = stream.ReadUInt16();
        const SquadSetup setup = ReadSetup(stream);
        const std::int32_t controlled = stream.ReadInt32();
        // -1 (every member led by the computer) carries no formation state to read: refused too.
        if (controlled < 0 || controlled > SquadSetup::MemberCount - 1)
            throw q3DError("%s", ControlledIndexError);
        // A squad made from the same set-up takes its blocks in place; any other is made anew.
        Squad* squad = nullptr;
        if (std::size_t(s) < roster.squads.size() && CanTakeInPlace(*roster.squads[std::size_t(s)], setup)) {
            squad = roster.squads[std::size_t(s)].get();
            ReformInPlace(*squad);
        } else {
            RemoveSquadsFrom(std::size_t(s));
            squad = squads.CreateSquad(session.IsNetworkGame(), setup, false);
        }
        if (!squad)
            throw q3DError("Saved game: squad %d could not be made", s);
        if (controlled >= squad->GetMemberCount())
            throw q3DError("%s", ControlledIndexError);
        squad->SetID(id);
        if (!roster.localSquad && ownSquadBefore && IsHost(session.Role()) && session.IsNetworkGame() &&
            int(id) == ownId) {
            roster.localSquad = squad;
            squad->playerSlot = ownSlot;
        }
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            Player* member = squad->GetMember(i);
            if ((member->roles & Character::Ally) == 0)
                member->Load(&stream);
        }
        if (squad == roster.localSquad) {
            for (int i = 0; i < squad->GetMemberCount(); ++i)
                squad->GetMember(i)->controller = i == controlled ? Player::kLocalHuman : Player::kComputer;
            roster.controlledCharacter = nullptr;
        }
        Player* leader = squad->GetMember(controlled);
        if (squad == roster.localSquad)
            squads.TakeControl(leader);
        if (leader->formationLink && leader->formationLink->formation) {
            Formation* formation = leader->formationLink->formation;
            formation->anchor = leader->position;
            formation->orientation = formation->previousOrientation = leader->rotation;
        }
        leader->LoadFormationState(&stream);
    }
    RemoveSquadsFrom(std::size_t(count));
}

void SaveGameReader::ReadWorldObjects(SaveStream& stream)
{
    saveFields.levelValue = stream.ReadInt32();
    host.ShowLoadingStep(20, "Loading overhead map");
    if (!hud.overheadMap) {
        // The overhead picture is the map's own, beside the map file.
        hud.overheadMap = std::make_unique<OverheadMap>();
        hud.overheadMap->Load((host.MapBase() + ".tga").c_str());
    }
    hud.overheadMap->Load(&stream);
    const std::uint32_t viewAt = stream.position;
    const std::int32_t view = stream.ReadInt32();
    if (view != 0 && view != 1)
        throw q3DError("Saved game: the view at offset %u is %d, not 0 or 1", unsigned(viewAt), int(view));
    // In a network game the view stays the one the level began with, which keeps to the server's rule.
    if (!session.IsNetworkGame())
        level.viewValue = view;

    host.ShowLoadingStep(30, "Creating Item Data");
    const std::int32_t itemCount = stream.ReadCount(MaximumWorldItems, "world items", ItemNameBytes + 2);
    struct SavedItem {
        char name[ItemNameBytes];
        std::uint16_t id;
    };
    std::vector<SavedItem> saved(static_cast<std::size_t>(itemCount));
    for (SavedItem& entry : saved) {
        stream.ReadText(entry.name, ItemNameBytes);
        entry.id = stream.ReadUInt16();
    }
    std::vector<CarriedItem*> items;
    for (CarriedItem* item : level.looseItems)
        if (!dynamic_cast<VehicleItem*>(item))
            items.push_back(item);
    bool sameTypes = items.size() == saved.size();
    for (std::size_t i = 0; sameTypes && i < items.size(); ++i)
        sameTypes = std::strncmp(items[i]->name, saved[i].name, ItemNameBytes) == 0;
    if (sameTypes) {
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i]->SetID(saved[i].id);
    } else {
        for (CarriedItem* item : items) {
            std::erase(level.looseItems, item);
            item->Detach();
            delete item;
        }
        items.clear();
        for (const SavedItem& entry : saved) {
            Item* item = host.CreateItem(entry.name);
            if (!item)
                throw q3DError("Can't create item %s", entry.name);
            // In the list before anything else can fail, so the level's unload deletes it.
            level.looseItems.insert(level.looseItems.begin() + std::ptrdiff_t(items.size()), item);
            items.push_back(item);
            item->SetID(entry.id);
        }
    }

    host.ShowLoadingStep(40, "Loading Enemy Data");
    const std::int32_t characters = stream.ReadCount(MaximumCharacters, "characters", 2);
    if (std::size_t(characters) != level.characters.size()) {
        LogToEngine("Saved game: %d characters, the level has %zu", characters, level.characters.size());
        throw q3DError("%s", CharacterCountError);
    }
    for (Character* character : level.characters)
        character->LoadID(&stream);
    for (Character* character : level.characters)
        if (character->kind != Character::SquadKind || (character->roles & Character::Ally) != 0)
            character->Load(&stream);
    host.ShowLoadingStep(50, "Loading Item Data");
    for (CarriedItem* item : items)
        item->Load(&stream);
    // The saved animations start now, at their saved times, rather than at the next frame.
    for (Character* character : level.characters)
        if (AnimationController* animation = character->GetAnimation())
            animation->Update(0.0f);
}

void SaveGameReader::ReadVehicles(SaveStream& stream)
{
    // The level's own vehicles, made from its map, take their saved blocks in order.
    std::vector<PassengerVehicleItem*> vehicles;
    if (level.vehicles)
        vehicles = level.vehicles->InMapOrder();
    const std::int32_t count = stream.ReadCount(MaximumVehicles, "vehicles", 4 + PathBytes);
    if (std::size_t(count) != vehicles.size())
        throw q3DError("Saved game: %d vehicles in the save, %zu on the map", count, vehicles.size());
    for (PassengerVehicleItem* vehicle : vehicles) {
        const std::int32_t type = stream.ReadInt32();
        char path[PathBytes];
        stream.ReadText(path, PathBytes);
        const std::int32_t own = dynamic_cast<TankVehicleItem*>(vehicle) ? 1 : 0;
        if (type != own || !platform::os::SamePathName(VehicleFileName(path), VehicleFileName(vehicle->GetPath())))
            throw q3DError("Error loading vehicle from save game, type is %d", type);
        vehicle->Load(&stream);
    }
    if (level.vehicles)
        level.vehicles->RecountSeats();
}

void SaveGameReader::ReadMapObjects(SaveStream& stream)
{
    host.ShowLoadingStep(70, "Loading Destroyable Objects");
    const std::int32_t destroyables = stream.ReadCount(MaximumDestroyables, "destroyable objects", DestroyableBytes);
    for (std::int32_t i = 0; i < destroyables; ++i) {
        const std::int32_t number = stream.ReadInt32();
        const bool destroyed = stream.ReadInRange(0, 1, "destroyed state") != 0;
        stream.ReadInt16(); // the wreck's library entry: the prop keeps its own
        const std::int32_t health = stream.ReadInt32();
        stream.ReadVector3("destroyable's position");
        stream.ReadMatrix3("destroyable's rotation");
        const std::int32_t pending = stream.ReadInt32();
        stream.ReadUInt16();
        DestroyableProp* prop = nullptr;
        for (DestroyableProp* candidate : DestroyablePropList())
            if (candidate->IsDestroyable() && candidate->number == number)
                prop = candidate;
        if (!prop)
            throw q3DError("Saved game: no destroyable object of the map has the number %d", number);
        if (destroyed && !prop->destroyed)
            prop->DestroyWithoutEffects();
        prop->health = health;
        prop->pendingDamage = pending;
    }

    host.ShowLoadingStep(80, "Loading Doors");
    for (DoorProp* door : DoorPropList()) {
        const bool open = ReadFlag(stream, "door's open flag");
        const bool moving = ReadFlag(stream, "door's moving flag");
        const bool locked = ReadFlag(stream, "door's locked flag");
        const std::int32_t number = stream.ReadInt32();
        const std::uint16_t id = stream.ReadUInt16();
        const std::uint32_t libraryAt = stream.position;
        const std::uint16_t library = stream.ReadUInt16();
        // The map's doors stay; a record of another object (another map's door, or a save that
        // did not name the entry) is not this door's.
        if (library != SaveGameWriter::DoorLibraryIndex(*door))
            throw q3DError("Saved game: the door record at offset %u is of library entry %u, the map's door of entry %u",
                           unsigned(libraryAt), unsigned(library), unsigned(SaveGameWriter::DoorLibraryIndex(*door)));
        stream.ReadVector3("door's position");
        const std::int32_t placement = stream.ReadInt32();
        const Matrix3 base = stream.ReadMatrix3("door's rotation");
        const float angle = stream.ReadFloat("door's angle");
        const float speed = stream.ReadFloat("door's speed");
        door->number = number;
        door->placement = placement;
        door->speed = speed;
        door->baseRotation = base;
        door->SetID(id);
        door->SetState(open, moving, locked, angle);
    }

    host.ShowLoadingStep(85, "Loading Pull Alarms");
    const std::int32_t alarms = stream.ReadInt32();
    if (alarms != AlarmCount())
        throw q3DError("Number of pull alarms on map doesn't match save file");
    for (AlarmProp* alarm = FirstAlarm(); alarm; alarm = alarm->next) {
        const std::int32_t milliseconds = stream.ReadInt32();
        const std::uint16_t id = stream.ReadUInt16();
        const std::int32_t health = stream.ReadInt32();
        if (milliseconds < 0 || milliseconds > std::int32_t(AlarmProp::kSoundTime * 1000.0f))
            throw q3DError("Saved game: an alarm's time %d ms is out of range", milliseconds);
        if (alarm->state) {
            alarm->state->timer = float(milliseconds) / 1000.0f;
            alarm->state->SetID(id);
            alarm->state->health = health;
        }
    }

    host.ShowLoadingStep(90, "Loading Triggers");
    const std::vector<MapObject*> movers = SaveGameWriter::MovingObjects(level.world);
    if (stream.ReadInt32() != std::int32_t(movers.size()))
        throw q3DError("Number of moving objects on map doesn't match save file");
    for (MapObject* mover : movers) {
        const Vector3 at = stream.ReadVector3("moving object's position");
        mover->hidden = !ReadFlag(stream, "moving object's active flag");
        mover->SetPosition(at.x, at.y, at.z);
    }

    std::vector<TriggerRecord>& triggers = level.triggers;
    if (stream.ReadInt32() != std::int32_t(triggers.size()))
        throw q3DError("%s", TriggerCountError);
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        const std::int32_t id = stream.ReadInt32();
        const bool fired = ReadFlag(stream, "trigger's fired flag");
        TriggerRecord* record = nullptr;
        for (TriggerRecord& candidate : triggers)
            if (candidate.triggerID == id)
                record = &candidate;
        if (!record)
            throw q3DError("Trigger in save has invalid ID");
        record->fired = fired ? 1 : 0;
        for (TriggerProp* prop : TriggerPropList())
            if (prop->record == record)
                prop->triggered = record->fired;
    }
    stream.ReadBytes(level.perLevelBlock, MissionLevel::PerLevelBlockSize);
}

void SaveGameReader::ReadRunningThings(SaveStream& stream)
{
    // No running effect is kept by index: a save naming one is not this game's.
    stream.ReadCount(0, "running effects", 4);

    const std::int32_t events = stream.ReadCount(MaximumScheduledEvents, "scheduled events", 4);
    for (std::int32_t i = 0; i < events; ++i)
        if (!ScheduledEvent::LoadTagged(stream))
            throw q3DError("Saved game: scheduled event %d has an unknown type", i);

    const std::int32_t projectiles = stream.ReadCount(MaximumProjectiles, "projectiles", 4 + 4);
    for (std::int32_t i = 0; i < projectiles; ++i) {
        const std::int32_t type = stream.ReadInt32();
        Bullet* projectile = CreateSavedProjectile(type);
        // In the list at once, so a failed read leaves it for the level's unload; behind those
        // read before it, so the list stands in the saved order (the newest first) again.
        level.projectiles.push_back(projectile);
        if (level.root)
            projectile->SetParent(level.root.get());
        projectile->Load(&stream);
        if (projectile->GetType() != type)
            throw q3DError("Saved game: projectile %d of type %d reads as type %d", i, type, projectile->GetType());
    }
}
