// The driven vehicle's body against the world: its body box, swept from where a sub-step began to
// where it ended, gathers contacts with the map objects (and with the terrain once it lies on its
// side), and the contact solver turns them into impulses on the vehicle model, so that an impact
// stops, turns, tilts and drags the vehicle and pushes it out along the surface it met.

#include <algorithm>
#include <cmath>

#include "engine/core/LocalRandom.h"
#include "engine/mesh/qMesh.h"
#include "items/vehicles/VehicleItem.h"
#include "media/Sound3D.h"
#include "physics/Collision.h"

namespace {

Vector3 CollisionAxisOf(const Matrix3& rotation, int row) { return {rotation(row, 0), rotation(row, 1), rotation(row, 2)}; }

} // namespace

void VehicleItem::ComputeBoxCorners(Vector3 (&corners)[8]) const
{
    if (body == nullptr || bodyMesh == nullptr) {
        std::fill(std::begin(corners), std::end(corners), body != nullptr ? body->position : Vector3());
        return;
    }
    const BoundingBox bounds = bodyMesh->GetBoundingBox();
    // The wheels carry the body over what lies under its bottom: the box starts a wheel radius up.
    const float bottom = bounds.min.y + static_cast<float>(model.HasBodyParameters() ? model.GetWheelRadius(1) : 0.0);
    const Vector3 side = CollisionAxisOf(body->rotation, 0);
    const Vector3 up = CollisionAxisOf(body->rotation, 1);
    const Vector3 forward = CollisionAxisOf(body->rotation, 2);
    // Corners sharing an edge differ in one bit: bit 0 across, bit 1 down (corner 0 on top, so
    // that corner 0 - corner 2 is the box's up edge), bit 2 along.
    for (int k = 0; k < 8; ++k) {
        const float x = (k & 1) != 0 ? bounds.max.x : bounds.min.x;
        const float y = (k & 2) != 0 ? bottom : bounds.max.y;
        const float z = (k & 4) != 0 ? bounds.max.z : bounds.min.z;
        corners[k] = body->position + side * x + up * y + forward * z;
    }
}

void VehicleItem::CollideWithWorld(const Vector3 (&before)[8], const Vector3 (&after)[8])
{
    // The box's full sizes along the model's axes: length forward, height, width across.
    CollisionSetBoxSizes(boxSizes.x, boxSizes.y, boxSizes.z);
    Vector3 box[16];
    std::copy(std::begin(after), std::end(after), box);
    std::copy(std::begin(before), std::end(before), box + 8);
    CollisionSetBox(box);
    model.GetWorldMatrix(boxOwner);
    CollisionSetBoxOwner(&boxOwner);
    // The placeholder stands where the vehicle is: the vehicle never collides with it.
    Vector3 reached;
    float turned[9];
    CollisionMove(&reached, turned, linkedObject);
    Vector3* normals = nullptr;
    float* values = nullptr;
    float* depths = nullptr;
    Vector3* points = nullptr;
    int count = 0;
    if (!CollisionGetContacts(&normals, &values, &depths, &points, &count) || count <= 0) {
        return;
    }
    count = std::min(count, kMaxCollisionContacts);
    collisionContacts.resize(static_cast<std::size_t>(kMaxCollisionContacts));
    const Vector3d velocity = model.GetVelocity();
    const Vector3d spin = model.GetAngularVelocity();
    const Vector3d centre = model.GetPosition();
    const double speed = Length(velocity);
    double approach = 0.0;
    for (int i = 0; i < count; ++i) {
        CollisionContact& contact = collisionContacts[static_cast<std::size_t>(i)];
        contact = CollisionContact{};
        contact.bodyA = &model;
        contact.friction = 1.0;
        contact.restitution = noBounce ? 0.0 : collisionBounce;
        contact.point = {points[i].x, points[i].y, points[i].z};
        contact.normal = {normals[i].x, normals[i].y, normals[i].z};
        contact.depth = depths[i];
        const Vector3d at = velocity + Cross(spin, contact.point - centre);
        approach = std::max(approach, -Dot(at, contact.normal));
    }
    ResolveCollisionContacts(collisionContacts.data(), count, 0.0, 0.0, 0.0);
    model.Step(0.0);
    PlaceBodyAtModel();
    // A crash is heard when the body strikes something; sliding along what it touches (a wall, the
    // ground it lies on) it scrapes, one sound after another as each ends. Resting against it, or
    // at every sub-step of a contact, it is not heard.
    const bool struck = approach > kStrikeSpeed;
    const bool scraping = speed > kScrapeSpeed && !CollisionSoundPlaying();
    if (struck || scraping) {
        const int index = static_cast<int>(LocalRandom() & 3u);
        if (Sound3D* sound = collisionSounds[index].get()) {
            sound->SetPosition(body->position.x, body->position.y, body->position.z, -1);
            collisionHandle = sound->Play(speed < 50.0 ? static_cast<float>(speed * 0.02) : 1.0f);
            collisionSoundIndex = index;
        }
    }
}

bool VehicleItem::CollisionSoundPlaying()
{
    if (collisionHandle == -1 || collisionSoundIndex < 0 || collisionSoundIndex >= kCollisionSounds) {
        return false;
    }
    Sound3D* sound = collisionSounds[collisionSoundIndex].get();
    return sound != nullptr && sound->IsPlaying(collisionHandle);
}
