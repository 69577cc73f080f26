// Explosions, the noises the enemies hear, and the ground and camera-ray queries of the running
// mission.
#include "mission/MissionState.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "mission/rules/LooseItems.h"
#include "mission/rules/WorldObjectDamage.h"

#include "characters/objects/CarriedItem.h"
#include "characters/body/Character.h"
#include "characters/player/Player.h"
#include "engine/camera/Camera.h"
#include "engine/core/MathConstants.h"
#include "engine/mesh/MeshNode.h"
#include "engine/sprite/SpriteNode.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/services/MissionVehicles.h"
#include "mission/session/MissionNetwork.h"
#include "characters/level/NetworkSession.h"
#include "protocol/CombatRecords.h"
#include "renderer/Device.h"
#include "world/map/MapDescription.h"
#include "world/PickResult.h"
#include "world/World.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// The vehicle whose armour stands between a blast and the character: the one he drives or rides
// in (his squad leader's when seated with him); null for none or a wreck.
PassengerVehicleItem* Shelter(MissionVehicles& vehicles, const Character& character)
{
    if (!character.IsRiding())
        return nullptr;
    PassengerVehicleItem* vehicle = vehicles.RidingVehicle(&character);
    return vehicle && !vehicle->IsDestroyed() ? vehicle : nullptr;
}

// How far a blast reaches the item: where its ray along the blast's direction meets the item's
// own shape (the point it meets, out), else the straight distance to the item's position.
float ItemBlastDistance(CarriedItem& item, const Vector3& centre, const Vector3& direction, Vector3& hitPoint)
{
    const float length = direction.Length();
    if (length > 0.0f && std::isfinite(length)) {
        HitResult ray;
        ray.origin = centre;
        ray.direction = direction * (1.0f / length);
        if (item.IntersectRay(ray) && std::isfinite(ray.distance)) {
            hitPoint = ray.hitPoint;
            return ray.distance;
        }
    }
    return (item.position - centre).Length();
}

} // namespace

int MissionState::ExplosionDamage(int damage, float radius, float distance)
{
    if (radius <= 0.0f || !(distance < radius))
        return 0;
    const float share = 1.0f - std::max(0.0f, distance) / radius;
    return std::max(0, int(share * float(damage)));
}

bool MissionState::IsInBlastRange(const Vector3& point, const Vector3& centre, float radius, const Vector3& direction,
                                  float angle)
{
    const Vector3 offset = point - centre;
    const float distanceSquared = offset.LengthSquared();
    if (distanceSquared > radius * radius)
        return false;
    if (angle == 0.0f)
        return true;
    // A blast without a direction has no cone: the sphere alone decides.
    const float directionLength = direction.Length();
    if (directionLength <= 0.0f)
        return true;
    if (distanceSquared <= 0.0f)
        return true;
    const float cosine = std::clamp(offset.Dot(direction) / (std::sqrt(distanceSquared) * directionLength), -1.0f, 1.0f);
    return std::acos(cosine) < angle;
}

void MissionState::ApplyExplosion(const Vector3& centre, int damage, float radius, Character* source, bool shieldTest,
                                  std::uint16_t sourceItem, const Vector3& direction, float angle)
{
    if (damage < 1 || radius <= 0.0f)
        return;
    // "Explosions Hit All" off in a network game's settings spares the source's friends whatever
    // the mission's own switch says.
    const bool friendlyDamage = roster.areaDamage && !(session.IsNetworkGame() && !roster.settingsAreaDamage);
    const bool directed = direction.LengthSquared() > 0.0f;
    const std::int16_t sourceID = source ? source->GetID() : std::int16_t(-1);
    const std::vector<Character*> targets = level.characters; // a death may change the list
    for (Character* character : targets) {
        if (!friendlyDamage && source && !AreHostile(source, character))
            continue;
        Vector3 target;
        character->GetAimPoint(0, &target);
        target.y += 1.0f;
        if (!IsInBlastRange(target, centre, radius, direction, angle))
            continue;
        const Vector3 toTarget = target - centre;
        const float straight = toTarget.Length();
        if (shieldTest && level.world && straight > 0.0f) {
            HitResult ray;
            ray.origin = centre;
            ray.direction = toTarget * (1.0f / straight);
            PickResult hit;
            if (level.world->Pick(ray, &hit, straight, nullptr) && hit.distance < straight)
                continue;
        }
        // Along the blast's direction the body itself decides the distance; without a
        // direction (or a hit within the radius) the straight distance does.
        float distance = straight;
        Vector3 hitPoint = target;
        if (directed) {
            HitResult ray;
            ray.origin = centre;
            ray.direction = direction * (1.0f / direction.Length());
            if (character->IntersectRay(ray, 0) && ray.distance <= radius) {
                distance = ray.distance;
                hitPoint = ray.hitPoint;
            }
        }
        // A hit at the blast's rim rounds to nothing but still throws the body down and shocks it.
        const int amount = ExplosionDamage(damage, radius, distance);
        const Vector3 push = directed ? direction : toTarget;
        // A vehicle's own shell bursting at its muzzle spares those inside it; any other blast
        // reaches them through the vehicle's troop protection.
        if (PassengerVehicleItem* shelter = level.vehicles ? Shelter(*level.vehicles, *character) : nullptr)
            if (std::uint16_t(shelter->GetID()) == sourceItem)
                continue;
        const bool wasAlive = character->health > 0;
        character->TakeDamage(amount, hitPoint, push, nullptr, sourceItem == 0xFFFF ? -1 : int(sourceItem), sourceID,
                              false);
        if (character->health > 0) {
            // In a network game only the machine whose player set the blast off knocks the
            // survivors down; the others learn of it from his machine.
            const bool knocksDown = !session.IsNetworkGame() || (source && source->GetController() == Player::kLocalHuman);
            if (knocksDown && !(session.tutorial && character->kind == Character::SquadKind))
                character->StartAction(21, true);
        } else if (wasAlive) {
            character->StartAction(22, true);
        }
        if (character->kind == Character::SquadKind && !character->IsRiding()) {
            const float left = (radius - (character->position - centre).Length()) / radius * 15.0f;
            character->stunTime = std::max(5.0f, left);
        }
    }
    DamageDestroyablesInBlast(centre, damage, radius, sourceID, direction, [&](const Vector3& point) {
        return IsInBlastRange(point, centre, radius, direction, angle);
    });
    const std::vector<CarriedItem*> items = level.looseItems;
    for (CarriedItem* item : items) {
        if (!item || (sourceItem != 0xFFFF && item->GetID() == std::int16_t(sourceItem)))
            continue;
        if (!IsInBlastRange(item->position, centre, radius, direction, angle))
            continue;
        Vector3 hitPoint = item->position;
        const int amount = ExplosionDamage(damage, radius, ItemBlastDistance(*item, centre, direction, hitPoint));
        if (amount > 0)
            DamageWorldObject(*item, amount, hitPoint, directed ? direction : item->position - centre, session.Role(),
                              links.network);
    }
}

float MissionState::GetGroundHeight(const Vector3& point) const
{
    // A point that is not a number would never rise above the top.
    if (!level.world || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
        return kNoHit;
    const float top = level.map ? float(std::max(level.map->width, level.map->height)) * 512.0f : 0.0f;
    Vector3 probe = point;
    for (;;) {
        const float height = level.world->GetFloorHeight(probe, nullptr);
        if (height != kNoHit && height != kNoHitNegative)
            return height;
        probe.y = std::max(probe.y, 0.0f) + 4.0f;
        if (probe.y > top)
            return kNoHit;
    }
}

bool MissionState::GetCenterRay(HitResult& ray) const
{
    Device* device = Application::Instance()->GetDevice();
    if (!level.camera || !device)
        return false;
    level.camera->ScreenToRay(float(device->GetTargetWidth()) / 2.0f, float(device->GetTargetHeight()) / 2.0f, &ray);
    ray.origin = ray.origin + ray.direction * 3.0f;
    return true;
}

void MissionState::PlaceGroundMarker(const Vector3& point)
{
    hud.groundMarkerShown = true;
    if (!level.world || !level.camera)
        return;
    HitResult ray;
    ray.origin = point + Vector3(0.0f, 3.0f, 0.0f);
    ray.direction = Vector3(0.0f, -1.0f, 0.0f);
    PickResult hit;
    if (!level.world->Pick(ray, &hit, level.camera->GetFar(), nullptr))
        return;
    hud.groundMarkerPosition = hit.hitPoint;
    if (hud.groundMarker)
        hud.groundMarker->position = hit.hitPoint;
    // The arrow stands on the marked ground, upright to its slope.
    if (MeshNode* arrow = hud.markerArrows[1].get()) {
        Vector3 up = hit.normal.LengthSquared() > 0.0f ? hit.normal : Vector3(0.0f, 1.0f, 0.0f);
        up.Normalize();
        const Vector3 across = std::fabs(up.z) < 0.9f ? Vector3(0.0f, 0.0f, 1.0f) : Vector3(1.0f, 0.0f, 0.0f);
        Vector3 right = Cross(up, across);
        right.Normalize();
        const Vector3 forward = Cross(right, up);
        const float rows[9] = {right.x, right.y, right.z, up.x, up.y, up.z, forward.x, forward.y, forward.z};
        std::copy(std::begin(rows), std::end(rows), arrow->rotation.m);
        arrow->position = hit.hitPoint;
        arrow->UpdateTransform(0.0f);
    }
}

PtrListNode* MissionState::AddNoiseEvent(const Vector3& at, float loudness, Character* source, float countdown,
                                         bool flag)
{
    // The event's data word holds the loudness as the number it is.
    PtrListNode* node = AddEvent(at.x, at.y, at.z, std::bit_cast<std::uint32_t>(loudness), source, countdown,
                                 flag ? 1 : 0);
    MissionEvent* event = PtrListOf<MissionEvent>::ItemOf(node);
    event->eyePosition = at;
    event->noise = loudness;
    return node;
}

void MissionState::DeleteItem(CarriedItem* item) { DeleteLooseItem(level.looseItems, item); }
