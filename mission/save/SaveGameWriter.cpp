/*
 * Serialises the mission into a SaveStream as a fixed run of blocks. The header always goes first:
 * version byte, clock, save time, state kind, next object ID, team and score tables, mission
 * definition, map path and campaign blocks. Only for the mission state kind do the level state,
 * squads, world items and characters, vehicles, map props, scheduled events and projectiles
 * follow. Write calls the private writers in that order, and that order is the layout. Before each
 * block, Mark records the stream position in the optional sections list. Every count field
 * precedes its entries, and filtered lists are built before their count is written so the two
 * agree.
 */
#include "mission/save/SaveGameWriter.h"
#include "mission/session/MissionMatch.h"

#include "characters/ai/AI.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "engine/serial/SaveStream.h"
#include "items/events/ScheduledEvent.h"
#include "items/projectiles/Bullet.h"
#include "items/projectiles/SavedProjectiles.h"
#include "items/vehicles/TankVehicleItem.h"
#include "items/vehicles/VehicleItem.h"
#include "mission/drawing/MissionHud.h"
#include "mission/drawing/OverheadMap.h"
#include "mission/loading/MissionLevel.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/save/CampaignBlocks.h"
#include "mission/rules/MissionRoster.h"
#include "mission/rules/Squad.h"
#include "mission/save/SaveGameFields.h"
#include "mission/save/SaveGameLayout.h"
#include "mission/session/MissionSession.h"
#include "mission/services/MissionVehicles.h"
#include "world/World.h"
#include "world/map/MapDescription.h"
#include "world/map/MapObject.h"
#include "world/props/PropClasses.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace SaveGameLayout;

namespace {

// The world list without its vehicles, in list order.
std::vector<CarriedItem*> WorldItems(const MissionLevel& level)
{
    std::vector<CarriedItem*> items;
    // Vehicles are left out because WriteVehicles gives them their own block. WriteWorldObjects
    // walks this one filtered list for both its ID pass and its block pass, so the two passes line
    // up entry for entry.
    for (CarriedItem* item : level.looseItems)
        if (!dynamic_cast<VehicleItem*>(item))
            items.push_back(item);
    return items;
}

// The first member not led by the computer (controller 2), -1 when there is none.
int ControlledIndex(const Squad& squad)
{
    for (int i = 0; i < squad.GetMemberCount(); ++i)
        if (squad.GetMember(i)->GetController() != 2)
            return i;
    return -1;
}

// Decides whether a character's block goes among the character blocks: every character not of the
// squad kind, plus squad characters with the Ally role. WriteSquads applies the opposite role test
// to its members, so a non-ally squad member is written there instead.
bool SavedWithCharacters(const Character* character)
{
    return character->kind != Character::SquadKind || (character->roles & Character::Ally) != 0;
}

// The alarm's seconds left as whole milliseconds, so the field reads back to the same bytes.
std::int32_t AlarmMilliseconds(float seconds)
{
    // The negated test sends zero, negative and NaN timers to 0.
    if (!(seconds > 0.0f))
        return 0;
    // Rounded through double: 2.5 s gives 2500, and 0.0015 s (1.5 ms) rounds to 2.
    return std::int32_t(std::lround(double(seconds) * 1000.0));
}

} // namespace

std::vector<MapObject*> SaveGameWriter::MovingObjects(const World* world)
{
    std::vector<MapObject*> movers;
    // A null world yields an empty list; otherwise the world's linked object list is walked
    // through next.
    for (MapObject* object = world ? world->GetFirstObject() : nullptr; object; object = object->next)
        if (object->FindProp(MovePropFactory))
            movers.push_back(object);
    return movers;
}

std::uint16_t SaveGameWriter::DoorLibraryIndex(const DoorProp& door)
{
    // A door without an object, or an object without a record, gives 0; the index is truncated to
    // 16 bits.
    const MapObjectRecord* record = door.object ? door.object->record : nullptr;
    return record ? std::uint16_t(record->libraryIndex) : 0;
}

SaveGameWriter::SaveGameWriter(MissionLevel& level, MissionRoster& roster, MissionHud& hud, MissionSession& session,
                               SaveGameFields& saveFields, const MissionMatch& match, CampaignLink* campaign,
                               std::int64_t now,
                               std::uint32_t nowMs)
    : level(level), roster(roster), hud(hud), session(session), saveFields(saveFields), match(match), campaign(campaign), now(now),
      nowMs(nowMs)
{
}

void SaveGameWriter::Write(SaveStream& stream, std::int32_t stateKind)
{
    Mark("header", stream);
    WriteHeader(stream, stateKind);
    // Any other state kind ends the file after the header.
    if (stateKind != MissionKind)
        return;
    Mark("level state", stream);
    WriteLevelState(stream);
    Mark("squads", stream);
    WriteSquads(stream);
    Mark("world objects", stream);
    WriteWorldObjects(stream);
    Mark("vehicles", stream);
    WriteVehicles(stream);
    Mark("map objects", stream);
    WriteMapObjects(stream);
    Mark("running things", stream);
    WriteRunningThings(stream);
    // The last mark's offset is the end of the written layout.
    Mark("end", stream);
}

void SaveGameWriter::Mark(std::string name, const SaveStream& stream)
{
    // With no section list attached, marking costs nothing and the layout is unaffected.
    if (sections)
        sections->push_back({std::move(name), stream.position});
}

void SaveGameWriter::MarkObject(const char* list, std::size_t index, const Character& character,
                                const SaveStream& stream)
{
    // Checked here too, so the name string is not built when nobody collects sections.
    if (sections)
        Mark(std::string(list) + " " + std::to_string(index) + " (kind " + std::to_string(character.kind) + ", id " +
                 std::to_string(character.GetStoredID()) + ")",
             stream);
}

void SaveGameWriter::WriteHeader(SaveStream& stream, std::int32_t stateKind)
{
    const SaveGameFields& fields = saveFields;
    stream.WriteUInt8(FormatVersion);
    // The clock is written truncated to 32 bits.
    stream.WriteInt32(std::int32_t(now));
    // The 64-bit seconds go low word first and then high word: 0x100000002 writes 2, then 1.
    stream.WriteUInt32(std::uint32_t(std::uint64_t(fields.saveTime.seconds)));
    stream.WriteUInt32(std::uint32_t(std::uint64_t(fields.saveTime.seconds) >> 32));
    stream.WriteUInt16(fields.saveTime.milliseconds);
    stream.WriteInt16(fields.saveTime.zoneMinutes);
    stream.WriteInt16(fields.saveTime.daylight);
    // Two zero bytes follow the time fields.
    stream.WriteUInt16(0);
    // The state kind is written here and again at the end of the header.
    stream.WriteInt32(stateKind);
    stream.WriteUInt16(GameObject::GetNextObjectID());
    stream.WriteBytes(roster.teams, TeamBytes);
    stream.WriteBytes(roster.scoreTable, MissionRoster::ScoreTableSize);
    // Stored relative to nowMs, with 0 meaning no change is pending: a change due at 12000 with
    // nowMs 10000 writes 2000.
    stream.WriteInt32(match.MapChangeTime() != 0 ? std::int32_t(match.MapChangeTime() - nowMs) : 0);

    const MissionDefinition& definition = level.definition;
    // The definition counts as present only when its map path is non-empty; its header record and
    // objectiveCount objective records are written only then.
    const bool present = definition.mapPath[0] != '\0';
    stream.WriteBool(present);
    if (present) {
        // On the stack: a save taken as a load's fallback copy allocates no block of this size.
        std::uint8_t record[MissionDefinition::HeaderSize] = {};
        definition.WriteHeader(record);
        stream.WriteBytes(record, sizeof record);
        // One buffer is reused for every objective record.
        std::uint8_t objective[MissionObjective::RecordSize];
        for (std::int32_t i = 0; i < definition.objectiveCount; ++i) {
            definition.objectives[std::size_t(i)].WriteRecord(objective);
            stream.WriteBytes(objective, sizeof objective);
        }
    }
    // The level's own map path is written in every case, in a fixed PathBytes width.
    stream.WriteText(level.mapPath, PathBytes);
    // A null campaign is passed on as it is.
    WriteCampaignBlocks(stream, campaign);
    stream.WriteInt32(stateKind);
}

void SaveGameWriter::WriteLevelState(SaveStream& stream)
{
    const SaveGameFields& fields = saveFields;
    stream.WriteInt32(session.campaignMissionKind);
    stream.WriteInt32(match.MissionCounter());
    stream.WriteText(session.missionFile, PathBytes);
    stream.WriteInt32(session.missionWord);
    // The setup is copied raw, so its size must match the layout's field width.
    static_assert(sizeof(SquadSetup) == SquadSetupBytes);
    stream.WriteBytes(&roster.localSetup, SquadSetupBytes);
    // Only whether weather exists is kept, not its kind.
    stream.WriteBool(level.weather != nullptr);
    // The time of day is cut to one byte; without a world it is 0.
    stream.WriteUInt8(std::uint8_t(level.world ? level.world->timeOfDay : 0));

    std::uint8_t switches[SaveGameFields::DisplaySwitchBytes];
    // The kept switch bytes are copied first. The HUD's current flags then overwrite the leading
    // entries, in the order listed, and the remaining bytes go out as they were stored.
    std::memcpy(switches, fields.displaySwitches, sizeof switches);
    const bool live[SaveGameFields::LiveDisplaySwitches] = {
        hud.hudShown,        hud.hudDisplayFlags[0], hud.hudDisplayFlags[1], hud.locationShown,  hud.crosshairShown,
        hud.statisticsShown, hud.pathGraphShown,     hud.patrolPathsShown,   hud.distanceCulling};
    for (int i = 0; i < SaveGameFields::LiveDisplaySwitches; ++i)
        switches[i] = live[i] ? 1 : 0;
    stream.WriteBytes(switches, sizeof switches);

    stream.WriteInt32(level.currentObjective);
    stream.WriteVector3(hud.groundMarkerPosition);
    stream.WriteBool(hud.groundMarkerShown);
}

void SaveGameWriter::WriteSquads(SaveStream& stream)
{
    const auto& squads = roster.squads;
    // Squads are written in roster order, each with its stored ID, raw setup and controlled index
    // (-1 when every member is computer-led).
    stream.WriteInt32(std::int32_t(squads.size()));
    for (std::size_t s = 0; s < squads.size(); ++s) {
        const auto& squad = squads[s];
        Mark("squad " + std::to_string(s), stream);
        stream.WriteUInt16(squad->GetStoredID());
        stream.WriteBytes(&squad->setup, SquadSetupBytes);
        const int controlled = ControlledIndex(*squad);
        stream.WriteInt32(controlled);
        for (int i = 0; i < squad->GetMemberCount(); ++i) {
            Player* member = squad->GetMember(i);
            // Ally members are skipped here; their blocks go among the character blocks instead.
            if ((member->roles & Character::Ally) == 0) {
                MarkObject(("squad " + std::to_string(s) + " member").c_str(), std::size_t(i), *member, stream);
                member->Save(&stream);
            }
        }
        // The formation block follows the members only when some member is not computer-led. It is
        // taken from the member ControlledIndex found.
        if (controlled >= 0) {
            Mark("squad " + std::to_string(s) + " formation", stream);
            static_cast<AI*>(squad->GetMember(controlled))->SaveFormationState(&stream);
        }
    }
}

void SaveGameWriter::WriteWorldObjects(SaveStream& stream)
{
    stream.WriteInt32(saveFields.levelValue);
    // A level without its overhead picture still writes the block of a hidden map.
    OverheadMap empty;
    (hud.overheadMap ? *hud.overheadMap : empty).Save(&stream);
    stream.WriteInt32(level.viewValue);

    // The list is built once and reused below, so names and IDs, the count, and the later item
    // blocks all follow one order.
    const std::vector<CarriedItem*> items = WorldItems(level);
    stream.WriteInt32(std::int32_t(items.size()));
    for (CarriedItem* item : items) {
        stream.WriteText(item->name, ItemNameBytes);
        item->SaveID(&stream);
    }
    // All characters' IDs are written, but only those passing SavedWithCharacters get a block. The
    // reader must apply the same test to pair blocks with IDs.
    stream.WriteInt32(std::int32_t(level.characters.size()));
    for (Character* character : level.characters)
        character->SaveID(&stream);
    Mark("character blocks", stream);
    for (std::size_t i = 0; i < level.characters.size(); ++i) {
        Character* character = level.characters[i];
        if (SavedWithCharacters(character)) {
            MarkObject("character", i, *character, stream);
            character->Save(&stream);
        }
    }
    Mark("world item blocks", stream);
    for (CarriedItem* item : items)
        item->Save(&stream);
}

void SaveGameWriter::WriteVehicles(SaveStream& stream)
{
    // Driven ones too, which their drivers hold rather than the world list.
    std::vector<PassengerVehicleItem*> vehicles;
    // Without a vehicle service the count is 0.
    if (level.vehicles)
        vehicles = level.vehicles->InMapOrder();
    stream.WriteInt32(std::int32_t(vehicles.size()));
    for (PassengerVehicleItem* vehicle : vehicles) {
        // A 1 marks a tank and a 0 any other vehicle, written ahead of the path and block.
        stream.WriteInt32(dynamic_cast<TankVehicleItem*>(vehicle) ? 1 : 0);
        stream.WriteText(vehicle->GetPath().c_str(), PathBytes);
        vehicle->Save(&stream);
    }
}

void SaveGameWriter::WriteMapObjects(SaveStream& stream)
{
    // The objects themselves; a wreck comes back with the destruction of its object.
    std::vector<const DestroyableProp*> destroyables;
    // Only props that report themselves destroyable are counted and written.
    for (const DestroyableProp* prop : DestroyablePropList())
        if (prop->IsDestroyable())
            destroyables.push_back(prop);
    stream.WriteInt32(std::int32_t(destroyables.size()));
    for (const DestroyableProp* prop : destroyables) {
        stream.WriteInt32(prop->number);
        stream.WriteInt32(prop->destroyed ? 1 : 0);
        stream.WriteInt16(std::int16_t(prop->replacement));
        stream.WriteInt32(prop->health);
        // A prop without an object writes a default position and rotation.
        stream.WriteVector3(prop->object ? prop->object->GetPosition() : Vector3());
        stream.WriteMatrix3(prop->object ? prop->object->GetRotation() : Matrix3());
        stream.WriteInt32(prop->pendingDamage);
        // Each destroyable's last field is always NoID.
        stream.WriteUInt16(GameObject::NoID);
    }

    // No door count is written: the doors are written in DoorPropList order, and the count is not
    // in the stream.
    for (DoorProp* door : DoorPropList()) {
        stream.WriteUInt8(door->open);
        stream.WriteUInt8(door->moving);
        stream.WriteUInt8(door->locked);
        stream.WriteInt32(door->number);
        stream.WriteUInt16(door->GetStoredID());
        stream.WriteUInt16(DoorLibraryIndex(*door));
        stream.WriteVector3(door->object ? door->object->GetPosition() : Vector3());
        stream.WriteInt32(door->placement);
        stream.WriteMatrix3(door->baseRotation);
        stream.WriteFloat(door->angle);
        stream.WriteFloat(door->speed);
    }

    stream.WriteInt32(AlarmCount());
    // An alarm without state still writes 0, NoID and 0, so the entries match the count written
    // above.
    for (AlarmProp* alarm = FirstAlarm(); alarm; alarm = alarm->next) {
        stream.WriteInt32(alarm->state ? AlarmMilliseconds(alarm->state->timer) : 0);
        stream.WriteUInt16(alarm->state ? alarm->state->GetStoredID() : GameObject::NoID);
        stream.WriteInt32(alarm->state ? alarm->state->health : 0);
    }

    const std::vector<MapObject*> movers = MovingObjects(level.world);
    stream.WriteInt32(std::int32_t(movers.size()));
    for (const MapObject* mover : movers) {
        stream.WriteVector3(mover->GetPosition());
        // The flag is inverted: 1 means the object still shows.
        stream.WriteUInt8(mover->hidden ? 0 : 1);
    }

    const std::vector<TriggerRecord>& triggers = level.triggers;
    stream.WriteInt32(std::int32_t(triggers.size()));
    for (const TriggerRecord& trigger : triggers) {
        stream.WriteInt32(trigger.triggerID);
        stream.WriteUInt8(trigger.fired);
    }
    // The per-level block is copied raw at its fixed size.
    stream.WriteBytes(level.perLevelBlock, MissionLevel::PerLevelBlockSize);
}

void SaveGameWriter::WriteRunningThings(SaveStream& stream)
{
    // No running effect is both persistent and indexed: they are remade by what caused them.
    stream.WriteInt32(0);

    const int events = ScheduledEventList::Count();
    // The events are written in list order, each one tagged.
    stream.WriteInt32(events);
    for (int i = 0; i < events; ++i)
        ScheduledEvent::SaveTagged(*ScheduledEventList::At(i), stream);

    std::vector<Bullet*> projectiles;
    for (Bullet* projectile : level.projectiles)
        if (projectile->IsActive() && projectile->GetType() != Bullet::NotSaved)
            projectiles.push_back(projectile);
    stream.WriteInt32(std::int32_t(projectiles.size()));
    for (Bullet* projectile : projectiles)
        SaveTaggedProjectile(*projectile, stream);
}
