#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Matrix.h"
#include "items/vehicles/VehiclePartsMemo.h"
#include "items/vehicles/VehicleServices.h"
#include "physics/GearSearchMemo.h"

class CarriedItem;
class Character;
class MissionAudio;
class MissionLevel;
class MissionRoster;
class MissionSquads;
class PassengerVehicleItem;
struct ItemDefinition;

// The running level's vehicles: made from the map objects that carry a vehicle prop, placed on
// them, and answering what a vehicle asks of the level from the level's world, the controlled
// character's squad, the mission's sounds and the program's item definitions.
class MissionVehicles final : public VehicleServices {
public:
    // Finds or makes the item definition a vehicle goes by (empty: the vehicle keeps its name);
    // the mission's, which outlives the level.
    using DefinitionMaker = std::function<const ItemDefinition*(const char* vehicleName)>;
    MissionVehicles(MissionLevel& level, MissionRoster& roster, MissionSquads& squads, MissionAudio& audio,
                    const DefinitionMaker& vehicleDefinition);
    ~MissionVehicles() override;
    MissionVehicles(const MissionVehicles&) = delete;
    MissionVehicles& operator=(const MissionVehicles&) = delete;

    // One passenger vehicle for each vehicle object of the level, laid in the world's list of
    // loose items, which owns it (as a character owns the vehicle it drives); a vehicle that fails
    // to load is logged and left out; each one made is handed to the driver's maker (an enemy's
    // vehicle gets its driver there). Returns how many were made.
    using DriverMaker = std::function<void(MapObject& object, PassengerVehicleItem& vehicle)>;
    int CreateFromMap(const DriverMaker& makeDriver);
    // The level's passenger vehicles alive, in the order made.
    std::vector<PassengerVehicleItem*> All() const;
    // The level's vehicles alive in the order of their places on the map, which neither driving
    // nor a respawn changes: the order a saved game keeps them in.
    std::vector<PassengerVehicleItem*> InMapOrder() const;
    // Every driver and rider leaves his vehicle, as before a saved game is read: the saved
    // blocks of the characters and then of the vehicles seat them again.
    void PutEveryoneOut();
    // The character leaves the vehicle he drives or rides in, if any: put out beside it, the
    // vehicle left standing where it is.
    void TakeOut(Character& character);
    // Once every vehicle's saved block is read: each vehicle counts the seats its driver, its
    // riders and the driver's squad hold.
    void RecountSeats();
    // The vehicle whose placeholder is the object, null for none.
    PassengerVehicleItem* ForObject(const MapObject* object) const;
    // The vehicle a character drives or rides in, null for none: his own seat's, else, for a squad
    // member seated with his leader, the leader's.
    PassengerVehicleItem* RidingVehicle(const Character* character) const;
    // The vehicle a character drives or whose rider list holds him, null for none.
    PassengerVehicleItem* SeatedVehicle(const Character* character) const;
    // The use action on a vehicle's placeholder: the character drives it when nobody does, else
    // rides when a seat is free, the driver is of his team and the vehicle goes slower than one
    // may get out; one already in a vehicle stays there. True when it got in.
    bool Enter(PassengerVehicleItem& vehicle, Character& character);
    // A vehicle's place as the map laid it out, where a fresh one appears when its respawn time
    // comes, and the vehicle made there last.
    struct Spawn {
        MapObject* object = nullptr;
        std::string file;
        bool tank = false;
        Vector3 position;
        Matrix3 rotation;
        PassengerVehicleItem* current = nullptr;
    };
    const std::vector<Spawn>& Spawns() const { return spawns; }
    // Every vehicle whose respawn time has come by now (milliseconds clock) and that is not gone
    // for good is replaced by a fresh one at its spawn point, unless another spawn's vehicle stands
    // within 20 units of it; living characters within 15 units of the point are crushed. Returns
    // how many came back.
    int RespawnDue(std::uint32_t now);
    static constexpr float kSpawnBlockedSquared = 400.0f;
    static constexpr float kSpawnCrushSquared = 225.0f;

    bool GroundBelow(const Vector3& point, float& height, Vector3& normal) override;
    bool FloorBelow(const Vector3& point, float& height, Vector3& normal) override;
    bool GroundIsStructure(const Vector3& point) override;
    bool WaterHeight(const Vector3& point, float& height) override;
    bool Pick(const Vector3& origin, const Vector3& direction, float reach, float& distance) override;
    SceneNode* SceneRoot() override;
    void AddParticleEffect(qParticle* effect) override;
    void RemoveParticleEffect(qParticle* effect) override;
    Character* LocalPlayer() override;
    void ShowMessage(const char* text, int milliseconds) override;
    MapObject* FindVehicleObject(int linkID) override;
    int VehiclePropID(MapObject* object) override;
    Character* SquadMember(Character* leader, int index) override;
    bool TakePointerOffset(int& dx, int& dy) override;
    void LookSensitivity(float& horizontal, float& vertical, bool& invert) override;
    bool TakeTankHint() override;
    int ViewFlag() override;
    void SetViewFlag(int flag) override;
    const char* KeyAction(int key) override;
    bool IsActionDown(const char* action) override;
    void PlaceCamera(const Vector3& position, const Vector3& forward) override;
    void PlaceCameraTurned(const Vector3& position, const Matrix3& rotation) override;
    Vector3 CameraPosition() override;
    void ReturnCamera(Character* character, const Vector3& position) override;
    float WorldHalfExtent() override;
    GearSearchMemo* GearSearches() override { return &gearSearches; }
    VehiclePartsMemo* PreparedParts() override { return &preparedParts; }
    std::string PlayerName(Character* character) override;
    std::string VehicleItemName(const std::string& vehicleName) override;

private:
    // The terrain's surface below the point, or with the map objects' too (the floor).
    bool SurfaceBelow(const Vector3& point, float& height, Vector3& normal, bool objects);
    // A vehicle of the spawn's kind on its map object; logs and answers null when it fails to load.
    PassengerVehicleItem* Make(const Spawn& spawn);
    // Whether another spawn's vehicle stands within 20 units of this spawn's point.
    bool SpawnBlocked(const Spawn& spawn) const;
    void Respawn(Spawn& spawn);

    MissionLevel& level;
    MissionRoster& roster;
    MissionSquads& squads;
    MissionAudio& audio;
    const DefinitionMaker& vehicleDefinition;
    std::vector<Spawn> spawns;
    // Lives as long as the level's vehicles, so that a level loaded again searches again.
    GearSearchMemo gearSearches;
    // Likewise, so that a level loaded again reads its vehicle models again.
    VehiclePartsMemo preparedParts;
};

// The options record's mouse look: the horizontal and vertical sensitivity factors and whether the
// vertical look is inverted; what both the vehicles and the soldier's controls hand down.
void ReadOptionsLook(float& horizontal, float& vertical, bool& invert);

// Makes the level's vehicle services when it has none and the vehicles of its map.
void CreateMapVehicles(MissionLevel& level, MissionRoster& roster, MissionSquads& squads, MissionAudio& audio,
                       const MissionVehicles::DefinitionMaker& vehicleDefinition,
                       const MissionVehicles::DriverMaker& makeDriver);
