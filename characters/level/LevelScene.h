#pragma once

#include <vector>

#include "engine/core/Vector.h"

class CarriedItem;
class Character;
class ParticleEffectCache;

// What the running level answers about its world, ground, characters and hostility, and the
// loose items lying in it. The mission implements it (mission/services/MissionScene.h); with no level,
// NoLevel answers. What a level must answer is pure; the cache and the developer switches answer
// here as a level without them does.
class LevelScene {
public:
    virtual ~LevelScene() = default;

    // The camera position (distance fade, level of detail, whether animations run).
    virtual Vector3 CameraPosition() = 0;
    // The character the local human controls (the camera follows it); may be null.
    virtual Character* CurrentPlayer() = 0;
    // Height of the walkable surface below the point: the terrain or a map object's floor (a bridge,
    // a roof), probing upward when nothing lies below; 3.4e38 when there is none.
    virtual float GroundHeight(const Vector3& point) = 0;
    // Every character of the level (the contact test walks it).
    virtual const std::vector<Character*>& Characters() = 0;
    // The vehicle a rider sits in (its protection shields the rider), null when none.
    virtual CarriedItem* RidingVehicle(Character* rider) = 0;
    // Whether the attacker may hurt the victim.
    virtual bool AreHostile(Character* attacker, Character* victim) = 0;
    // The mission's own friendly-fire flags (a network game's settings are read apart): friendly
    // area damage, on in a game played alone; everybody hostile, off without a level.
    virtual bool IsFriendlyAreaDamage() { return true; }
    virtual bool IsEveryoneHostile() { return false; }
    // The level's flags: distance culling (the normal camera), the tutorial. Whether a network
    // game runs is the session's to say (NetworkSession).
    virtual bool IsDistanceCulling() = 0;
    virtual bool IsTutorial() = 0;
    // The loose-item list: a dropped item goes to its front, a picked-up one leaves it; a deleted
    // world item leaves it and is deleted.
    virtual void AddLooseItem(CarriedItem* item) = 0;
    virtual void RemoveLooseItem(CarriedItem* item) = 0;
    virtual void DeleteItem(CarriedItem* item) = 0;
    // The level's particle definitions, so that each soldier's effects read no file again; null
    // (no level) reads the files for each one.
    virtual ParticleEffectCache* ParticleEffects() { return nullptr; }
    // The developer switches on the character the local human plays: hits that leave it whole
    // (god mode), and a body that the AI neither sees nor hears. Off without a level.
    virtual bool IsSpared(const Character* victim) { return false; }
    virtual bool IsUnseen(const Character* source) { return false; }
    // Whether one of the map's triggers with that ID has fired (it stops an explosion prop). None
    // has without a level.
    virtual bool HasTriggerFired(int triggerId) { return false; }
    // Whether the level's play shows: its screen is the current one and the game runs unpaused (a
    // proximity text shows only then). Not without a level.
    virtual bool IsPlayShown() { return false; }
};
