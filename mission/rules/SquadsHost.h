#pragma once

class CarriedItem;
class Device;
class GameMode;
class Item;
struct Vector3;

// What the squads ask of the mission they play in, beside the parts they are made with: the
// running game mode, the mission's result, the level's ground, the item factory and the loose
// items' removal, the device for the portraits, the view a member taken under control starts with, and whether the game runs.
// The mission answers.
class SquadsHost {
public:
    // The network game's rules while a level holds them; null otherwise.
    virtual GameMode* Mode() const = 0;
    virtual int GetMissionResult() const = 0;
    virtual void SetMissionResult(int code) = 0;
    // The walkable surface under the point; 3.4e38 when there is none up to the top of the map.
    virtual float GetGroundHeight(const Vector3& point) const = 0;
    // A new item of the definition's name; null for a name without definition.
    virtual Item* CreateItem(const char* name) = 0;
    virtual void DeleteItem(CarriedItem* item) = 0;
    virtual void ResetViewState() = 0;
    // The controlled member goes back to the view his player chose (death changes it).
    virtual void RestoreChosenViewMode() = 0;
    // The game runs: no map change set, no countdown, the mission the current screen.
    virtual bool CanSave() const = 0;
    // The device the local squad's portraits are made on; null without one.
    virtual Device* RenderDevice() const = 0;

protected:
    ~SquadsHost() = default;
};
