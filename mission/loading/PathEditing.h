#pragma once

class Character;
class GameObject;
class Squad;
struct HitResult;
struct Vector3;

// What the path editor asks of the running level beyond walking and stepping it (RunningMission):
// the aim at the screen's centre, the character on a ray, a character's squad, a free spot to
// stand on, and the patrol paths written back. The mission implements it.
class PathEditing {
public:
    virtual bool GetCenterRay(HitResult& ray) const = 0;
    // The nearest live character the ray hits, except the ignored one (filter -1: any).
    virtual Character* RayCastObjects(HitResult& ray, GameObject* ignored, int filter) = 0;
    // Null for a character in no squad.
    virtual Squad* FindSquadOf(const Character* character) const = 0;
    // Moves a spawn position off what stands there.
    virtual void AdjustSpawnPosition(Vector3& position) = 0;
    // Writes the characters' paths beside the map.
    virtual void SavePatrolPaths() = 0;

protected:
    PathEditing() = default;
    ~PathEditing() = default;
};
