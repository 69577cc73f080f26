#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"

class Character;
class GearSearchMemo;
class MapObject;
class SceneNode;
class VehiclePartsMemo;
class qParticle;

// What a vehicle asks of the running level: the ground under its wheels, the water it drowns in,
// the scene it is drawn in, the network role and the local player (its body collides with the
// world through the collision query, over the scene the mission registers there). The mission
// implements it and hands it to every vehicle it makes, so a vehicle cannot exist without one.
class VehicleServices {
public:
    virtual ~VehicleServices() = default;

    // The ground's height and unit normal below the point (searched downward from the point);
    // false where there is no ground.
    virtual bool GroundBelow(const Vector3& point, float& height, Vector3& normal) = 0;
    // The floor below the point: the nearest surface under it, the terrain's or a map object's (a
    // bridge, a slab, a roof), with its unit normal; false where there is none. Where the level
    // keeps no map objects it is the ground.
    virtual bool FloorBelow(const Vector3& point, float& height, Vector3& normal)
    {
        return GroundBelow(point, height, normal);
    }
    // True when the ground below the point is a map object (a structure) rather than terrain.
    virtual bool GroundIsStructure(const Vector3& point) = 0;
    // The water surface's height at x, z; false where there is no water.
    virtual bool WaterHeight(const Vector3& point, float& height) = 0;
    // A ray from origin along the unit direction; true with the distance when solid geometry lies
    // within reach.
    virtual bool Pick(const Vector3& origin, const Vector3& direction, float reach, float& distance) = 0;
    // Where a driven vehicle's body is drawn.
    virtual SceneNode* SceneRoot() = 0;
    // The mission's running particle effects: added ones are drawn and owned by the list.
    virtual void AddParticleEffect(qParticle* effect) = 0;
    virtual void RemoveParticleEffect(qParticle* effect) = 0;
    // The character this machine's player steers, null without one.
    virtual Character* LocalPlayer() = 0;
    // A notice on the screen for the time in ms.
    virtual void ShowMessage(const char* text, int milliseconds) = 0;
    // The pointer's offset from the screen centre, the pointer put back there; false without one.
    virtual bool TakePointerOffset(int& dx, int& dy)
    {
        (void)dx, (void)dy;
        return false;
    }
    // The mouse look's horizontal and vertical sensitivity factors and whether the vertical look
    // is inverted, as the player's options give them.
    virtual void LookSensitivity(float& horizontal, float& vertical, bool& invert)
    {
        horizontal = vertical = 1.0f;
        invert = false;
    }
    // True the first time a tank is taken in the program's run (its controls are then explained),
    // false ever after.
    virtual bool TakeTankHint() { return false; }
    // The mission's first/third-person flag (the view a level starts the player in), read and set.
    virtual int ViewFlag() { return 0; }
    virtual void SetViewFlag(int flag) { (void)flag; }
    // The map object whose vehicle prop carries the identifier, null for none.
    virtual MapObject* FindVehicleObject(int linkID) = 0;
    // The identifier of the object's vehicle prop, -1 when it has none.
    virtual int VehiclePropID(MapObject* object) = 0;
    // The squad member at index (0 up) of the soldier a player steers, on this machine or another;
    // null past the last one, and for a soldier no player steers or one without a squad.
    virtual Character* SquadMember(Character* leader, int index) = 0;
    // The bound action name of a key code ("Use Item in World", "Move Forward"...), null for none.
    virtual const char* KeyAction(int key) = 0;
    // Whether a key bound to the action is down for the local player.
    virtual bool IsActionDown(const char* action) = 0;
    // Puts the mission camera at a world position looking along a forward direction (y kept
    // level); the driver's camera hangs from the scene's root, not from the character.
    virtual void PlaceCamera(const Vector3& position, const Vector3& forward) = 0;
    // Puts the mission camera at a world position turned by the rotation (rows right, up,
    // forward): a view that tilts with the vehicle or looks down at the gun.
    virtual void PlaceCameraTurned(const Vector3& position, const Matrix3& rotation)
    {
        PlaceCamera(position, Vector3(rotation(2, 0), rotation(2, 1), rotation(2, 2)));
    }
    // The camera's position in its parent's frame.
    virtual Vector3 CameraPosition() = 0;
    // Hangs the mission camera from the character again at a position in its frame, unturned.
    virtual void ReturnCamera(Character* character, const Vector3& position) = 0;
    // Half the world's extent in x and z (characters put out beyond it go to the origin).
    virtual float WorldHalfExtent() = 0;
    // The level's record of gear searches, so that vehicles of one engine curve and gear count
    // search once per level; null where each vehicle searches by itself.
    virtual GearSearchMemo* GearSearches() = 0;
    // The level's record of prepared vehicle model parts, so that each model is read once per
    // level; null where each vehicle reads its model.
    virtual VehiclePartsMemo* PreparedParts() = 0;
    // The name of the player whose soldier the character is, as the driver's passenger list
    // shows it; empty where the level knows no players.
    virtual std::string PlayerName(Character* character)
    {
        (void)character;
        return {};
    }
    // The item name the vehicle goes by, from the name its file gives: that of the item
    // definition of the name in any case, which the level makes when there is none, so that the
    // kill lines of the vehicle's kills name it; the name itself where the level keeps no
    // definitions.
    virtual std::string VehicleItemName(const std::string& vehicleName) { return vehicleName; }
};
