#pragma once

class Character;
class MapObject;
struct MapCharacterOrders;
struct Vector3;

// What places a character made for the map in the running level: at the object with the orders,
// under the scene root, given the named items, and entered in the character list.
class MapCharacterPlacement {
public:
    virtual ~MapCharacterPlacement() = default;

    virtual Character* PlaceMapCharacter(Character* character, MapObject& object, const MapCharacterOrders& orders,
                                         const char* const* names, int itemCount) = 0;
    // The height of the walkable surface under the point; kNoHit when there is none.
    virtual float GetGroundHeight(const Vector3& point) const = 0;
};
