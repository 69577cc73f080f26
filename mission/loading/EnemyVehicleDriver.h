#pragma once

class Character;
class MapObject;
class MapCharacterPlacement;
class MissionVehicles;
class PassengerVehicleItem;

// The driver of an enemy's vehicle, whose object says "enemyvehicle" (or "enemytank") <vehicle
// file> <driver's model> <driver's AI script> <driver's weapon>: an enemy with a knife and the
// weapon, placed at the object under the object's orders as the map's characters are, entered in
// the character list and put at the vehicle's wheel. Null, with a log line, when the object is no
// enemy's vehicle or its line lacks a name.
// The level places him and the level's vehicles seat him.
Character* MakeEnemyVehicleDriver(MissionVehicles& vehicles, MapCharacterPlacement& placement, MapObject& object,
                                  PassengerVehicleItem& vehicle);
