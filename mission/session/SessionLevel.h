#pragma once

class Camera;
class MissionHud;
class MissionVehicles;
struct ItemDefinition;
struct Vector3;

// What the network's records reach of the running level itself: its camera, its vehicles, the
// HUD's state, the item definitions and the start point.
class SessionLevel {
public:
    virtual ~SessionLevel() = default;

    // Null while no level is loaded.
    virtual Camera* LevelCamera() const = 0;
    virtual MissionVehicles* Vehicles() const = 0;
    virtual const MissionHud& Hud() const = 0;
    // Null for an unknown name or without the campaign's registry.
    virtual const ItemDefinition* FindItemDefinition(const char* name) const = 0;
    // The map's start point; false when the map has none.
    virtual bool FindStartPoint(Vector3& position) = 0;
};
