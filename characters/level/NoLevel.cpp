/*
 * Answers every service query the way a world without a running level would. Queries return
 * nothing, zero, false or an empty list, and commands are ignored. The exceptions follow a little
 * state or a fixed rule: the field of view that was last set, the world camera's position,
 * hostility between different characters, and deleting an item directly.
 */
#include "characters/level/NoLevel.h"

#include "characters/objects/CarriedItem.h"
#include "engine/camera/Camera.h"
#include "world/World.h"

namespace {

// Close to the largest float, it stands for both "no ground below" and an endless far distance.
constexpr float kNoSurface = 3.4e38f;

// Each list type gets one function-local static, so the returned reference stays valid for the
// program's whole life.
template <typename List>
const List& Empty()
{
    static const List none;
    return none;
}

} // namespace

// It is built on the first call and shared by every RunningLevel lookup that finds no service.
NoLevel& NoLevel::Answers()
{
    static NoLevel answers;
    return answers;
}

bool NoLevel::IsAutomatic(CarriedItem&) { return false; }
bool NoLevel::IsAutoRifle(CarriedItem&) { return false; }
bool NoLevel::IsMachineGun(CarriedItem&) { return false; }
bool NoLevel::HasScope(CarriedItem&) { return false; }
bool NoLevel::IsMelee(CarriedItem&) { return false; }
bool NoLevel::IsAntiTank(CarriedItem&) { return false; }
bool NoLevel::IsReloading(CarriedItem&) { return false; }
bool NoLevel::IsOutOfAmmunition(CarriedItem&) { return false; }
float NoLevel::Range(CarriedItem&) { return 0.0f; }
// A dropped weapon keeps the magazines it holds: an item with 3 magazines reports 3.
int NoLevel::DropMagazines(CarriedItem& item) { return item.GetMagazines(); }
int NoLevel::VehicleType(CarriedItem&) { return -1; }
float NoLevel::VehicleHalfLength(CarriedItem&) { return 0.0f; }
void NoLevel::AimVehicleAt(CarriedItem&, const Vector3&) {}
void NoLevel::DriveVehicleTo(CarriedItem&, const Vector3&) {}
void NoLevel::StopVehicle(CarriedItem&) {}
void NoLevel::ResetVehicleTurret(CarriedItem&) {}
bool NoLevel::VehicleTurretOrientation(CarriedItem&, Matrix3&) { return false; }
bool NoLevel::VehicleBlockedAhead(CarriedItem&, float) { return false; }

NetworkRole NoLevel::Role() const { return NetworkRole::SinglePlayer; }
CharacterServerSettings NoLevel::ServerSettings() { return {}; }
std::uint32_t NoLevel::Time() { return 0; }
void NoLevel::SendEncoded(const protocol::EncodedRecord&, protocol::Direction) {}
void NoLevel::SendPendingRecords() {}

SquadRoster* NoLevel::CurrentSquadRoster() { return nullptr; }
void NoLevel::TakeControl(Character*) {}
Character* NoLevel::CharacterUnderCrosshair(int) { return nullptr; }
Character* NoLevel::CharacterUnderPointer(int, int, int) { return nullptr; }
int NoLevel::PickMoveTarget(Vector3*, Character**) { return 0; }
bool NoLevel::PickGroundUnderPointer(int, int, Vector3*) { return false; }
void NoLevel::SetGroundMarker(const Vector3*) {}
bool NoLevel::GetGroundMarker(Vector3*) { return false; }
void NoLevel::SetCommandView(bool) {}
void NoLevel::LeftCommandView(Character*) {}

float NoLevel::CameraFieldOfView() { return fieldOfView; }
// The stored value is what CameraFieldOfView returns next, so a zoom works without a mission
// camera; it starts at π/4.
void NoLevel::SetCameraFieldOfView(float radians) { fieldOfView = radians; }
bool NoLevel::HeldItemInput(CarriedItem*, int, int) { return true; }
bool NoLevel::TakePointerOffset(int*, int*) { return false; }
// The options' middle sensitivity, not inverted.
void NoLevel::LookSensitivity(float& horizontal, float& vertical, bool& invert)
{
    horizontal = vertical = 1.0f;
    invert = false;
}
bool NoLevel::IsInputBlocked() { return false; }
bool NoLevel::IsMovementFrozen() { return false; }

// Slot 2 gives "Player 2".
std::string NoLevel::PlayerName(int slot) { return "Player " + std::to_string(slot); }
int NoLevel::VoiceSet(int) { return 0; }

bool NoLevel::CampaignActive() { return false; }
float NoLevel::SquadSkill(int, int) { return 1.0f; }
void NoLevel::CampaignAddStat(int, float) {}
void NoLevel::CampaignAddMorale(int, float) {}
void NoLevel::CampaignClearBonusFlags() {}
void NoLevel::CampaignClearSquadBonusFlag() {}
void NoLevel::EnemyKilled(Character*, Character*, const char*) {}
void NoLevel::CountFireKill(std::uint16_t) {}

void NoLevel::PlayerDamaged(Character*) {}
void NoLevel::StealFlag(CarriedItem*, Character*) {}
void NoLevel::MissionItemDropped(Character*, CarriedItem*, int, int) {}
void NoLevel::SyncRandomSeed() {}

Vector3 NoLevel::CameraPosition()
{
    // Without a level the world's camera is the one that looks.
    const World* world = World::Current();
    // With no current world, or a world without a camera, the position is the origin.
    return world && world->camera ? world->camera->position : Vector3{};
}

Character* NoLevel::CurrentPlayer() { return nullptr; }
float NoLevel::GroundHeight(const Vector3&) { return kNoSurface; }
const std::vector<Character*>& NoLevel::Characters() { return Empty<std::vector<Character*>>(); }
CarriedItem* NoLevel::RidingVehicle(Character*) { return nullptr; }
// Only a character set against itself is spared. Any two different pointers, null among them,
// count as hostile.
bool NoLevel::AreHostile(Character* attacker, Character* victim) { return attacker != victim; }
bool NoLevel::IsDistanceCulling() { return false; }
bool NoLevel::IsTutorial() { return false; }
void NoLevel::AddLooseItem(CarriedItem*) {}
void NoLevel::RemoveLooseItem(CarriedItem*) {}
// With no loose-item list to leave, the item is freed here, so the caller must not touch it
// afterwards. Deleting null does nothing.
void NoLevel::DeleteItem(CarriedItem* item) { delete item; }

// -1 means no set was found. DefaultAnimationSet uses the same value for "no default".
int NoLevel::FindAnimationSet(const char*) { return -1; }
int NoLevel::AnimationSetCount() { return 0; }
// The template character of no level loads its one set from the rifle folder.
const char* NoLevel::AnimationSetName(int) { return "Rifle"; }
int NoLevel::DefaultAnimationSet() { return -1; }

WaypointGraph* NoLevel::Waypoints() { return nullptr; }
const AIStats* NoLevel::Stats() { return nullptr; }
// Shares the no-surface value, so distance never cuts anything off.
float NoLevel::CameraFar() { return kNoSurface; }
float NoLevel::CameraFogStart() { return 1.0f; }
bool NoLevel::PickLine(HitResult&, float, PickFilterCallback, Character*, Character*) { return false; }
bool NoLevel::TilePropertyValue(const Vector3&, float*) { return false; }
int NoLevel::LightingCondition() { return 0; }
int NoLevel::PrecipitationKind() { return 0; }
const std::vector<Vector3>& NoLevel::SmokeClouds() { return Empty<std::vector<Vector3>>(); }
const std::vector<std::vector<Character*>>& NoLevel::Squads() { return Empty<std::vector<std::vector<Character*>>>(); }
const std::vector<Character*>* NoLevel::CurrentSquad() { return nullptr; }

const char* NoLevel::VoiceFolder() { return "Sound/Voice"; }
// The event is discarded, so VisitEvents never has anything to visit.
void NoLevel::AddEvent(const Vector3&, float, Character*, float, bool) {}
void NoLevel::VisitEvents(const std::function<void(const MissionEventView&)>&) {}
const std::vector<GameObject*>& NoLevel::Alarms() { return Empty<std::vector<GameObject*>>(); }
void NoLevel::SoundAlarm(GameObject*) {}
float NoLevel::AlarmSoundTime(GameObject*) { return 0.0f; }
