#pragma once

class CarriedItem;
class Character;
class GameObject;
struct HitResult;

// What the crosshair meets in the running level: the centre ray of the view, the loose items and
// the characters along a ray.
class LevelPicks {
public:
    virtual ~LevelPicks() = default;

    // The ray through the screen's centre, begun 3 along from the camera; false without a camera.
    virtual bool GetCenterRay(HitResult& ray) const = 0;
    // The nearest loose item the ray hits, its distance left in the ray record; null for none.
    virtual CarriedItem* RayCastItems(HitResult& ray) = 0;
    // The nearest live character the ray hits, except the ignored one (filter -1: any; else
    // character kinds 2, 4, 8 in its low bits, 0x10 also the dead); the record gets the hit.
    virtual Character* RayCastObjects(HitResult& ray, GameObject* ignored, int filter) = 0;
};
