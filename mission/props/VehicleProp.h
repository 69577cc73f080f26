#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Matrix.h"
#include "engine/core/PtrList.h"
#include "engine/core/Vector.h"
#include "world/props/Prop.h"

class MapObject;
struct Material;

// "vehicle <file>" or "tank <file>": the object is where a vehicle of that vehicle file stands when
// the level begins. The prop keeps the placement, the vehicle's type name (the file's first line)
// and its number among the level's vehicles, and draws a blob shadow under the object, sized to
// its model.
class VehicleProp : public Prop {
public:
    static constexpr std::size_t kTypeNameSize = 32;

    VehicleProp();
    ~VehicleProp() override;
    VehicleProp(const VehicleProp&) = delete;
    VehicleProp& operator=(const VehicleProp&) = delete;

    std::uint32_t Parse(MapObject* object, const char* line) override;
    void PreDraw(MapObject* object, float dt) override;
    void Detach(MapObject* object) override;
    std::uint32_t GetFlags() override { return PropPreDraw; }

    Vector3 position;                  // of the placement
    Matrix3 rotation;
    char typeName[kTypeNameSize] = {}; // the vehicle file's first line
    std::string file;                  // the vehicle file
    bool tank = false;
    Material* shadowMaterial = nullptr; // with its texture; null: no shadow
    std::uint8_t shadowVertices[4 * 32] = {}; // the quad: position, colour, texture corner
    Vector3 shadowScale;                // the model's x extent, 1, its z extent
    MapObject* object = nullptr;
    int number = -1;                    // the level's running count of vehicles
    std::uint8_t enemy = 0;

protected:
    // The placement, the file and its type name, the number and the object's collision; false
    // when the line names no file or one that cannot be read. keyword is what the line starts with
    // for the messages.
    bool ReadPlacement(MapObject* carrier, const std::string& vehicleFile, const char* keyword);
    void ReleaseShadow();
    // Numbers the prop and puts it on the vehicle list.
    void Enlist();

private:
    void BuildShadow(MapObject* carrier);
    void Unlist();
    bool listed = false;
};

// "enemyvehicle <file> <driver's model> <driver's AI script> <driver's weapon>" or "enemytank"
// with the same words: an enemy's vehicle with an enemy at its wheel. No shadow of its own.
class EnemyVehicleProp : public VehicleProp {
public:
    static constexpr std::size_t kNameSize = 256;

    std::uint32_t Parse(MapObject* object, const char* line) override;
    void PreDraw(MapObject*, float) override {}
    std::uint32_t GetFlags() override { return PropMarker; }

    char names[3][kNameSize] = {}; // the driver's model, AI script and weapon
};

Prop* VehiclePropFactory();
Prop* EnemyVehiclePropFactory();
// Every live vehicle prop of the level (own and enemy), newest first.
PtrListOf<VehicleProp>& VehiclePropList();
// The object carries the collision prop a vehicle's object needs, or its entry gets one in its
// first free prop line. All five lines taken throws q3DError naming the entry.
void RequireVehicleCollisionLine(MapObject& object);
