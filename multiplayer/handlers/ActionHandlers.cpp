/*
 * Checks and applies the records that tell what a player's soldiers do, and registers one handler
 * per record type on the client dispatcher and on the host dispatcher. Each Apply function
 * resolves the record's ids and checks that the actor may act for the character and that flag
 * bytes are in range. It then changes the world and returns an empty Refusal, or returns a text
 * naming the first failed check. Client handlers run with NoPlayer as the actor, which skips the
 * reach test. The onHost flag adds the checks only the host makes: respawn timing, life counting
 * and being at the base.
 */
#include "multiplayer/handlers/ActionHandlers.h"

#include "characters/ai/AI.h"
#include "characters/body/Character.h"
#include "characters/objects/CarriedItem.h"
#include "characters/player/Player.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/drawing/MissionHud.h"
#include "mission/modes/CaptureFlag.h"
#include "mission/modes/GameMode.h"
#include "mission/props/DoorProp.h"
#include "mission/rules/Squad.h"
#include "mission/services/MissionVehicles.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/SquadRecords.h"
#include "protocol/VehicleRecords.h"
#include "protocol/WorldRecords.h"
#include "world/map/MapObject.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace handlers {

namespace {

using protocol::Message;

// How far from a door or a loose item a remote player's soldier may use it: the use action's
// reach with room for the records' delay.
constexpr float kRemoteUseReach = 60.0f;
// Farther than any map reaches.
constexpr float kMostCoordinate = 1.0e6f;
// The seat byte of the exit record (88/89): only the driver's leaving goes as one; a rider's
// goes as the passenger record (142/143).
constexpr std::uint8_t kDriverSeat = protocol::ExitVehicleRecord::kDriverSeat;

// Decimal text of an id, for the refusal messages.
std::string Id(std::uint16_t id) { return std::to_string(id); }

// The out parameter is written before the checks, so after a MayAct refusal it is non-null;
// callers use it only when the refusal is empty.
Refusal ActingCharacter(std::uint16_t id, std::uint16_t actor, Character*& character)
{
    character = LivingCharacter(id);
    if (!character)
        return "character " + Id(id) + " is missing, dead or not a character";
    if (!MayAct(character, actor))
        return "character " + Id(id) + " is not player " + std::to_string(actor) + "'s";
    return {};
}

Refusal ActingSoldier(std::uint16_t id, std::uint16_t actor, Player*& soldier)
{
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(id, actor, character); !why.empty())
        return why;
    // Narrows to Player; the cast gives null for a character that is not a squad soldier.
    soldier = dynamic_cast<Player*>(character);
    return soldier ? Refusal{} : "character " + Id(id) + " is not a squad soldier";
}

// A value above most is refused; Flag(2, 1, "enter flag") gives "enter flag 2 out of range", and a
// most of 0 lets only 0 through.
Refusal Flag(std::uint8_t value, std::uint8_t most, const char* what)
{
    return value > most ? std::string(what) + " " + std::to_string(value) + " out of range" : Refusal{};
}

bool InWorld(const Vector3& v)
{
    // Each coordinate's absolute value must be at most 1e6; a NaN fails every comparison, so a
    // point with a NaN coordinate is refused too.
    return std::fabs(v.x) <= kMostCoordinate && std::fabs(v.y) <= kMostCoordinate && std::fabs(v.z) <= kMostCoordinate;
}

// A remote player's soldier uses only what stands near him; the host's own client and the host's
// word on a client are not asked.
Refusal WithinReach(Character& character, const Vector3& at, std::uint16_t actor, std::uint16_t id)
{
    // With kRemoteUseReach at 60, a soldier 60 units from the object passes and one 61 units away
    // is refused.
    if (actor == protocol::NoPlayer || (character.position - at).Length() <= kRemoteUseReach)
        return {};
    return "object " + Id(id) + " is beyond the reach of character " + Id(std::uint16_t(character.GetID()));
}

// --- respawn ---

// A character back in play: full health, standing, with the items of its squad's set-up.
Refusal ApplyRespawn(const SessionAccess& mission, const protocol::RespawnCharacterRecord& record, std::uint16_t actor,
                     bool onHost)
{
    // Every further byte must be zero; the refusal names the offending value, not its place.
    for (std::uint8_t value : record.further)
        if (value != 0)
            return "respawn field " + std::to_string(value) + " out of range";
    // Resolve rather than LivingCharacter, because the target of a respawn is normally dead.
    auto* character = Resolve<Character>(record.character);
    if (!character)
        return "character " + Id(record.character) + " is missing or not a character";
    if (!MayAct(character, actor))
        return "character " + Id(record.character) + " is not player " + std::to_string(actor) + "'s";
    // A living character is refused on the host, but a client accepts the record without changing
    // anything.
    if (character->health > 0)
        return onHost ? "character " + Id(record.character) + " lives" : Refusal{};
    SessionRoster& roster = mission.roster;
    Squad* squad = roster.FindSquadOf(character);
    // Only the host checks the wait; a character with no squad skips this check.
    if (onHost && squad && !roster.IsRespawnWaitOver(squad))
        return "character " + Id(record.character) + " asked before its respawn time";
    // The host counts the lives; a client follows its word.
    if (!roster.RespawnCharacter(character, false, !onHost))
        return "character " + Id(record.character) + " has no life left";
    // Only a squad soldier who has a squad is given items, those of the squad's set-up at his own
    // slot.
    if (auto* soldier = dynamic_cast<Player*>(character); soldier && squad)
        roster.EquipFromSetup(soldier, squad->setup, soldier->GetSquadSlot());
    return {};
}

// --- vehicles ---

Refusal Vehicle(std::uint16_t id, PassengerVehicleItem*& vehicle)
{
    vehicle = Resolve<PassengerVehicleItem>(id);
    return vehicle ? Refusal{} : "object " + Id(id) + " is missing or not a vehicle";
}

Refusal ApplyEnter(const SessionAccess& mission, const protocol::EnterVehicleRecord& record, std::uint16_t actor)
{
    // The flag must be 0 or 1; the host sets and clears it around its own apply.
    if (Refusal why = Flag(record.flag, 1, "enter flag"); !why.empty())
        return why;
    PassengerVehicleItem* vehicle = nullptr;
    if (Refusal why = Vehicle(record.vehicle, vehicle); !why.empty())
        return why;
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(record.character, actor, character); !why.empty())
        return why;
    // The record comes back to the machine that entered.
    if (vehicle->owner == character || vehicle->IsAboard(character))
        return {};
    if (vehicle->IsDestroyed())
        return "vehicle " + Id(record.vehicle) + " is destroyed";
    // A level with no vehicle service is refused the same way as a full vehicle.
    MissionVehicles* vehicles = mission.level.Vehicles();
    if (!vehicles || !vehicles->Enter(*vehicle, *character))
        return "vehicle " + Id(record.vehicle) + " has no seat for character " + Id(record.character);
    return {};
}

// Out of the seat the way the rider's own exit takes him: the driver puts the vehicle down, a
// passenger is let out.
void PutOut(PassengerVehicleItem& vehicle, Character& character)
{
    // The exiting character is recorded before the drop or deselect that follows.
    vehicle.SetExitingCharacter(&character);
    if (vehicle.owner == &character) {
        // The driver drops the vehicle at his own position and then takes his default item in
        // hand.
        character.DropItem(&vehicle, character.position);
        character.SelectDefaultItem();
    } else {
        vehicle.Deselect();
    }
}

// A character out of a vehicle; the driver's exit (88/89) sounds the door, as it does on the
// machine of the one who got out.
Refusal ApplyExit(std::uint16_t characterId, std::uint16_t vehicleId, bool driverSeat, std::uint16_t actor,
                  bool doorSound = false)
{
    PassengerVehicleItem* vehicle = nullptr;
    if (Refusal why = Vehicle(vehicleId, vehicle); !why.empty())
        return why;
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(characterId, actor, character); !why.empty())
        return why;
    // The ternary binds looser than ||, so the driver case is refused unless he drives, and the
    // passenger case is refused if he drives or is not aboard.
    const bool drives = vehicle->owner == character;
    if (driverSeat ? !drives : drives || !vehicle->IsAboard(character))
        return "character " + Id(characterId) + (driverSeat ? " is not the driver of vehicle " : " is not a passenger of vehicle ") +
               Id(vehicleId);
    PutOut(*vehicle, *character);
    // The door sounds only after the character is out.
    if (doorSound)
        vehicle->PlayExitSound();
    return {};
}

Refusal ApplyDriverExit(const protocol::ExitVehicleRecord& record, std::uint16_t actor)
{
    // The exit record carries only the driver's seat; any other seat byte is refused.
    if (record.seat != kDriverSeat)
        return "seat " + std::to_string(record.seat) + " out of range";
    return ApplyExit(record.character, record.vehicle, true, actor, true);
}

// --- flags ---

Refusal ApplyPickUp(const SessionAccess& mission, const protocol::PickUpFlagRecord& record, std::uint16_t actor)
{
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(record.character, actor, character); !why.empty())
        return why;
    auto* item = Resolve<CarriedItem>(record.flag);
    if (!item)
        return "object " + Id(record.flag) + " is missing or not an item";
    // The record comes back to the machine that took it.
    if (item->owner == character)
        return {};
    // A return comes back too, to find the flag at home already: it is not refused again.
    const GameMode* mode = mission.life.Mode();
    if (const CaptureFlag* flag = mode ? mode->FindFlag(item) : nullptr;
        flag && flag->Team() == character->team && flag->IsAtHome())
        return {};
    // A flag held by someone else cannot be taken; this runs after the own-team home case above.
    if (item->owner)
        return "item " + Id(record.flag) + " is carried by another";
    if (Refusal why = WithinReach(*character, item->position, actor, record.flag); !why.empty())
        return why;
    // The false argument is handed straight to PickUpFlag; a false result from it becomes the
    // refusal.
    if (!mission.roster.PickUpFlag(item, character, false))
        return "character " + Id(record.character) + " may not take item " + Id(record.flag);
    return {};
}

// A capture is the carrier's, and on the host only where the carrier stands at his base.
Refusal ApplyCapture(const SessionAccess& mission, const protocol::FlagCapturedRecord& record, std::uint16_t actor,
                     bool onHost)
{
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(record.character, actor, character); !why.empty())
        return why;
    auto* item = Resolve<CarriedItem>(record.flag);
    if (!item)
        return "object " + Id(record.flag) + " is missing or not an item";
    const GameMode* mode = mission.life.Mode();
    CaptureFlag* flag = mode ? mode->FindFlag(item) : nullptr;
    if (!flag)
        return "item " + Id(record.flag) + " is not a flag of this game";
    // Only the current carrier captures; a carrier change since the record was sent refuses it.
    if (flag->Carrier() != character)
        return "flag " + Id(record.flag) + " is not carried by character " + Id(record.character);
    // The mode is non-null here because a flag was found through it; the host refuses a carrier of
    // the flag's own team or one not at the base.
    if (onHost && (character->team == flag->Team() || !mode->IsAtBase(*flag)))
        return "character " + Id(record.character) + " is not at his base";
    flag->Capture();
    return {};
}

// --- doors and items ---

Refusal ApplyUseOnDoor(const protocol::UseOnDoorRecord& record, std::uint16_t actor)
{
    auto* door = Resolve<DoorProp>(record.door);
    if (!door)
        return "object " + Id(record.door) + " is missing or not a door";
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(record.character, actor, character); !why.empty())
        return why;
    CarriedItem* item = nullptr;
    // NoID means an empty hand, and then a null item is passed to UseItemOn.
    if (record.item != GameObject::NoID) {
        item = Resolve<CarriedItem>(record.item);
        if (!item || item->owner != character)
            return "item " + Id(record.item) + " is not carried by character " + Id(record.character);
    }
    // A door without an object has no position to measure from, so the reach test is skipped for
    // it.
    if (door->object)
        if (Refusal why = WithinReach(*character, door->object->GetPosition(), actor, record.door); !why.empty())
            return why;
    DoorProp::UseItemOn(item, door, character);
    return {};
}

// values[0]: 1 the item is taken in hand, 0 put away; values[1] is kept 0.
Refusal ApplyDrawItem(const protocol::DrawItemRecord& record, std::uint16_t actor)
{
    if (Refusal why = Flag(record.values[0], 1, "draw flag"); !why.empty())
        return why;
    if (Refusal why = Flag(record.values[1], 0, "draw value"); !why.empty())
        return why;
    Character* character = nullptr;
    if (Refusal why = ActingCharacter(record.character, actor, character); !why.empty())
        return why;
    auto* item = Resolve<CarriedItem>(record.item);
    if (!item || item->owner != character)
        return "item " + Id(record.item) + " is not carried by character " + Id(record.character);
    // Taking in hand selects only when the item is not already held; putting away acts only when
    // this item is the one held, and otherwise nothing changes.
    if (record.values[0] == 1) {
        if (character->GetHeldItem() != item)
            character->SelectItem(item);
    } else if (character->GetHeldItem() == item) {
        character->SelectDefaultItem();
    }
    return {};
}

// --- the squad ---

Refusal ApplySwitchMember(const protocol::SwitchMemberRecord& record, std::uint16_t actor)
{
    if (Refusal why = Flag(record.value, 1, "forced flag"); !why.empty())
        return why;
    Player* soldier = nullptr;
    if (Refusal why = ActingSoldier(record.character, actor, soldier); !why.empty())
        return why;
    Player* next = nullptr;
    // Both the current and the next soldier must be the actor's.
    if (Refusal why = ActingSoldier(record.member, actor, next); !why.empty())
        return why;
    SquadRoster* squad = soldier->GetSquad();
    // IndexOf gives -1 for a soldier outside the squad; the squad pointers must also match.
    const int index = squad ? squad->IndexOf(next) : -1;
    if (index < 0 || next->GetSquad() != squad)
        return "character " + Id(record.member) + " is not in the squad of character " + Id(record.character);
    soldier->SwitchToSquadMember(index, squad, record.value != 0);
    return {};
}

// The formation is named by its place among the formation files.
Refusal ApplyFormation(const SessionAccess& mission, const protocol::FormationRecord& record, std::uint16_t actor)
{
    const MissionHud& hud = mission.level.Hud();
    // The index counts into the HUD's formation icons, so it must be below their count.
    if (record.formation >= hud.formationIconCount)
        return "formation " + Id(record.formation) + " out of range";
    Player* soldier = nullptr;
    if (Refusal why = ActingSoldier(record.soldier, actor, soldier); !why.empty())
        return why;
    // Eight spare bytes hold ".for" and the terminator; an icon named wedge gives the file
    // wedge.for, and snprintf cuts anything longer than the buffer.
    char file[FormationIcon::NameSize + 8];
    std::snprintf(file, sizeof file, "%s.for", hud.formationIcons[record.formation].name);
    soldier->ChangeFormation(file);
    return {};
}

// value: 1 the squad runs there, 0 it walks; either way the soldier plans his route.
Refusal ApplyMoveOrder(const protocol::SquadMoveOrderRecord& record, std::uint16_t actor)
{
    if (Refusal why = Flag(record.value, 1, "move flag"); !why.empty())
        return why;
    // The point must lie inside the bounds InWorld tests before any soldier is looked up.
    if (!InWorld(record.position))
        return "move order point out of the world";
    Player* soldier = nullptr;
    if (Refusal why = ActingSoldier(record.soldier, actor, soldier); !why.empty())
        return why;
    soldier->OrderMoveTo(record.position);
    return {};
}

// Registers R on a client: applied unless this machine hosts.
template <class R, class Apply>
void OnClient(protocol::Dispatcher& dispatcher, const SessionAccess& mission, std::uint8_t id, Apply apply)
{
    // ClientOnly keeps the handler from running when this machine hosts. The actor is NoPlayer, so
    // a client follows the host's word and skips the reach test.
    dispatcher.OnRecord<R>(id, ClientOnly<R>(mission, [apply](Message& message, const R& record) {
                               return apply(message, record, protocol::NoPlayer);
                           }));
}

template <class R, class Apply>
void OnHost(protocol::Dispatcher& dispatcher, const HandlerLinks& links, Apply apply)
{
    // HostPair builds the host-side handler from the links and the apply, and the apply is called
    // with the acting player's slot.
    dispatcher.OnPair<R>(HostPair<R>(links, apply));
}

} // namespace

// Registers eleven record types, each under its own message id, with every Apply run in its client
// form.
void RegisterClientActions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    (void)links;
    OnClient<protocol::RespawnCharacterRecord>(dispatcher, mission, protocol::RespawnCharacter,
                                               [mission](Message&, const auto& r, std::uint16_t a) {
                                                   // onHost false: no respawn wait is checked, and a
                                                   // living character is accepted without change.
                                                   return ApplyRespawn(mission, r, a, false);
                                               });
    OnClient<protocol::EnterVehicleRecord>(dispatcher, mission, protocol::EnterVehicle,
                                           [mission](Message&, const auto& r, std::uint16_t a) { return ApplyEnter(mission, r, a); });
    OnClient<protocol::PickUpFlagRecord>(dispatcher, mission, protocol::PickUpFlag,
                                         [mission](Message&, const auto& r, std::uint16_t a) { return ApplyPickUp(mission, r, a); });
    // The driver's exit and the passenger's leaving both end in ApplyExit, but only the driver's
    // record sounds the door.
    OnClient<protocol::ExitVehicleRecord>(dispatcher, mission, protocol::ExitVehicle, [](Message&, const auto& r, std::uint16_t a) {
        return ApplyDriverExit(r, a);
    });
    OnClient<protocol::PassengerLeavesRecord>(dispatcher, mission, protocol::PassengerLeaves,
                                              [](Message&, const auto& r, std::uint16_t a) {
                                                  return ApplyExit(r.character, r.vehicleItem, false, a);
                                              });
    OnClient<protocol::SwitchMemberRecord>(dispatcher, mission, protocol::SwitchMember,
                                           [](Message&, const auto& r, std::uint16_t a) { return ApplySwitchMember(r, a); });
    OnClient<protocol::FormationRecord>(dispatcher, mission, protocol::Formation,
                                        [mission](Message&, const auto& r, std::uint16_t a) { return ApplyFormation(mission, r, a); });
    OnClient<protocol::UseOnDoorRecord>(dispatcher, mission, protocol::UseOnDoor,
                                        [](Message&, const auto& r, std::uint16_t a) { return ApplyUseOnDoor(r, a); });
    OnClient<protocol::FlagCapturedRecord>(dispatcher, mission, protocol::FlagCaptured,
                                           [mission](Message&, const auto& r, std::uint16_t a) {
                                               return ApplyCapture(mission, r, a, false);
                                           });
    OnClient<protocol::DrawItemRecord>(dispatcher, mission, protocol::DrawItem,
                                       [](Message&, const auto& r, std::uint16_t a) { return ApplyDrawItem(r, a); });
    OnClient<protocol::SquadMoveOrderRecord>(dispatcher, mission, protocol::SquadMoveOrder,
                                             [](Message&, const auto& r, std::uint16_t a) { return ApplyMoveOrder(r, a); });
}

void RegisterHostActions(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    OnHost<protocol::RespawnCharacterRecord>(dispatcher, links, [mission](Message&, const auto& r, std::uint16_t a) {
        // onHost true: the host refuses a living character, checks the respawn wait and counts the
        // lives.
        return ApplyRespawn(mission, r, a, true);
    });
    // The flag byte is set while the host seats the character and cleared before the record goes
    // on.
    OnHost<protocol::EnterVehicleRecord>(dispatcher, links, [mission](Message& message, const auto& r, std::uint16_t a) {
        // The write goes to the raw message bytes, not to the decoded r, so ApplyEnter still
        // checks the flag as received. The byte is 0 again whether the enter was refused or not.
        std::uint8_t& flag = message.data[message.length - 1];
        flag = 1;
        Refusal why = ApplyEnter(mission, r, a);
        flag = 0;
        return why;
    });
    OnHost<protocol::PickUpFlagRecord>(dispatcher, links,
                                       [mission](Message&, const auto& r, std::uint16_t a) { return ApplyPickUp(mission, r, a); });
    OnHost<protocol::ExitVehicleRecord>(dispatcher, links, [](Message&, const auto& r, std::uint16_t a) {
        return ApplyDriverExit(r, a);
    });
    OnHost<protocol::PassengerLeavesRecord>(dispatcher, links, [](Message&, const auto& r, std::uint16_t a) {
        return ApplyExit(r.character, r.vehicleItem, false, a);
    });
    OnHost<protocol::SwitchMemberRecord>(dispatcher, links,
                                         [](Message&, const auto& r, std::uint16_t a) { return ApplySwitchMember(r, a); });
    OnHost<protocol::FormationRecord>(dispatcher, links,
                                      [mission](Message&, const auto& r, std::uint16_t a) { return ApplyFormation(mission, r, a); });
    OnHost<protocol::UseOnDoorRecord>(dispatcher, links,
                                      [](Message&, const auto& r, std::uint16_t a) { return ApplyUseOnDoor(r, a); });
    OnHost<protocol::FlagCapturedRecord>(dispatcher, links, [mission](Message&, const auto& r, std::uint16_t a) {
        // onHost true: the carrier must be away from his own team's flag and at the base the mode
        // names.
        return ApplyCapture(mission, r, a, true);
    });
    OnHost<protocol::DrawItemRecord>(dispatcher, links,
                                     [](Message&, const auto& r, std::uint16_t a) { return ApplyDrawItem(r, a); });
    OnHost<protocol::SquadMoveOrderRecord>(dispatcher, links,
                                           [](Message&, const auto& r, std::uint16_t a) { return ApplyMoveOrder(r, a); });
}

} // namespace handlers
