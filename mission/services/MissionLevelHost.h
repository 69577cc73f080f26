#pragma once

#include "engine/core/HitResult.h"

#include <cstdint>

class CampaignLink;
class CarriedItem;
class Character;
class GameObject;
struct PtrListNode;
struct Vector3;

// What the running level's services ask of the mission that runs the level, beyond the data its
// parts hold: the campaign it is played in, the world's queries and effects that span the level's
// characters, items and vehicles, and the view's state the player's controls depend on.
class MissionLevelHost {
public:
    // The campaign installed by the program, running or not; null when none is.
    virtual CampaignLink* InstalledCampaign() const = 0;
    // The installed campaign while it runs; null outside a campaign.
    virtual CampaignLink* ActiveCampaign() const = 0;

    virtual CarriedItem* RayCastItems(HitResult& ray) = 0;
    virtual Character* RayCastObjects(HitResult& ray, GameObject* ignored, int filter) = 0;
    virtual bool PickLine(HitResult& ray, float maxDistance, PickFilterCallback filter, Character* observer,
                          Character* source) = 0;
    virtual bool TilePropertyValue(const Vector3& point, float* value) const = 0;
    virtual float GetGroundHeight(const Vector3& point) const = 0;
    virtual bool GetCenterRay(HitResult& ray) const = 0;
    virtual bool IsNearStartPoint(const Vector3& position, float radius) const = 0;
    virtual bool AreHostile(Character* attacker, Character* victim) const = 0;
    virtual void DeleteItem(CarriedItem* item) = 0;
    virtual PtrListNode* AddNoiseEvent(const Vector3& at, float loudness, Character* source, float countdown,
                                       bool flag) = 0;
    virtual void ApplyExplosion(const Vector3& centre, int damage, float radius, Character* source, bool shieldTest,
                                std::uint16_t sourceItem, const Vector3& direction, float angle) = 0;
    virtual void PlaceGroundMarker(const Vector3& point) = 0;

    virtual int GetMissionResult() const = 0;
    virtual int HudItemColumn() const = 0;
    virtual bool UsesMousePointer() const = 0;
    virtual void ResetViewState() = 0;
    virtual void RestoreChosenViewMode() = 0;
    virtual void DrawRectangle(float x1, float y1, float x2, float y2, std::uint32_t colour) = 0;

protected:
    ~MissionLevelHost() = default;
};
