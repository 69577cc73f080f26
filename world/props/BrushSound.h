#pragma once

class MapObject;
class Sound3D;

// What a map-object prop offers a character brushing past it: how near the character must come
// and the sound to play there. The mission's sound props implement it; the character code finds
// them among an object's props without knowing the mission layer.
class BrushSound {
public:
    virtual ~BrushSound() = default;
    // The reach about the object (the prop's radius times the object's scale).
    virtual float BrushReach(const MapObject& object) const = 0;
    // Starts whatever the brush sets off besides the sound (a sway) and gives the sound, or null.
    virtual Sound3D* Brush() = 0;
};
