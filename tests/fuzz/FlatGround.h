/*
 * Stands in for the game world when vehicles are made outside it. The ground is the plane at
 * height 0 with its normal pointing straight up, and there is no water, no structure and no
 * player. Picks never hit, camera, message and particle requests are ignored, and every lookup
 * finds nothing. The world's half extent is 10000, and SceneRoot hands out a scene node owned by
 * this object.
 */
#pragma once

// A flat, dry, empty ground at height 0 for the vehicles the fuzzing entries make.

#include "engine/scene/SceneNode.h"
#include "items/vehicles/VehicleServices.h"

namespace readers {

class FlatGround final : public VehicleServices {
public:
    // Ground is reported only for points at or above height 0, so a point under the plane finds no
    // ground below it.
    bool GroundBelow(const Vector3& point, float& height, Vector3& normal) override
    {
        height = 0.0f;
        normal = Vector3(0.0f, 1.0f, 0.0f);
        return point.y >= 0.0f;
    }
    bool GroundIsStructure(const Vector3&) override { return false; }
    bool WaterHeight(const Vector3&, float&) override { return false; }
    bool Pick(const Vector3&, const Vector3&, float, float&) override { return false; }
    // The root lives as long as the FlatGround, so anything attached to it must not outlive this
    // object.
    SceneNode* SceneRoot() override { return &root; }
    void AddParticleEffect(qParticle*) override {}
    void RemoveParticleEffect(qParticle*) override {}
    Character* LocalPlayer() override { return nullptr; }
    void ShowMessage(const char*, int) override {}
    MapObject* FindVehicleObject(int) override { return nullptr; }
    int VehiclePropID(MapObject*) override { return -1; }
    Character* SquadMember(Character*, int) override { return nullptr; }
    const char* KeyAction(int) override { return nullptr; }
    bool IsActionDown(const char*) override { return false; }
    void PlaceCamera(const Vector3&, const Vector3&) override {}
    Vector3 CameraPosition() override { return Vector3(); }
    void ReturnCamera(Character*, const Vector3&) override {}
    float WorldHalfExtent() override { return 10000.0f; }
    // Each vehicle searches its gears and reads its model by itself.
    GearSearchMemo* GearSearches() override { return nullptr; }
    VehiclePartsMemo* PreparedParts() override { return nullptr; }

private:
    SceneNode root;
};

} // namespace readers
