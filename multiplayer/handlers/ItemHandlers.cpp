#include "multiplayer/handlers/ItemHandlers.h"

#include "characters/body/Character.h"
#include "items/GrenadeItem.h"
#include "items/ItemDefinition.h"
#include "items/WeaponItem.h"
#include "items/explosives/ChargeItems.h"
#include "items/explosives/ExplosiveItem.h"
#include "items/explosives/TimedBomb.h"
#include "items/vehicles/VehicleItem.h"
#include "characters/player/Player.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "multiplayer/handlers/NetworkNotice.h"
#include "multiplayer/handlers/Shell.h"
#include "mission/rules/MissionRoster.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "protocol/ItemRecords.h"
#include "protocol/Record.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace handlers {

namespace {

using protocol::Message;
using protocol::NoPlayer;

std::string Id(std::uint16_t id) { return std::to_string(id); }

// Another player's item use as this machine replays it, for the multiplayer log.
void NoteUse(Shell& shell, const Character& user, const char* what, const CarriedItem& item,
             const std::string& after = {})
{
    const auto* player = dynamic_cast<const Player*>(&user);
    if (!player || player->controller != Player::kRemoteHuman)
        return;
    NetworkNotice(shell, std::string("<Network> ") + shell.GetPlayerName(player->squadNumber) + " " + what + " " +
                             item.name + after,
                  0);
}

// The acting character and one of its own items (none: 0xFFFF, where `noneAllowed`).
template <class Item>
Refusal ResolveOwnItem(std::uint16_t characterId, std::uint16_t itemId, std::uint16_t actor, bool noneAllowed,
                       Character*& character, Item*& item)
{
    character = LivingCharacter(characterId);
    item = nullptr;
    if (!character)
        return "character " + Id(characterId) + " is missing, dead or not a character";
    if (!MayAct(character, actor))
        return "character " + Id(characterId) + " is not player " + std::to_string(actor) + "'s";
    if (itemId == GameObject::NoID && noneAllowed)
        return {};
    item = Resolve<Item>(itemId);
    if (!item)
        return "item " + Id(itemId) + " is missing or of another kind";
    if (item->owner != character)
        return "item " + Id(itemId) + " is not carried by character " + Id(characterId);
    return {};
}

Refusal ApplySelectItem(const Message& message, const protocol::SelectItemRecord& record, std::uint16_t actor)
{
    Character* character = nullptr;
    CarriedItem* item = nullptr;
    if (Refusal why = ResolveOwnItem(record.character, record.item, actor, true, character, item); !why.empty())
        return why;
    character->SelectItemIfNewer(item, message.time);
    return {};
}

// A weapon's two settings from another machine: its cartridges and magazines, never more than
// its magazine holds (magazines are bounded by the weapon itself).
void TakeSettings(WeaponItem& weapon, const std::array<std::uint8_t, 2>& settings)
{
    const int capacity = weapon.GetMagazineCapacity();
    weapon.SetCartridges(capacity > 0 ? std::min<int>(settings[0], capacity) : settings[0]);
    weapon.SetMagazines(settings[1]);
}

Refusal ApplyAmmunition(const protocol::WeaponModeRecord& record, std::uint16_t actor)
{
    Character* character = nullptr;
    WeaponItem* weapon = nullptr;
    if (Refusal why = ResolveOwnItem(record.character, record.item, actor, false, character, weapon); !why.empty())
        return why;
    TakeSettings(*weapon, record.mode);
    return {};
}

Refusal ApplyDetonated(const protocol::ExplosiveRemovedRecord& record)
{
    auto* explosive = Resolve<ExplosiveItem>(record.object);
    if (!explosive)
        return "object " + Id(record.object) + " is missing or not an explosive";
    explosive->Detonate(false);
    return {};
}

// The charge of a placing record: a timed charge its living placer carries (a laid one lies loose).
template <class R>
Refusal ResolveCharge(const R& record, std::uint16_t actor, TimedChargeItem*& charge)
{
    Character* placer = nullptr;
    if (Refusal why = ResolveOwnItem(record.placer, record.explosive, actor, false, placer, charge); !why.empty())
        return why;
    if (record.timer < 0.0f || record.timer > kLongestBombTimer)
        return "bomb timer " + std::to_string(record.timer) + " s out of range";
    return {};
}

// A player's drop key: the item, of a kind that may be dropped, leaves the hands of the living
// character that carries it (one of the sender's own) and lies where he stands.
Refusal ApplyDrop(const SessionLevel& level, Shell& shell, const protocol::DropItemRecord& record, std::uint16_t actor)
{
    auto* item = Resolve<CarriedItem>(record.object);
    if (!item)
        return "object " + Id(record.object) + " is missing or not an item";
    Character* holder = item->owner;
    if (!holder || holder->health <= 0)
        return "item " + Id(record.object) + " is not carried by a living character";
    if (!MayAct(holder, actor))
        return "character " + Id(std::uint16_t(holder->GetID())) + " is not player " + std::to_string(actor) + "'s";
    if (!DroppableByHand(*item, level.FindItemDefinition(item->name)))
        return "item " + Id(record.object) + " may not be dropped";
    holder->DropItem(item, holder->position);
    NoteUse(shell, *holder, "drops", *item);
    return {};
}

float TimeLeft(float timer, float transit) { return std::max(0.0f, timer - transit); }

// A grenade thrown on another machine after it was held for a while (the bits of a float).
Refusal ApplyThrow(Shell& shell, const protocol::GrenadeThrownRecord& record, std::uint16_t actor)
{
    Character* thrower = nullptr;
    GrenadeItem* grenade = nullptr;
    if (Refusal why = ResolveOwnItem(record.thrower, record.grenade, actor, false, thrower, grenade); !why.empty())
        return why;
    const float held = std::bit_cast<float>(record.value);
    if (!std::isfinite(held) || held < 0.0f || held > kLongestHold)
        return "hold time " + std::to_string(held) + " s out of range";
    NoteUse(shell, *thrower, "throws", *grenade);
    grenade->ApplyRemoteThrow(held);
    return {};
}

// The shot another machine fired: the ray its weapon follows instead of aiming here. A use
// without a shot (a knife, a grenade) carries no direction.
void TakeShot(const std::array<float, 6>& shot)
{
    const Vector3 direction(shot[3], shot[4], shot[5]);
    const float length = direction.Length();
    if (length > 1e-6f)
        GetRemoteShot() = {true, {Vector3(shot[0], shot[1], shot[2]), direction * (1.0f / length)}};
}

// Where the user stands and looks when it uses the item: the view carried forward by its rates
// over the time on the way.
template <class R>
void TakeView(const HandlerLinks& links, const Message& message, const R& record, Character* user)
{
    const float transit = TransitSeconds(links, message);
    user->ApplyRemoteMove(record.position.x, record.position.y, record.position.z, message.time, record.time);
    user->SetPitch(protocol::PitchFromByte(record.pitch) + record.pitchRate * transit);
    user->SetYaw(protocol::YawFromByte(record.yaw) + record.yawRate * transit);
}

// An item used (or its secondary use) on another machine.
template <class R>
Refusal ApplyUse(const HandlerLinks& links, Shell& shell, const Message& message, const R& record, std::uint16_t actor,
                 bool secondary)
{
    Character* user = nullptr;
    Item* item = nullptr;
    if (Refusal why = ResolveOwnItem(record.character, record.item, actor, false, user, item); !why.empty())
        return why;
    if (std::fabs(record.pitchRate) > kFastestTurn || std::fabs(record.yawRate) > kFastestTurn)
        return "turn rate out of range";
    if (auto* weapon = dynamic_cast<WeaponItem*>(item)) {
        TakeShot(record.shot);
        // A weapon starts from the ammunition it had on the user's machine before the use.
        if constexpr (requires { record.settings; })
            TakeSettings(*weapon, record.settings);
    }
    user->SelectItemIfNewer(item, message.time);
    TakeView(links, message, record, user);
    NoteUse(shell, *user, secondary ? "uses the secondary of" : "uses", *item);
    if (secondary)
        item->UseSecondary(true);
    else
        item->BeginUse(true);
    GetRemoteShot().pending = false;
    return {};
}

Refusal ApplyEndUse(SessionRoster& roster, Shell& shell, const protocol::EndUseItemRecord& record, std::uint16_t actor)
{
    Character* user = nullptr;
    CarriedItem* item = nullptr;
    if (Refusal why = ResolveOwnItem(record.character, record.item, actor, false, user, item); !why.empty())
        return why;
    // The local player's own items end their use here. A weapon that stopped by itself here
    // (its burst ran out first) still takes the ammunition the user's machine ended with.
    if (user == roster.Roster().controlledCharacter)
        return {};
    auto* weapon = dynamic_cast<WeaponItem*>(item);
    if (weapon)
        TakeSettings(*weapon, record.settings);
    NoteUse(shell, *user, "stops using", *item,
            weapon ? ", " + std::to_string(weapon->GetCartridges()) + " cartridges left" : std::string());
    if (item->IsInUse())
        item->EndUse();
    return {};
}

} // namespace

void RegisterClientItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                         Shell& shell)
{
    dispatcher.OnRecord<protocol::UseItemRecord>(
        protocol::UseItem, ClientOnly<protocol::UseItemRecord>(mission, [links, &shell](Message& message, const auto& record) {
            return ApplyUse(links, shell, message, record, NoPlayer, false);
        }));
    dispatcher.OnRecord<protocol::SecondaryUseRecord>(
        protocol::SecondaryUse,
        ClientOnly<protocol::SecondaryUseRecord>(mission, [links, &shell](Message& message, const auto& record) {
            return ApplyUse(links, shell, message, record, NoPlayer, true);
        }));
    dispatcher.OnRecord<protocol::EndUseItemRecord>(
        protocol::EndUseItem,
        ClientOnly<protocol::EndUseItemRecord>(mission, [mission, &shell](Message&, const auto& record) {
            return ApplyEndUse(mission.roster, shell, record, NoPlayer);
        }));
    dispatcher.OnRecord<protocol::GrenadeThrownRecord>(
        protocol::GrenadeThrown,
        ClientOnly<protocol::GrenadeThrownRecord>(mission, [&shell](Message&, const auto& record) {
            return ApplyThrow(shell, record, NoPlayer);
        }));
    dispatcher.OnRecord<protocol::SelectItemRecord>(
        protocol::SelectItem, ClientOnly<protocol::SelectItemRecord>(mission, [](Message& message, const auto& record) {
            return ApplySelectItem(message, record, NoPlayer);
        }));
    dispatcher.OnRecord<protocol::WeaponModeRecord>(
        protocol::WeaponMode, ClientOnly<protocol::WeaponModeRecord>(mission, [](Message&, const auto& record) {
            return ApplyAmmunition(record, NoPlayer);
        }));
    dispatcher.OnRecord<protocol::ExplosiveRemovedRecord>(
        protocol::ExplosiveRemoved,
        ClientOnly<protocol::ExplosiveRemovedRecord>(mission, [](Message&, const auto& record) { return ApplyDetonated(record); }));
    // The host placed a bomb: the same bomb here, under the host's identifier, with the time it
    // spent on the way taken off its timer.
    dispatcher.OnRecord<protocol::TimedExplosivePlacedRecord>(
        protocol::TimedExplosive,
        ClientOnly<protocol::TimedExplosivePlacedRecord>(mission, [links](Message& message, const auto& record) -> Refusal {
            TimedChargeItem* charge = nullptr;
            if (Refusal why = ResolveCharge(record, NoPlayer, charge); !why.empty())
                return why;
            if (record.bomb == GameObject::NoID || ResolveObject(record.bomb))
                return "bomb identifier " + Id(record.bomb) + " is in use";
            if (TimedBomb* bomb = charge->PlaceBomb(TimeLeft(record.timer, TransitSeconds(links, message))))
                bomb->SetNetworkID(record.bomb);
            return {};
        }));
    // Another player's drop, or the host's word that a vehicle is destroyed (nobody drops one by
    // hand): its armour is gone and its driver leaves it.
    dispatcher.OnRecord<protocol::DropItemRecord>(
        protocol::DropItem,
        ClientOnly<protocol::DropItemRecord>(mission, [mission, &shell](Message&, const auto& record) -> Refusal {
            if (auto* vehicle = Resolve<VehicleItem>(record.object)) {
                vehicle->SetArmor(0.0f);
                return {};
            }
            return ApplyDrop(mission.level, shell, record, NoPlayer);
        }));
}

void RegisterHostItems(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission,
                       Shell& shell)
{
    dispatcher.OnPair<protocol::UseItemRecord>(HostPair<protocol::UseItemRecord>(
        links, [links, &shell](Message& message, const auto& record, std::uint16_t actor) {
            return ApplyUse(links, shell, message, record, actor, false);
        }));
    dispatcher.OnPair<protocol::SecondaryUseRecord>(HostPair<protocol::SecondaryUseRecord>(
        links, [links, &shell](Message& message, const auto& record, std::uint16_t actor) {
            return ApplyUse(links, shell, message, record, actor, true);
        }));
    dispatcher.OnPair<protocol::EndUseItemRecord>(HostPair<protocol::EndUseItemRecord>(
        links, [mission, &shell](Message&, const auto& record, std::uint16_t actor) {
            return ApplyEndUse(mission.roster, shell, record, actor);
        }));
    dispatcher.OnPair<protocol::GrenadeThrownRecord>(HostPair<protocol::GrenadeThrownRecord>(
        links, [&shell](Message&, const auto& record, std::uint16_t actor) { return ApplyThrow(shell, record, actor); }));
    dispatcher.OnPair<protocol::SelectItemRecord>(HostPair<protocol::SelectItemRecord>(
        links,
        [](Message& message, const auto& record, std::uint16_t actor) { return ApplySelectItem(message, record, actor); }));
    dispatcher.OnPair<protocol::WeaponModeRecord>(HostPair<protocol::WeaponModeRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t actor) { return ApplyAmmunition(record, actor); }));
    // A client's explosive only asked: it goes off here and everywhere, the asker's machine too.
    dispatcher.OnPair<protocol::ExplosiveRemovedRecord>(HostPair<protocol::ExplosiveRemovedRecord>(
        links,
        [](Message&, const auto& record, std::uint16_t) { return ApplyDetonated(record); }));
    dispatcher.OnPair<protocol::DropItemRecord>(HostPair<protocol::DropItemRecord>(
        links, [mission, &shell](Message&, const auto& record, std::uint16_t actor) {
            return ApplyDrop(mission.level, shell, record, actor);
        }));
    // Every timed charge of a network game is placed here, the host's own too, and the bomb's
    // identifier goes to everybody with the time left.
    dispatcher.OnRecord<protocol::PlaceTimedExplosiveRecord>(
        protocol::TimedExplosive, [links](Message& message, const protocol::PlaceTimedExplosiveRecord& record) {
            const std::uint16_t own = links.ownSlot ? links.ownSlot() : NoPlayer;
            const std::uint16_t actor = message.sender == own ? NoPlayer : message.sender;
            TimedChargeItem* charge = nullptr;
            if (Refusal why = ResolveCharge(record, actor, charge); !why.empty())
                return message.Refuse(std::move(why));
            const float timer = TimeLeft(record.timer, TransitSeconds(links, message));
            TimedBomb* bomb = charge->PlaceBomb(timer);
            if (!bomb)
                return message.Refuse("timed charge " + Id(record.explosive) + " could not be placed");
            protocol::TimedExplosivePlacedRecord placed{.placer = record.placer,
                                                        .value = record.value,
                                                        .explosive = record.explosive,
                                                        .timer = timer,
                                                        .bomb = bomb->NetworkID()};
            const std::vector<std::uint8_t> bytes =
                protocol::Encode(placed, protocol::TimedExplosive, links.now ? links.now() : message.time);
            if (links.toClients)
                links.toClients(bytes.data(), bytes.size(), NoPlayer, message.row->sendToClients);
        });
}

} // namespace handlers
