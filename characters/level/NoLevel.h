#pragma once

#include "characters/level/CampaignStatistics.h"
#include "characters/player/GameModeNotices.h"
#include "characters/ai/AILevelView.h"
#include "characters/body/AnimationSets.h"
#include "characters/body/BodySounds.h"
#include "characters/enemy/EnemyEvents.h"
#include "characters/level/LevelScene.h"
#include "characters/level/NetworkSession.h"
#include "characters/player/PlayerControls.h"
#include "characters/player/SquadCommandView.h"
#include "characters/player/SquadRecords.h"
#include "characters/level/WeaponQueries.h"

// The answers of the services when no level runs (and for a service a running level does not
// hand over): the world as the objects find it before a mission starts. Tests derive their fakes
// from it and answer only what they look at. What every level must answer is written here; the
// answers of a level without a feature (its sounds, voices, chit-chat, caches, markers and
// developer switches) are the services' own.
//  - weapons: none of the kinds, never reloading, no range, no vehicle; a dropped weapon keeps
//    the magazines it has.
//  - network: this machine plays alone (neither hosts nor is a client), the clock reads 0, the server settings
//    are those of a fresh record, nothing is sent and the generator is never reseeded.
//  - scene: the current world's camera, no player, no ground (3.4e38), no characters, no vehicle,
//    everyone may hurt everyone else, no culling, no tutorial; no loose-item
//    list (a deleted item is simply deleted).
//  - animation sets: none found and no default set; a character loads its one set from "Rifle".
//  - AI: no graph, no table, an endless far distance (no fog), nothing blocks a line, no tile
//    properties, day, no rain, no smoke and no squads.
//  - enemies: the voice folder "Sound/Voice", no events and no alarms (an event raised goes
//    nowhere), silent alarms.
//  - the squad: no current squad, nothing under the crosshair or the pointer, no move marker, no
//    command view to switch; the camera's field of view is the last one set (pi/4 at first); the
//    held item does not consume input, no pointer to read, input neither blocked nor frozen;
//    "Player <slot>" with voice set 0; no campaign (skill 1.0), no counters and no game mode to
//    tell.
class NoLevel : public WeaponQueries,
                public NetworkSession,
                public NetworkRoleSource,
                public LevelScene,
                public AnimationSets,
                public BodySounds,
                public AILevelView,
                public EnemyEvents,
                public SquadCommandView,
                public PlayerControls,
                public SquadRecords,
                public CampaignStatistics,
                public GameModeNotices {
public:
    // The one instance the running level falls back on.
    static NoLevel& Answers();

    bool IsAutomatic(CarriedItem& item) override;
    bool IsAutoRifle(CarriedItem& item) override;
    bool IsMachineGun(CarriedItem& item) override;
    bool HasScope(CarriedItem& item) override;
    bool IsMelee(CarriedItem& item) override;
    bool IsAntiTank(CarriedItem& item) override;
    bool IsReloading(CarriedItem& item) override;
    bool IsOutOfAmmunition(CarriedItem& item) override;
    float Range(CarriedItem& item) override;
    int DropMagazines(CarriedItem& item) override;
    int VehicleType(CarriedItem& item) override;
    float VehicleHalfLength(CarriedItem& item) override;
    void AimVehicleAt(CarriedItem& item, const Vector3& point) override;
    void DriveVehicleTo(CarriedItem& item, const Vector3& point) override;
    void StopVehicle(CarriedItem& item) override;
    void ResetVehicleTurret(CarriedItem& item) override;
    bool VehicleTurretOrientation(CarriedItem& item, Matrix3& out) override;
    bool VehicleBlockedAhead(CarriedItem& item, float reach) override;

    NetworkRole Role() const override;
    CharacterServerSettings ServerSettings() override;
    std::uint32_t Time() override;
    void SendEncoded(const protocol::EncodedRecord& record, protocol::Direction direction) override;
    void SendPendingRecords() override;

    SquadRoster* CurrentSquadRoster() override;
    void TakeControl(Character* member) override;
    Character* CharacterUnderCrosshair(int filter) override;
    Character* CharacterUnderPointer(int x, int y, int filter) override;
    int PickMoveTarget(Vector3* point, Character** character) override;
    bool PickGroundUnderPointer(int x, int y, Vector3* point) override;
    void SetGroundMarker(const Vector3* point) override;
    bool GetGroundMarker(Vector3* position) override;
    void SetCommandView(bool commandView) override;
    void LeftCommandView(Character* character) override;

    float CameraFieldOfView() override;
    void SetCameraFieldOfView(float radians) override;
    bool HeldItemInput(CarriedItem* item, int kind, int value) override;
    bool TakePointerOffset(int* dx, int* dy) override;
    void LookSensitivity(float& horizontal, float& vertical, bool& invert) override;
    bool IsInputBlocked() override;
    bool IsMovementFrozen() override;

    std::string PlayerName(int slot) override;
    int VoiceSet(int slot) override;

    bool CampaignActive() override;
    float SquadSkill(int slot, int skill) override;
    void CampaignAddStat(int counter, float value) override;
    void CampaignAddMorale(int slot, float amount) override;
    void CampaignClearBonusFlags() override;
    void CampaignClearSquadBonusFlag() override;
    void EnemyKilled(Character* victim, Character* squadKiller, const char* weaponName) override;
    void CountFireKill(std::uint16_t burner) override;

    void PlayerDamaged(Character* soldier) override;
    void StealFlag(CarriedItem* flag, Character* character) override;
    void MissionItemDropped(Character* soldier, CarriedItem* item, int squadNumber, int team) override;

    void SyncRandomSeed() override;

    Vector3 CameraPosition() override;
    Character* CurrentPlayer() override;
    float GroundHeight(const Vector3& point) override;
    const std::vector<Character*>& Characters() override;
    CarriedItem* RidingVehicle(Character* rider) override;
    bool AreHostile(Character* attacker, Character* victim) override;
    bool IsDistanceCulling() override;
    bool IsTutorial() override;
    void AddLooseItem(CarriedItem* item) override;
    void RemoveLooseItem(CarriedItem* item) override;
    void DeleteItem(CarriedItem* item) override;

    int FindAnimationSet(const char* name) override;
    int AnimationSetCount() override;
    const char* AnimationSetName(int index) override;
    int DefaultAnimationSet() override;

    WaypointGraph* Waypoints() override;
    const AIStats* Stats() override;
    float CameraFar() override;
    float CameraFogStart() override;
    bool PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                  Character* source) override;
    bool TilePropertyValue(const Vector3& point, float* value) override;
    int LightingCondition() override;
    int PrecipitationKind() override;
    const std::vector<Vector3>& SmokeClouds() override;
    const std::vector<std::vector<Character*>>& Squads() override;
    const std::vector<Character*>* CurrentSquad() override;

    const char* VoiceFolder() override;
    void AddEvent(const Vector3& position, float radius, Character* source, float value, bool flag) override;
    void VisitEvents(const std::function<void(const MissionEventView& entry)>& visit) override;
    const std::vector<GameObject*>& Alarms() override;
    void SoundAlarm(GameObject* alarm) override;
    float AlarmSoundTime(GameObject* alarm) override;

private:
    // Without a mission camera the field of view is kept here, so that a zoom still moves it.
    float fieldOfView = 0.7853982f;
};
