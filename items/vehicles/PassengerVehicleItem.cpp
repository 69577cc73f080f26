#include "items/vehicles/PassengerVehicleItem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "characters/ai/Formation.h"
#include "characters/ai/Soldier.h"
#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "engine/font/BitmapFont.h"
#include "engine/mesh/qMesh.h"
#include "items/ItemMessages.h"
#include "items/ItemServices.h"
#include "items/vehicles/VehicleServices.h"
#include "media/Sound3D.h"
#include "renderer/Device.h"

namespace {

Vector3 Row(const Matrix3& m, int row) { return {m(row, 0), m(row, 1), m(row, 2)}; }

std::uint16_t IdOf(GameObject* object) { return static_cast<std::uint16_t>(object->GetID()); }

Character* CharacterByID(std::uint16_t id) { return dynamic_cast<Character*>(GameObject::GetByID(std::int16_t(id))); }

// Actions a driver may use without leaving the vehicle.
constexpr const char* kPassedActions[] = {"Show Map", "Quick Save", "Quick Load", "Send Global Message",
                                          "Send Team Message", "Send Personal Message"};

// How many 4-unit steps a character put out may take looking for ground.
constexpr int kGroundSearchSteps = 64;

// The sideways gap beside the body that a character put out stands at; an enemy in a network game
// stands further off, clear of the players' own getting out.
constexpr float kExitGap = 4.0f;
constexpr float kNetworkEnemyExitGap = 10.0f;

// A rider's mouse look: radians per pixel of pointer offset and second of frame time.
constexpr float kRiderLookRate = 0.003f;

// The soldier an AI group follows has a new place: the group takes its formation again from there.
void RestartFormation(Character* character)
{
    auto* ai = dynamic_cast<AI*>(character);
    if (ai == nullptr || !ai->LeadsFormation()) {
        return;
    }
    ai->UpdateFormationAnchor();
    for (FormationMember* member : ai->formationLink->formation->members) {
        if (auto* follower = dynamic_cast<AI*>(member->character)) {
            follower->reformFlag = 1;
        }
    }
}

} // namespace

PassengerVehicleItem::PassengerVehicleItem(VehicleServices& services, const char* path) : VehicleItem(services, path) {}

PassengerVehicleItem::PassengerVehicleItem(VehicleServices& services) : VehicleItem(services) {}

bool PassengerVehicleItem::HasFreeSeat(Character* character)
{
    (void)character;
    return seatedCount < maxPassengers;
}

bool PassengerVehicleItem::AddPassenger(Character* character)
{
    if (character == nullptr || !HasFreeSeat(character)) {
        return false;
    }
    passengers.push_back(IdOf(character));
    SeatCharacter(character);
    return true;
}

bool PassengerVehicleItem::IsAboard(Character* character)
{
    return character != nullptr && (character == owner || HasPassenger(IdOf(character)));
}

bool PassengerVehicleItem::IsPassenger(GameObject* object) { return object != nullptr && HasPassenger(IdOf(object)); }

bool PassengerVehicleItem::IsStayingOut(Character* character) const
{
    return std::find(stayingOut.begin(), stayingOut.end(), IdOf(character)) != stayingOut.end();
}

double PassengerVehicleItem::ChaseBlend(double sinceDraw, double followRate, double speed)
{
    const double blend = sinceDraw * followRate * 2.142857142857143 / (speed * speed * 0.025 + 1.0);
    if (!(blend > 0.0)) {
        return 0.0; // also for a blend that is not a number
    }
    return std::min(blend, 1.0);
}

Matrix3 PassengerVehicleItem::LookRotation(const Vector3& forward)
{
    Vector3 look = forward;
    Matrix3 out;
    if (!(look.LengthSquared() > 0.0f) || !std::isfinite(look.LengthSquared())) {
        return out;
    }
    look.Normalize();
    // Straight up or down the world's up gives no side: the view keeps the world's axes.
    Vector3 right = Cross(Vector3(0.0f, 1.0f, 0.0f), look);
    if (!(right.LengthSquared() > 1e-8f)) {
        return out;
    }
    right.Normalize();
    const Vector3 up = Cross(look, right);
    const Vector3 rows[3] = {right, up, look};
    for (int r = 0; r < 3; ++r) {
        out(r, 0) = rows[r].x;
        out(r, 1) = rows[r].y;
        out(r, 2) = rows[r].z;
    }
    return out;
}

Matrix3 PassengerVehicleItem::UprightRotation() const
{
    Matrix3 out;
    if (body == nullptr) {
        return out;
    }
    Vector3 forward = Row(body->rotation, 2);
    forward.y = 0.0f;
    if (forward.LengthSquared() <= 0.0f) {
        forward = Vector3(0.0f, 0.0f, 1.0f);
    }
    forward.Normalize();
    // right = up x forward, for the rows (right, up, forward) of a body part.
    const Vector3 right(forward.z, 0.0f, -forward.x);
    const Vector3 rows[3] = {right, Vector3(0.0f, 1.0f, 0.0f), forward};
    for (int r = 0; r < 3; ++r) {
        out(r, 0) = rows[r].x;
        out(r, 1) = rows[r].y;
        out(r, 2) = rows[r].z;
    }
    return out;
}

void PassengerVehicleItem::SteerTowards(float x, float y, float z)
{
    (void)y;
    controls.forward = 1;
    if (body == nullptr) {
        return;
    }
    Vector3 forward = GetForward();
    forward.y = 0.0f;
    Vector3 toTarget(x - body->position.x, 0.0f, z - body->position.z);
    if (forward.LengthSquared() <= 0.0f || toTarget.LengthSquared() <= 0.0f) {
        return;
    }
    forward.Normalize();
    toTarget.Normalize();
    const float angle = std::acos(std::clamp(forward.Dot(toTarget), -1.0f, 1.0f)) * 57.295647f;
    if (std::fabs(angle) < 1.5f) {
        return;
    }
    Vector3 right(body->rotation(0, 0), 0.0f, body->rotation(0, 2));
    right.Normalize();
    if (toTarget.Dot(right) > 0.0f) {
        controls.right = 1;
    } else {
        controls.left = 1;
    }
}

bool PassengerVehicleItem::LeadsSquad(Character* character)
{
    return character != nullptr && character->kind == Character::SquadKind && services.SquadMember(character, 0) != nullptr;
}

void PassengerVehicleItem::SeatCharacter(Character* character)
{
    if (character == nullptr) {
        return;
    }
    character->moveMode = 2;
    character->seatRaise = 5.0f;
    stayingOut.erase(std::remove(stayingOut.begin(), stayingOut.end(), IdOf(character)), stayingOut.end());
    if (!LeadsSquad(character)) {
        // An AI at the wheel steers by its own controls through the world's clutter; a rider of
        // its kind steers nothing, and the vehicle goes on as its driver drives it.
        if (character == owner) {
            collideWithWorld = false;
            controls.Clear();
        }
        ++seatedCount;
        return;
    }
    // Any player at the wheel, on whichever machine, drives against the world, whoever drove
    // before him.
    if (character == owner) {
        collideWithWorld = true;
    }
    const bool local = character == services.LocalPlayer();
    if (local) {
        savedCameraPosition = services.CameraPosition();
        savedViewMode = character->viewMode;
    }
    if (restoringDriver) {
        // His squad rides as the members' own blocks say; the seats are counted once every
        // vehicle is read (RecountSeats).
        ++seatedCount;
        return;
    }
    if (local) {
        savedView = services.ViewFlag();
        if (character == owner) {
            services.SetViewFlag(0);
        } else {
            // A rider looks at the vehicle from the driver's chase distance, from behind.
            savedCameraDistance = character->attachOffset;
            character->attachOffset = static_cast<float>(thirdPersonCamDist);
            if (savedViewMode == 0) {
                character->CycleViewMode();
            }
        }
    }
    if (body != nullptr) {
        character->position = body->position;
        character->rotation = UprightRotation();
    }
    ++seatedCount;
    for (int i = 0;; ++i) {
        Character* member = services.SquadMember(character, i);
        if (member == nullptr) {
            break;
        }
        if (seatedCount >= maxPassengers) {
            if (!member->IsRiding() && !IsStayingOut(member)) {
                stayingOut.push_back(IdOf(member));
            }
            continue;
        }
        if (member == character || IsStayingOut(member) || member->health <= 0 || member->IsRiding()) {
            continue;
        }
        member->moveMode = 2;
        member->seatRaise = 5.0f;
        // What he aimed at and where he walked stay outside.
        if (auto* soldier = dynamic_cast<Soldier*>(member)) {
            soldier->target.Clear();
            soldier->pathFollower.Start(soldier->patrolPath);
        }
        ++seatedCount;
    }
    if (local && announceEntry) {
        services.ShowMessage(kExitHint, 2000);
    }
}

void PassengerVehicleItem::RecountSeats()
{
    seatedCount = 0;
    std::vector<Character*> aboard;
    if (owner != nullptr) {
        aboard.push_back(owner);
    }
    for (std::uint16_t id : passengers) {
        if (Character* rider = CharacterByID(id)) {
            aboard.push_back(rider);
        }
    }
    const auto seat = [this](Character* character) {
        character->seatRaise = 5.0f;
        ++seatedCount;
    };
    for (Character* character : aboard) {
        seat(character);
        if (character != owner && character == services.LocalPlayer()) {
            savedViewMode = character->viewMode;
            // His own block gives him the walking distance back: a rider watches from the vehicle's.
            character->attachOffset = static_cast<float>(thirdPersonCamDist);
        }
    }
    // A squad seated with its leader rides outside the rider list; each member counts once, though
    // a mate of his rides too.
    std::vector<Character*> counted;
    for (Character* character : aboard) {
        for (int i = 0;; ++i) {
            Character* member = services.SquadMember(character, i);
            if (member == nullptr) {
                break;
            }
            if (member->IsRiding() && !IsAboardAnyVehicle(*member) &&
                std::find(counted.begin(), counted.end(), member) == counted.end()) {
                counted.push_back(member);
                seat(member);
            }
        }
    }
    alternateMeshShown = maxPassengers != seatedCount;
}

void PassengerVehicleItem::Select()
{
    SeatCharacter(owner);
    VehicleItem::Select();
    if (owner != nullptr && owner == services.LocalPlayer() && body != nullptr) {
        services.PlaceCamera(body->position, GetForward());
    }
    alternateMeshShown = maxPassengers != seatedCount;
}

void PassengerVehicleItem::ReadControls(Character* driver)
{
    controls.forward = controls.backward = controls.left = controls.right = controls.handbrake = 0;
    if (driver == services.LocalPlayer()) {
        controls.forward = services.IsActionDown("Move Forward");
        controls.backward = services.IsActionDown("Move Backward");
        controls.left = services.IsActionDown("Move Left") || services.IsActionDown("Turn Left");
        controls.right = services.IsActionDown("Move Right") || services.IsActionDown("Turn Right");
        controls.handbrake = services.IsActionDown("Reload Weapon");
        return;
    }
    controls.forward = (controlBits & kControlForward) != 0;
    controls.backward = (controlBits & kControlBackward) != 0;
    controls.left = (controlBits & kControlLeft) != 0;
    controls.right = (controlBits & kControlRight) != 0;
    controls.handbrake = (controlBits & kControlHandbrake) != 0;
}

// The other machines learn of the local driver's new controls with the state they start from.
void PassengerVehicleItem::SendDriverUpdate(Character& driver)
{
    if (body == nullptr) {
        return;
    }
    // The driven record at once, with the physics body in its own doubles.
    protocol::DrivenVehicleRecord driven;
    driven.driver = std::uint16_t(driver.GetID());
    driven.vehicle = std::uint16_t(GetID());
    driven.bodyPosition = body->position;
    std::copy(std::begin(body->rotation.m), std::end(body->rotation.m), driven.orientation.begin());
    driven.steerAngle = static_cast<float>(GetSteerAngle());
    RigidBodyState state;
    model.GetState(state);
    const Vector3d* vectors[] = {&state.position, &state.linearVelocity, &state.angularVelocity};
    std::array<double, 3>* out[] = {&driven.position, &driven.velocity, &driven.angularVelocity};
    for (int i = 0; i < 3; ++i)
        *out[i] = {vectors[i]->x, vectors[i]->y, vectors[i]->z};
    const auto keys = static_cast<std::uint8_t>((controls.forward ? kControlForward : 0) |
                                                (controls.backward ? kControlBackward : 0) |
                                                (controls.left ? kControlLeft : 0) | (controls.right ? kControlRight : 0) |
                                                (controls.handbrake ? kControlHandbrake : 0));
    driven.controls = keys;
    NetworkSession& network = RunningLevel::Network();
    network.Send(driven, protocol::Direction::Server());

    // The periodic state follows, paced; the last values win.
    const auto single = [](const std::array<double, 3>& v) { return Vector3(float(v[0]), float(v[1]), float(v[2])); };
    network.Send(protocol::PassengerVehicleRecord{.vehicle = driven.vehicle,
                                                  .keys = keys,
                                                  .position = single(driven.position),
                                                  .velocity = single(driven.velocity),
                                                  .angularVelocity = single(driven.angularVelocity),
                                                  .orientation = driven.orientation,
                                                  .steerAngle = driven.steerAngle,
                                                  .driver = driven.driver,
                                                  .bodyPosition = driven.bodyPosition},
                 protocol::Direction::ServerPaced(protocol::PassengerVehicleRecord::PacedEveryMs));
}

void PassengerVehicleItem::Update(float elapsed)
{
    passengerLines.clear();
    if (armor <= 0.0f) {
        // The driver's steps need a driver; the riders are put out either way.
        if (Character* driver = owner) {
            const Vector3 at = body != nullptr ? body->position : position;
            const std::int16_t previous = previousItemID;
            if (driver->health > 0) {
                auto* before = dynamic_cast<CarriedItem*>(GameObject::GetByID(previous));
                if (before != nullptr && before->owner == driver) {
                    driver->SelectItem(before);
                } else {
                    driver->SelectDefaultItem();
                }
            }
            driver->DropItem(this, at);
        }
        EjectAll();
        return;
    }
    if (owner != nullptr && owner->health < 1) {
        owner->DropItem(this, body != nullptr ? body->position : position);
        return;
    }
    if (owner == nullptr && passengers.empty()) {
        return;
    }
    previousControls = controls;
    // Once the mission has its result every vehicle stands as it is: nobody drives on after the end.
    if (LevelItemServices().MissionResult() != 0) {
        return;
    }
    if (owner != nullptr && owner->kind == Character::SquadKind) {
        ReadControls(owner);
        if (owner == services.LocalPlayer() && !(controls == previousControls)) {
            SendDriverUpdate(*owner);
        }
    }
    VehicleItem::Update(elapsed);
    riderFrameTime = elapsed;
    if (owner != nullptr) {
        UpdateRider(owner);
    }
    const bool listing = owner != nullptr && owner == services.LocalPlayer();
    for (auto it = passengers.begin(); it != passengers.end();) {
        Character* rider = CharacterByID(*it);
        if (rider == nullptr) {
            it = passengers.erase(it);
            continue;
        }
        ++it;
        if (rider->health < 1) {
            exiting = rider;
            Deselect();
        } else {
            UpdateRider(rider);
            if (listing) {
                if (passengerLines.empty()) {
                    passengerLines.emplace_back(kPassengersHeading);
                }
                passengerLines.push_back(services.PlayerName(rider));
            }
        }
    }
}

Vector3 PassengerVehicleItem::CameraAboveGround(Vector3 camera)
{
    // Searched from high above, so that a camera already under the surface still finds it.
    constexpr float kSearchHeight = 1000.0f;
    float ground = 0.0f;
    Vector3 normal;
    if (services.GroundBelow(camera + Vector3(0.0f, kSearchHeight, 0.0f), ground, normal) && std::isfinite(ground) &&
        camera.y < ground + kCameraClearance) {
        camera.y = ground + kCameraClearance;
    }
    return camera;
}

void PassengerVehicleItem::UpdateRider(Character* character)
{
    if (character == nullptr || body == nullptr) {
        return;
    }
    character->position = body->position;
    if (character == owner && character == services.LocalPlayer()) {
        const Matrix3& r = body->rotation;
        Vector3 forward = Row(r, 2);
        if (firstPerson) {
            // The eye sits in the body: it tilts and rolls with it.
            services.PlaceCameraTurned(CameraAboveGround(body->position + Row(r, 0) * firstPersonCamOffset[0] +
                                                         Row(r, 1) * firstPersonCamOffset[1] +
                                                         Row(r, 2) * firstPersonCamOffset[2]),
                                       r);
        } else {
            const double blend = ChaseBlend(timeSinceDraw, thirdPersonCamSpeed, GetSpeed());
            const double yaw = std::atan2(forward.x, -forward.z);
            const double pitch = thirdPersonCamHeight;
            const double distance = thirdPersonCamDist;
            const Vector3 target = body->position + Vector3(static_cast<float>(std::cos(pitch) * std::sin(-yaw) * distance),
                                                            static_cast<float>(std::sin(pitch) * distance + 4.0),
                                                            static_cast<float>(std::cos(pitch) * std::cos(-yaw) * distance));
            const Vector3 previous = services.CameraPosition();
            Vector3 camera = target * static_cast<float>(blend) + previous * static_cast<float>(1.0 - blend);
            // The blend slows with the square of the speed: at driving speed it alone would let the
            // car leave the camera behind, so the camera trails its place by one chase distance at most.
            const Vector3 behind = camera - target;
            const float trail = behind.Length();
            if (std::isfinite(trail) && trail > static_cast<float>(distance) && distance > 0.0) {
                camera = target + behind * (static_cast<float>(distance) / trail);
            } else if (!std::isfinite(trail)) {
                camera = target;
            }
            services.PlaceCamera(CameraAboveGround(camera), forward);
        }
    } else if (character == services.LocalPlayer()) {
        LookAround(*character);
    }
    character->rotation = UprightRotation();
    if (character->kind == Character::SquadKind) {
        for (int i = 0;; ++i) {
            Character* member = services.SquadMember(character, i);
            if (member == nullptr) {
                break;
            }
            // A member seated with his leader rides here; one at a wheel or in a seat of his own
            // stays with that vehicle.
            if (member != character && member->IsRiding() && !IsStayingOut(member) && !IsAboardAnyVehicle(*member)) {
                member->position = body->position;
            }
        }
    } else {
        controls.viewToggle = 0;
        controls.left = 0;
    }
}

void PassengerVehicleItem::LookAround(Character& rider)
{
    int dx = 0, dy = 0;
    if (services.TakePointerOffset(dx, dy)) {
        float horizontal = 1.0f, vertical = 1.0f;
        bool invert = false;
        services.LookSensitivity(horizontal, vertical, invert);
        const float scale = riderFrameTime * kRiderLookRate;
        // The view turns about the seat: the body keeps the vehicle's heading.
        rider.torsoYaw += horizontal * horizontal * static_cast<float>(dx) * scale;
        const float pitch = vertical * vertical * static_cast<float>(dy) * scale;
        rider.SetPitch(rider.pitch + (invert ? -pitch : pitch));
    }
    if (rider.attachOffset != static_cast<float>(thirdPersonCamDist)) {
        rider.attachOffset = static_cast<float>(thirdPersonCamDist);
    }
}

const char* PassengerVehicleItem::ExitRefusal()
{
    if (body == nullptr) {
        return nullptr;
    }
    if (owner != nullptr && services.GroundIsStructure(body->position + Vector3(0.0f, 1.0f, 0.0f))) {
        return kInsideStructures;
    }
    const float speed = owner != nullptr ? GetSpeed() : 0.0f;
    if (!(speed < kExitSpeed)) {
        return kNotStopped;
    }
    const int side = FindExitSide();
    if (side == -1) {
        return kNoRoom;
    }
    exitSide = side;
    return nullptr;
}

int PassengerVehicleItem::FindExitSide()
{
    if (body == nullptr) {
        return -1;
    }
    const Vector3 from = body->position + Vector3(0.0f, 2.0f, 0.0f);
    const Vector3 right = Row(body->rotation, 0);
    for (int side = 0; side < 2; ++side) {
        float distance = 0.0f;
        if (!services.Pick(from, side == 0 ? -right : right, kExitReach, distance) || !(distance < kExitReach)) {
            return side;
        }
    }
    return -1;
}

Vector3 PassengerVehicleItem::ExitPoint(int side, float extraGap) const
{
    if (body == nullptr) {
        return position;
    }
    const float half = bodyMesh != nullptr ? bodyMesh->GetBoundingBox().max.x : 0.0f;
    const Vector3 right = Row(body->rotation, 0);
    return body->position + (side == 0 ? -right : right) * (half + extraGap);
}

void PassengerVehicleItem::StandOnGround(Character* character, Vector3 at, const Vector3& step)
{
    // The fall speed gathered while seated (nothing held him up) is no fall: put out a little above
    // the ground, he lands unhurt.
    character->fallRate = 1.0f;
    const float bodyHeight = body != nullptr ? body->position.y : at.y;
    const float limit = services.WorldHalfExtent();
    for (int i = 0; i < kGroundSearchSteps; ++i) {
        float ground = 0.0f;
        Vector3 normal;
        if (std::fabs(at.x) > limit || std::fabs(at.z) > limit) {
            break;
        }
        if (services.GroundBelow(Vector3(at.x, bodyHeight + 20.0f, at.z), ground, normal)) {
            character->position = Vector3(at.x, ground + 4.0f, at.z);
            return;
        }
        at = at + step * 4.0f;
    }
    // No ground anywhere along the way: the character keeps the body's height beside it.
    character->position = Vector3(at.x, bodyHeight, at.z);
    if (std::fabs(at.x) > limit || std::fabs(at.z) > limit) {
        character->position = body != nullptr ? body->position : position;
    }
}

void PassengerVehicleItem::PutOut(Character* character)
{
    if (character == nullptr) {
        return;
    }
    const bool driver = character == owner;
    if (driver && character == services.LocalPlayer()) {
        services.ReturnCamera(character, savedCameraPosition);
    }
    if (character == services.LocalPlayer()) {
        // The pointer wandered while he rode (the mouse look rests at the wheel, a tank's
        // crosshair follows it): on foot it starts from the centre, or his first look on foot
        // would take the whole way it went as one turn.
        int dx = 0, dy = 0;
        services.TakePointerOffset(dx, dy);
    }
    if (character->health > 0) {
        character->SetPostureImmediate(0);
    }
    if (body != nullptr) {
        Vector3 forward = Row(body->rotation, 2);
        forward.y = 0.0f;
        if (forward.LengthSquared() > 0.0f) {
            forward.Normalize();
            float yaw = std::acos(std::clamp(forward.z, -1.0f, 1.0f));
            if (forward.x > 0.0f) {
                yaw = -yaw;
            }
            character->SetYaw(yaw);
        }
        // The look about the seat ends with the ride.
        character->torsoYaw = 0.0f;
        character->SetPitch(0.0f);
    }
    const bool local = character == services.LocalPlayer();
    if (local && !driver) {
        character->attachOffset = savedCameraDistance;
        if (character->viewMode != savedViewMode) {
            character->CycleViewMode();
        }
    }
    character->moveMode = 0;
    character->seatRaise = 0.0f;
    if (exitSide == -1) {
        exitSide = FindExitSide();
        if (exitSide == -1) {
            exitSide = 0;
        }
    }
    if (body != nullptr) {
        const bool networkEnemy = character->kind == Character::EnemyKind && IsNetworkGame();
        StandOnGround(character, ExitPoint(exitSide, networkEnemy ? kNetworkEnemyExitGap : kExitGap),
                      Row(character->rotation, 2));
    }
    exitSide = -1;
    if (local && savedView >= 0) {
        services.SetViewFlag(savedView);
        savedView = -1;
    }
    seatedCount = std::max(seatedCount - 1, 0);
    if (LeadsSquad(character)) {
        int k = 0;
        const Vector3 forward = Row(character->rotation, 2);
        for (int i = 0;; ++i) {
            Character* member = services.SquadMember(character, i);
            if (member == nullptr) {
                break;
            }
            if (member == character || member == owner || !member->IsRiding() || IsStayingOut(member) ||
                IsAboardAnyVehicle(*member)) {
                continue;
            }
            seatedCount = std::max(seatedCount - 1, 0);
            member->moveMode = 0;
            member->seatRaise = 0.0f;
            member->rotation = character->rotation;
            if (member->health <= 0) {
                member->position = character->position - Vector3(0.0f, 4.0f, 0.0f);
            } else {
                ++k;
                StandOnGround(member, character->position - forward * (8.0f * static_cast<float>(k)), -forward);
            }
        }
    }
    RestartFormation(character);
    stayingOut.clear();
    if (!driver) {
        passengers.remove(IdOf(character));
    }
}

void PassengerVehicleItem::Deselect()
{
    Character* character = exiting != nullptr ? exiting : owner;
    exiting = nullptr;
    if (character == nullptr) {
        VehicleItem::Deselect();
        return;
    }
    const bool driver = character == owner;
    PutOut(character);
    if (driver) {
        VehicleItem::Deselect();
    }
}

void PassengerVehicleItem::EjectAll()
{
    std::list<std::uint16_t> riders;
    riders.swap(passengers);
    for (std::uint16_t id : riders) {
        if (Character* rider = CharacterByID(id)) {
            PutOut(rider);
        }
    }
}

bool PassengerVehicleItem::OnKeyDown(int key)
{
    if (key == 27) {
        return true;
    }
    const char* action = key >= 0 && key < 512 ? services.KeyAction(key) : nullptr;
    if (action == nullptr) {
        return false;
    }
    for (const char* passed : kPassedActions) {
        if (std::strcmp(action, passed) == 0) {
            return true;
        }
    }
    if (std::strcmp(action, "Use Item in World") != 0) {
        return false;
    }
    if (const char* refusal = ExitRefusal()) {
        services.ShowMessage(refusal, 3000);
        exiting = nullptr;
        return false;
    }
    PlayExitSound();
    // The use key of a rider who is not the driver lets him out (the mouse names him as the one
    // leaving already): never the driver in his place.
    Character* local = services.LocalPlayer();
    if (exiting == nullptr && local != nullptr && local != owner && HasPassenger(IdOf(local))) {
        exiting = local;
    }
    Character* character = exiting != nullptr ? exiting : owner;
    // The other machines let the character out as well.
    if (character != nullptr && character == owner) {
        RunningLevel::Network().Send(protocol::ExitVehicleRecord{.character = std::uint16_t(character->GetID()),
                                                                 .vehicle = std::uint16_t(GetID()),
                                                                 .seat = protocol::ExitVehicleRecord::kDriverSeat},
                                     protocol::Direction::Server());
    } else if (character != nullptr) {
        RunningLevel::Network().Send(protocol::PassengerLeavesRecord{.character = std::uint16_t(character->GetID()),
                                                                     .vehicleItem = std::uint16_t(GetID())},
                                     protocol::Direction::Server());
    }
    if (character != nullptr && character == owner) {
        const std::int16_t previous = previousItemID;
        Character* driver = owner;
        exiting = driver;
        driver->DropItem(this, driver->position);
        auto* before = dynamic_cast<CarriedItem*>(GameObject::GetByID(previous));
        if (before != nullptr && before->owner == driver) {
            driver->SelectItem(before);
        } else {
            driver->SelectDefaultItem();
        }
    } else if (character != nullptr) {
        exiting = character;
        Deselect();
    }
    return false;
}

bool PassengerVehicleItem::OnMouseDown(int button, int x, int y, int flags)
{
    (void)x, (void)y, (void)flags;
    const char* action = services.KeyAction(button + 1);
    if (action == nullptr || std::strcmp(action, "Use Item in World") != 0) {
        return true;
    }
    exiting = services.LocalPlayer();
    OnKeyDown(button + 1);
    return false;
}

void PassengerVehicleItem::Draw(Device* device)
{
    if (owner != nullptr) {
        VehicleItem::Draw(device);
    }
}

void PassengerVehicleItem::DrawHUD(Device* device)
{
    VehicleItem::DrawHUD(device);
    // The frame's own messages: the list shows while the driver's display is drawn.
    for (const std::string& line : passengerLines)
        LevelItemServices().Messages().ShowMessage(-1, line.c_str());
}

void PassengerVehicleItem::PlayExitSound()
{
    if (exitSound && body != nullptr) {
        exitSound->SetPosition(body->position.x, body->position.y, body->position.z, -1);
        exitSound->Play();
    }
}
