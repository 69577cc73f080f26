/*
 * Reads the object's "enemyvehicle" line, or else its "enemytank" line, as keyword, file, model,
 * script and weapon, then builds an enemy driver from it and seats him in the vehicle. It returns
 * null for a missing line, a missing weapon or a name too long, logging the last two. A driver who
 * cannot take the wheel is still returned, standing where he was placed.
 */
#include "mission/loading/EnemyVehicleDriver.h"

#include "characters/body/Character.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MathConstants.h"
#include "engine/scene/SceneNode.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/loading/MapCharacterPlacement.h"
#include "mission/loading/MapPopulation.h"
#include "mission/props/CharacterProps.h"
#include "mission/services/MissionVehicles.h"
#include "world/map/MapObject.h"

#include <sstream>
#include <string>

Character* MakeEnemyVehicleDriver(MissionVehicles& vehicles, MapCharacterPlacement& placement, MapObject& object,
                                  PassengerVehicleItem& vehicle)
{
    const char* line = object.HasPropText("enemyvehicle");
    if (line == nullptr)
        line = object.HasPropText("enemytank");
    if (line == nullptr)
        return nullptr;
    std::istringstream tokens(line);
    std::string keyword, file, model, script, weapon;
    tokens >> keyword >> file >> model >> script >> weapon;
    // The weapon is the fifth token, so it is empty whenever the line holds fewer than five words.
    if (weapon.empty()) {
        LogToEngine("The %s line of %s names no driver's model, AI script and weapon: \"%s\"; it has no driver",
                    keyword.c_str(), vehicle.name, line);
        return nullptr;
    }
    // A name exactly as long as its size is refused too; only shorter names pass.
    if (model.size() >= std::size_t(CharacterProp::PathSize) || script.size() >= std::size_t(CharacterProp::PathSize) ||
        weapon.size() >= std::size_t(CharacterProp::ItemNameSize)) {
        LogToEngine("The %s line of %s holds a name too long for a driver; it has no driver", keyword.c_str(), vehicle.name);
        return nullptr;
    }

    const MapCharacterOrders orders = ReadVehicleDriverOrders(object);
    const char* names[] = {"Knife", weapon.c_str()};
    Character* driver = CreateMapEnemy(model.c_str(), script.c_str(), names, 2);
    // Ally is cleared so that the map enemy never counts as an ally.
    driver->roles &= ~Character::Ally;
    ApplyMapEnemyOrders(driver, orders);
    placement.PlaceMapCharacter(driver, object, orders, names, 2);
    // He was at the wheel before the level began: no engine start is heard for him.
    vehicle.announceEntry = false;
    if (!vehicles.Enter(vehicle, *driver)) {
        // Restored so that a later entry into this vehicle is announced as usual.
        vehicle.announceEntry = true;
        LogToEngine("The driver of %s could not take its wheel; he stands beside it", vehicle.name);
        return driver;
    }
    // He stands on the ground under his vehicle until its first frame seats him: that is where
    // the level's start save finds him.
    if (vehicle.body) {
        const Vector3 at = vehicle.body->position;
        // The ground is sought from boxSizes.y plus 10 above the body's position.
        const float ground = placement.GetGroundHeight(Vector3(at.x, at.y + vehicle.boxSizes.y + 10.0f, at.z));
        // With no ground found the driver keeps the position his placement gave him.
        if (ground != kNoHit)
            driver->SetPosition(at.x, ground, at.z);
    }
    return driver;
}
