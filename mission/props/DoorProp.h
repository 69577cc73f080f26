#pragma once

#include <cstdint>
#include <memory>

#include "characters/objects/GameObject.h"
#include "engine/core/Matrix.h"
#include "engine/core/PtrList.h"
#include "world/props/Prop.h"

class CarriedItem;
class Character;
class MapObject;
class Sound3D;

// "door" [open] [speed] [locked] [number] [open sound] [close sound]: a door that swings about
// the vertical axis between closed (angle 0) and open (speed x pi/2), turning at speed x 2 radians
// a second. It is a game object too, so that saved games and network messages name it by id.
class DoorProp : public Prop, public GameObject {
public:
    DoorProp();
    ~DoorProp() override;

    std::uint32_t Parse(MapObject* object, const char* line) override;
    void Update(MapObject* object, float dt) override;
    void Detach(MapObject* object) override;
    std::uint32_t GetFlags() override { return PropUpdate; }

    // Starts opening a closed door or closing an open one, with its sound; false while it is
    // locked or still moving.
    bool Toggle();
    // The state as a saved game or the host sends it; the object turns to the angle.
    void SetState(bool open, bool moving, bool locked, float angle);
    // A living character used the item on the door (a key, a pick): he takes back the item he held
    // before, the item is no longer in use, the door is unlocked and starts to swing, and the item's
    // sound plays where he stands. Nothing without a door or a character; without an item the door
    // only swings (and stays shut while locked).
    static void UseItemOn(CarriedItem* item, DoorProp* door, Character* character);
    // The sound of the way the door now swings (open or close), at the door.
    void PlaySwingSound() { PlayAt(open ? openSound.get() : closeSound.get()); }

    std::uint8_t open = 0, moving = 0, locked = 0;
    float angle = 0.0f; // radians
    float speed = 1.0f;
    std::int32_t number = 10;
    // A saved game's placement value for the door, kept as it was read so that it is written back
    // unchanged.
    std::int32_t placement = 0;
    std::unique_ptr<Sound3D> openSound, closeSound;
    MapObject* object = nullptr;
    Matrix3 baseRotation;

private:
    void Turn();
    void PlayAt(Sound3D* sound);
    bool listed = false;
};

Prop* DoorPropFactory();
// Every live door, newest first.
PtrListOf<DoorProp>& DoorPropList();
