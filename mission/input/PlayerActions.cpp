#include "mission/MissionState.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "protocol/Angles.h"
#include "protocol/CombatRecords.h"
#include "engine/core/EngineLog.h"
#include "characters/player/Player.h"
#include "characters/player/SquadRoster.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "items/GrenadeItem.h"
#include "mission/input/GrenadeChoice.h"
#include "items/Item.h"
#include "items/ItemDefinition.h"
#include "items/WeaponItem.h"
#include "items/KnifeItem.h"
#include "items/PlainItems.h"
#include "items/explosives/ChargeItems.h"
#include "media/Sound2D.h"
#include "media/Sound3D.h"
#include "mission/input/UseTarget.h"
#include "mission/props/AlarmProp.h"
#include "mission/props/DoorProp.h"
#include "mission/props/TriggerProps.h"
#include "world/map/MapObject.h"
#include "platform/os/Clock.h"
#include "renderer/Device.h"
#include "world/World.h"
#include "platform/os/Path.h"
#include "mission/services/MissionVehicles.h"
#include "items/vehicles/PassengerVehicleItem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr const char* QuickSavePath = "Saves/QuickSave.sav";
constexpr const char* TutorialMission = "Missions/Tutorial.mis";
constexpr int InvertInventoryScrolling = 26; // option index
constexpr int PendingDisplayTime = 1500;
constexpr int HeldSelectionDelay = 1000000;
constexpr int StunnedLoopAction = 38; // the action a stunned character repeats

template <typename Kind>
CarriedItem* FindCarried(const Character& character)
{
    for (CarriedItem* item : character.GetInventory())
        if (dynamic_cast<Kind*>(item))
            return item;
    return nullptr;
}

// The carried item before or after the reference in inventory order, wrapping around.
CarriedItem* StepInventory(const Character& character, CarriedItem* reference, bool forward)
{
    const std::vector<CarriedItem*>& inventory = character.GetInventory();
    if (inventory.empty())
        return nullptr;
    const int count = int(inventory.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (inventory[std::size_t(i)] == reference)
            index = i;
    if (index < 0)
        return inventory.front();
    return inventory[std::size_t((index + (forward ? 1 : count - 1)) % count)];
}

// The n-th carried item of the numbered slots (slot class 2), 0-based.
CarriedItem* NumberedSlotItem(const Character& character, int n)
{
    for (CarriedItem* item : character.GetInventory())
        if (item->GetSlotKind() == 2 && n-- == 0)
            return item;
    return nullptr;
}

// A map object's answer to the use action: an alarm sounds, a door opens or closes (a locked one
// rattles), a type 2 trigger hands over its item, a type 3 trigger fires under the objectives'
// rule. False when the object has nothing to use.
bool UseMapObject(MissionState& mission, Character& player, MapObject& object)
{
    if (auto* alarm = static_cast<AlarmProp*>(object.FindProp(AlarmPropFactory)); alarm && alarm->state) {
        AlarmProp::Trigger(alarm->state.get(), true);
        return true;
    }
    if (auto* door = static_cast<DoorProp*>(object.FindProp(DoorPropFactory))) {
        if (door->Toggle()) {
            // The other machines take the door's state as it starts to swing.
            RunningLevel::Network().Send(protocol::DoorStateRecord::Of(std::uint16_t(door->GetID()), door->open,
                                                                       door->moving, door->locked, door->angle),
                                         protocol::Direction::Server());
        } else if (door->locked && mission.audio.doorLocked) {
            const Vector3 at = object.GetPosition();
            mission.audio.doorLocked->SetPosition(at.x, at.y, at.z, Sound::NoPlay);
            mission.audio.doorLocked->Play();
        }
        return true;
    }
    auto* trigger = static_cast<TriggerProp*>(object.FindProp(TriggerPropFactory));
    if (!trigger)
        return false;
    if (trigger->triggerType == 2) {
        if (player.GetInventory().size() >= 8 || trigger->triggered || TriggerProp::Lock())
            return true;
        // The item is made first: a trigger whose item cannot be made stays unfired.
        Item* item = mission.CreateItem(trigger->itemName);
        if (!item) {
            LogToEngine("Couldn't make item %s for trigger %d", trigger->itemName, trigger->triggerID);
            return true;
        }
        if (!player.PickUpItem(item, false)) {
            mission.DeleteItem(item);
            return true;
        }
        trigger->Fire(2);
        return true;
    }
    if (trigger->triggerType == 3) {
        if (mission.UseTriggerAllowed(trigger->triggerID))
            trigger->Fire(3);
        return true;
    }
    return false;
}

// The player gets into the vehicle when it takes him, and the others are told.
void EnterAndTell(MissionState& mission, PassengerVehicleItem& vehicle, Character& player)
{
    if (mission.level.vehicles && mission.level.vehicles->Enter(vehicle, player))
        // Its seat state left blank: the receivers seat the character as their own use would.
        RunningLevel::Network().Send(protocol::EnterVehicleRecord{.vehicle = std::uint16_t(vehicle.GetID()),
                                                                  .character = std::uint16_t(player.GetID())},
                                     protocol::Direction::Server());
}

// "Use Item in World": the nearest of the map object, loose item or character under the
// crosshair, within the use's reach. A vehicle is entered, another map object answers as
// UseMapObject says; an item is picked up under the one pick-up rule; a character gets its use
// marker, and when he sits in a vehicle the player boards it if it takes him.
void UseObjectUnderCrosshair(MissionState& mission, Character& player)
{
    const UseTarget target = FindUseTarget(mission, mission.level, player, -1);
    if (!target.inReach)
        return;
    if (target.vehicle) {
        EnterAndTell(mission, *target.vehicle, player);
        return;
    }
    if (target.object) {
        UseMapObject(mission, player, *target.object);
        return;
    }
    if (target.item) {
        // A weapon whose magazines are taken goes from the level: its id is read first. A client
        // of a game it does not host only asks here: the host's word back makes the pick-up.
        const std::int16_t item = target.item->GetID();
        if (mission.squads.PickUpFlag(target.item, &player, true))
            RunningLevel::Network().Send(
                protocol::PickUpFlagRecord{.character = std::uint16_t(player.GetID()), .flag = std::uint16_t(item)},
                protocol::Direction::Server());
        return;
    }
    const auto at = std::find(mission.level.characters.begin(), mission.level.characters.end(), target.character);
    const std::size_t index = std::size_t(at - mission.level.characters.begin());
    if (index < sizeof mission.level.useMarkers)
        mission.level.useMarkers[index] = 1;
    if (PassengerVehicleItem* vehicle = mission.level.vehicles ? mission.level.vehicles->RidingVehicle(target.character) : nullptr)
        EnterAndTell(mission, *vehicle, player);
}

// The player takes the item in hand; in a network game the others are told first, so that what
// selecting it sends (a laid charge's direction) reaches them after it.
void SelectAndTell(Character& player, CarriedItem* item)
{
    if (IsNetworkGame())
        RunningLevel::Network().Send(
            protocol::SelectItemRecord{.character = std::uint16_t(player.GetID()),
                                       .item = std::uint16_t(item ? item->GetID() : std::int16_t(-1))},
            protocol::Direction::Server());
    player.SelectItem(item);
}

// The item the player is about to switch to, with its display; held, the switch waits for the
// release, which has it taken at once.
void MakePending(MissionControls& controls, CarriedItem* item, bool pressed, int releasedDelay)
{
    if (!item)
        return;
    controls.pendingItem = item;
    controls.pendingItemDisplayTime = PendingDisplayTime;
    controls.pendingItemDelay = pressed ? HeldSelectionDelay : releasedDelay;
    controls.switchPendingNow = !pressed;
}

std::uint8_t CountByte(int count) { return std::uint8_t(std::clamp(count, 0, 255)); }

// An item's two settings as the other machines take them: a weapon's cartridges and magazines.
std::array<std::uint8_t, 2> ItemSettings(CarriedItem& item)
{
    auto* weapon = dynamic_cast<WeaponItem*>(&item);
    if (!weapon)
        return {};
    return {CountByte(weapon->GetCartridges()), CountByte(weapon->GetMagazines())};
}

// The local player's use of his held item as the others replay it: where he stood and looked,
// the item's settings before the use, and the shot it fired (none for a use without a shot).
void SendUse(Character& player, CarriedItem& item, const std::array<std::uint8_t, 2>& before, bool secondary,
             const ShotRay& shot, bool fired)
{
    ItemUseReport use;
    if (Player* soldier = AsPlayer(&player)) {
        use.view = soldier->MovementReport();
    } else {
        use.view.character = std::int16_t(player.GetID());
        use.view.position = player.position;
        use.view.pitch = player.GetPitch();
        use.view.yaw = player.GetYaw();
    }
    use.item = std::int16_t(item.GetID());
    use.settings[0] = before[0];
    use.settings[1] = before[1];
    if (fired) {
        use.shotOrigin = shot.origin;
        use.shotDirection = shot.direction;
    }
    const std::array<float, 6> ray{use.shotOrigin.x,    use.shotOrigin.y,    use.shotOrigin.z,
                                   use.shotDirection.x, use.shotDirection.y, use.shotDirection.z};
    NetworkSession& network = RunningLevel::Network();
    const std::uint8_t pitch = protocol::PitchToByte(use.view.pitch);
    const std::uint8_t yaw = protocol::YawToByte(use.view.yaw);
    if (secondary)
        network.Send(protocol::SecondaryUseRecord{.time = network.Time(), .character = std::uint16_t(use.view.character),
                                                  .item = std::uint16_t(use.item), .pitch = pitch, .yaw = yaw,
                                                  .pitchRate = use.view.pitchRate, .yawRate = use.view.yawRate,
                                                  .position = use.view.position, .shot = ray},
                     protocol::Direction::Server());
    else
        network.Send(protocol::UseItemRecord{.time = network.Time(), .character = std::uint16_t(use.view.character),
                                             .item = std::uint16_t(use.item), .pitch = pitch, .yaw = yaw,
                                             .pitchRate = use.view.pitchRate, .yawRate = use.view.yawRate,
                                             .position = use.view.position,
                                             .settings = {use.settings[0], use.settings[1]}, .shot = ray},
                     protocol::Direction::Server());
}

// Whether a use fired a shot here: the last local shot changed while it ran.
struct ShotWatch {
    ShotRay before = GetLastLocalShot();
    bool Fired() const
    {
        const ShotRay& now = GetLastLocalShot();
        return (now.origin - before.origin).LengthSquared() > 0.0f ||
               (now.direction - before.direction).LengthSquared() > 0.0f;
    }
};

// The fire action: pressed, it takes the pending item into the hands or else uses the held one;
// released, it stops using it. A network game tells the others each step: the use with its
// shot, then the throw of a grenade in hand or the end of another item's use.
void UseOrSelectPending(MissionControls& controls, Character& player, bool pressed)
{
    const bool networked = IsNetworkGame();
    CarriedItem* held = player.GetHeldItem();
    if (!pressed) {
        if (networked && held) {
            auto* grenade = dynamic_cast<GrenadeItem*>(held);
            if (grenade && grenade->IsInUse() && grenade->holdTime < GrenadeItem::kThrown) {
                // The hold time goes as the bits of its float.
                RunningLevel::Network().Send(
                    protocol::GrenadeThrownRecord{.thrower = std::uint16_t(player.GetID()),
                                                  .grenade = std::uint16_t(grenade->GetID()),
                                                  .value = std::bit_cast<std::uint32_t>(float(grenade->holdTime))},
                    protocol::Direction::Server());
                player.StopUsingHeldItem();
                return;
            }
        }
        player.StopUsingHeldItem();
        if (networked && held && player.GetHeldItem() == held) {
            const std::array<std::uint8_t, 2> after = ItemSettings(*held);
            RunningLevel::Network().Send(protocol::EndUseItemRecord{.character = std::uint16_t(player.GetID()),
                                                                    .item = std::uint16_t(held->GetID()),
                                                                    .settings = {after[0], after[1]}},
                                         protocol::Direction::Server());
        }
        return;
    }
    if (controls.pendingItem) {
        SelectAndTell(player, controls.pendingItem);
        controls.pendingItem = nullptr;
        controls.pendingItemDisplayTime = 0;
        return;
    }
    if (!held)
        return;
    const std::array<std::uint8_t, 2> before = ItemSettings(*held);
    const ShotWatch shot;
    if (player.UseHeldItem(false) && networked && player.GetHeldItem() == held)
        SendUse(player, *held, before, false, GetLastLocalShot(), shot.Fired());
}

// The secondary use of the held item; one the others replay (a single shot, a launched grenade)
// goes to them when it succeeds.
void UseSecondary(Character& player)
{
    auto* held = dynamic_cast<Item*>(player.GetHeldItem());
    if (!held)
        return;
    const ShotWatch shot;
    if (held->UseSecondary(false) && IsNetworkGame() && held->IsSecondaryUseNetworked() &&
        player.GetHeldItem() == held)
        SendUse(player, *held, ItemSettings(*held), true, GetLastLocalShot(), shot.Fired());
}

// Releasing the secondary use: the others take a weapon's ammunition as it is now (another item
// has none to tell), then the item ends that use.
void EndSecondaryUse(Character& player)
{
    auto* held = dynamic_cast<Item*>(player.GetHeldItem());
    if (!held)
        return;
    if (auto* weapon = dynamic_cast<WeaponItem*>(held); weapon && IsNetworkGame())
        RunningLevel::Network().Send(
            protocol::WeaponModeRecord{.character = std::uint16_t(player.GetID()),
                                       .item = std::uint16_t(held->GetID()),
                                       .mode = {CountByte(weapon->GetCartridges()), CountByte(weapon->GetMagazines())}},
            protocol::Direction::Server());
    held->EndSecondaryUse();
}

// A grenade in the hands goes back to the item held before it; otherwise a carried grenade is
// taken, of the grenade slots' class first.
void ToggleGrenade(Character& player)
{
    CarriedItem* held = player.GetHeldItem();
    if (held && held->IsGrenade()) {
        GameObject* previous = GameObject::GetByID(held->previousItemID);
        SelectAndTell(player, previous && previous->objectType == GameObject::ItemType
                                  ? static_cast<CarriedItem*>(previous)
                                  : nullptr);
        return;
    }
    if (CarriedItem* grenade = ChooseGrenade(player.GetInventory()))
        SelectAndTell(player, grenade);
}

// The next or previous inventory item becomes the pending one, unless the held one is in use.
void StepPendingItem(MissionControls& controls, Character& player, bool forward)
{
    CarriedItem* held = player.GetHeldItem();
    if (held && held->IsInUse())
        return;
    // A stunned soldier fumbles no item out.
    if (player.currentAction == StunnedLoopAction)
        return;
    // A driver's wheel steps reach here after his vehicle has used them (the tank aims with them):
    // taking another item would put him out of the vehicle.
    if (held && held->category == CarriedItem::Vehicle)
        return;
    if (Options::Instance()->GetOption(InvertInventoryScrolling))
        forward = !forward;
    if (CarriedItem* next = StepInventory(player, controls.pendingItem ? controls.pendingItem : held, forward)) {
        controls.pendingItem = next;
        controls.pendingItemDisplayTime = PendingDisplayTime;
        controls.pendingItemDelay = 3000;
        controls.switchPendingNow = false;
    }
}

// Drops the pending item, or the held one when none is pending, at the player's feet, unless its
// kind may not be dropped. The other machines drop it too, so that it lies there as a pick-up
// under the same identifier: a client's drop goes through the host, the host's to its clients.
void DropPendingOrHeldItem(MissionControls& controls, const MissionAudio& audio,
                           const std::function<const ItemDefinition*(const char*)>& findDefinition,
                           Character& player)
{
    CarriedItem* item = controls.pendingItem ? controls.pendingItem : player.GetHeldItem();
    if (!item || !DroppableByHand(*item, findDefinition ? findDefinition(item->name) : nullptr))
        return;
    if (item == controls.pendingItem)
        controls.pendingItem = nullptr;
    player.DropItem(item, player.position);
    if (IsNetworkGame())
        RunningLevel::Network().Send(protocol::DropItemRecord{.object = std::uint16_t(item->GetID())},
                                     protocol::Direction::From(IsNetworkServerActive()));
    if (audio.dropItem) {
        const int handle = audio.dropItem->Play();
        audio.dropItem->SetPosition(player.position.x, player.position.y, player.position.z, handle);
    }
}

// "Change Formation": shows the formation display, or steps it on while it shows; past the last
// formation it closes. Only a leader of two or more has formations.
void StepFormationDisplay(MissionControls& controls, const MissionHud& hud, Character& player)
{
    Player* leader = AsPlayer(&player);
    SquadRoster* roster = leader ? leader->GetSquad() : nullptr;
    if (!roster || roster->GetMemberCount() < 2)
        return;
    if (controls.formationDisplay > 0.0f) {
        if (++controls.formationDisplayIndex >= hud.formationIconCount) {
            controls.formationDisplayIndex = 0;
            controls.formationDisplay = 0.0f;
            return;
        }
    } else {
        // Opened afresh, the chooser shows the formation the squad walks in: a press that only
        // looks changes nothing.
        controls.formationDisplayIndex = hud.currentFormation;
    }
    controls.formationDisplay = 2.0f;
}

// The item selection keys (knife, weapons, numbered slots, binoculars, first aid); false for any
// other action.
bool SelectItemByKey(MissionControls& controls, Character& player, int action, bool pressed)
{
    switch (action) {
    case 38:
        MakePending(controls, FindCarried<KnifeItem>(player), pressed, 100);
        return true;
    case 39:
        MakePending(controls, player.GetPrimaryWeapon(), pressed, 100);
        return true;
    case 40:
        MakePending(controls, player.GetSecondaryWeapon(), pressed, 100);
        return true;
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
        MakePending(controls, NumberedSlotItem(player, action - 41), pressed, 100);
        return true;
    case 46:
        if (pressed) {
            CarriedItem* binoculars = FindCarried<BinocularsItem>(player);
            if (binoculars && binoculars != player.GetHeldItem())
                SelectAndTell(player, binoculars);
        }
        return true;
    case 47:
        MakePending(controls, FindCarried<FirstAidItem>(player), pressed, 1);
        return true;
    default:
        return false;
    }
}

} // namespace

bool MissionState::AllowsQuickSaves() const
{
    return !session.IsNetworkGame() && !platform::os::SamePathName(session.missionFile, TutorialMission);
}

void MissionState::PerformAction(int action, bool pressed)
{
    if (action < 0 || action >= Options::ActionCount)
        return;
    // These are the actions of a living local player; a dead one acts only through the respawn
    // request of a network game.
    Character* player = roster.controlledCharacter;
    if (!player)
        return;
    if (player->health <= 0) {
        // A model chosen since the squad was made may bring the player back as a new squad;
        // that deletes the dead soldier, so nothing reads him after.
        if (action == 10 && pressed && !match.IsPaused() && session.IsNetworkGame())
            squads.AnswerRespawnFire([this] { return ReenterWithNewModel(); });
        return;
    }
    // An item the player no longer carries (dropped, taken, deleted) is no longer pending.
    if (controls.pendingItem && !player->OwnsItem(controls.pendingItem))
        controls.pendingItem = nullptr;
    if (SelectItemByKey(controls, *player, action, pressed))
        return;

    switch (action) {
    case 4:
    case 5:
        // A turn key's press or release goes to the others at once, as the movement keys' do.
        if (Player* soldier = AsPlayer(player))
            soldier->sendNow = 1;
        break;
    case 7:
    case 8:
    case 9:
        if (pressed) {
            int target = action - 7;
            if ((action == 8 && player->posture == Character::Crouching) ||
                (action == 9 && player->posture == Character::Prone))
                target = Character::Standing;
            player->SetPosture(target);
        }
        break;
    case 10:
        UseOrSelectPending(controls, *player, pressed);
        break;
    case 11:
        // Secondary fire sets off the charges this character laid before it reaches the held item.
        if (!pressed)
            EndSecondaryUse(*player);
        else if (DetonateChargesOf(player, level.looseItems) == 0)
            UseSecondary(*player);
        break;
    case 12:
        if (pressed)
            ToggleGrenade(*player);
        break;
    case 14:
        if (pressed)
            UseObjectUnderCrosshair(*this, *player);
        break;
    case 15:
    case 16:
        if (pressed)
            StepPendingItem(controls, *player, action == 16);
        break;
    case 17:
        if (pressed)
            DropPendingOrHeldItem(controls, audio, links.findItemDefinition, *player);
        break;
    case 18:
        if (pressed && hud.overheadMap && hud.overheadMap->HasImage()) {
            hud.overheadMap->ToggleShown();
            if (audio.mapSound)
                audio.mapSound->Play();
        }
        break;
    case 28:
        if (pressed)
            StepFormationDisplay(controls, hud, *player);
        break;
    case 29:
        ShowRadialMenu(pressed, !pressed);
        break;
    case 31:
        // A network game's server may keep everybody in first person.
        if (pressed && player->viewMode != 2 && !(session.IsNetworkGame() && match.Rules().noThirdPerson)) {
            player->CycleViewMode();
            level.viewValue = player->viewMode;
        }
        break;
    case 32:
        if (pressed && AllowsQuickSaves() && missionResult == MissionResult::Running)
            QuickSave();
        break;
    default:
        // Movement, reload, zoom and the squad orders are read by the per-frame input and the
        // squad leader, which in a network game also send the movement and the orders.
        break;
    }
}

void MissionState::QuickSave()
{
    controls.saveTime = platform::os::Milliseconds();
    saves.fields.StampSaveTime();
    // A failed save must never end the mission: it is reported and play goes on.
    std::string failure;
    try {
        if (!Save(QuickSavePath))
            failure = "the file could not be written";
    } catch (const q3DError& error) {
        failure = error.GetText();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    Application* application = Application::Instance();
    if (failure.empty()) {
        application->ShowMessageText(2000, "Game Saved");
        return;
    }
    LogToEngine("Quick save to %s failed: %s", QuickSavePath, failure.c_str());
    application->ShowMessage(8000, "Quick save failed: %s", failure.c_str());
}

void MissionState::QuickLoad()
{
    if (!AllowsQuickSaves())
        return;
    if (!PackFileCanOpen(QuickSavePath)) {
        Application::Instance()->ShowMessageText(3000, "Quick Save file not found");
        return;
    }
    LoadSavedGame(QuickSavePath);
}
