/*
 * Checks and applies driven vehicles' network state on both loops. The driven and periodic records
 * each bound their own motion values, then share ApplyState, which checks the control bits, the
 * body's position and rotation and the steering angle. On the host MayDrive requires the vehicle's
 * driver to be the one named and to be the actor's; on a client a vehicle driven on this machine
 * keeps its own state. The two state records pass through one VehicleTimes per loop, so an older
 * one that arrives after a newer one is dropped; the turret aim has no such ordering.
 */
#include "multiplayer/handlers/VehicleHandlers.h"

#include "characters/player/Player.h"
#include "engine/core/MathConstants.h"
#include "items/vehicles/TankVehicleItem.h"
#include "mission/rules/MissionRoster.h"
#include "multiplayer/handlers/HandlerSupport.h"
#include "protocol/VehicleRecords.h"

#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace handlers {

namespace {

using protocol::Message;

// Farther than any map reaches, faster than any vehicle goes: a value beyond is not a vehicle's.
constexpr double kMostCoordinate = 1.0e6;
// The control bits a vehicle record may carry; any other bit set refuses it.
constexpr std::uint32_t kControlMask =
    kControlForward | kControlBackward | kControlLeft | kControlRight | kControlHandbrake;

// Rejects NaN, infinities and anything beyond kMostCoordinate either way; for a float the bound is
// converted to float.
template <class T>
bool Bounded(T value)
{
    return std::isfinite(value) && std::fabs(value) <= T(kMostCoordinate);
}

bool Bounded(const Vector3& v) { return Bounded(v.x) && Bounded(v.y) && Bounded(v.z); }
bool Bounded(const std::array<double, 3>& v) { return Bounded(v[0]) && Bounded(v[1]) && Bounded(v[2]); }
Vector3d Doubles(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }
Vector3d Doubles(const Vector3& v) { return {double(v.x), double(v.y), double(v.z)}; }

// The rows of a rotation: unit length and at right angles to each other.
bool IsRotation(const std::array<float, 9>& rows)
{
    // Non-finite entries are refused first, so the dot products below never see NaN.
    for (float value : rows)
        if (!std::isfinite(value))
            return false;
    // dot(a, b) is the dot product of rows a and b of the row-major 3 by 3 matrix.
    const auto dot = [&rows](int a, int b) {
        return rows[3 * a] * rows[3 * b] + rows[3 * a + 1] * rows[3 * b + 1] + rows[3 * a + 2] * rows[3 * b + 2];
    };
    constexpr float tolerance = 0.01f;
    // The six pairs with b >= a are checked: each row's squared length must lie within 0.01 of 1
    // and each pair of rows' product within 0.01 of 0. Rows (1,0,0), (0,1,0), (0,0,1) pass; a
    // first row of (1.1,0,0) gives 1.21 and fails.
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b)
            if (std::fabs(dot(a, b) - (a == b ? 1.0f : 0.0f)) > tolerance)
                return false;
    return true;
}

// The vehicle's driver is on this machine: its own state goes out, nobody else's comes in.
bool DrivenHere(SessionRoster& roster, const VehicleItem& vehicle)
{
    // A vehicle with no driver, or with a driver that is no Player, counts as driven elsewhere, so
    // its state is applied.
    const auto* driver = dynamic_cast<const Player*>(vehicle.owner);
    if (!driver)
        return false;
    const Squad* localSquad = roster.Roster().localSquad;
    // Driven here means by a locally controlled human or by any soldier of this machine's local
    // squad.
    return driver->controller == Player::kLocalHuman || (localSquad && driver->GetSquad() == localSquad);
}

std::string Missing(std::uint16_t id, const char* kind)
{
    return "object " + std::to_string(id) + " is missing or not a " + kind;
}

// On the host a player moves only the vehicles its own squads' characters drive, and the record
// names that driver.
Refusal MayDrive(VehicleItem& vehicle, std::uint16_t driver, std::uint16_t actor)
{
    if (actor == protocol::NoPlayer)
        return {};
    // When a player sent the record, a vehicle without a driver is refused: no squad of his drives
    // it.
    if (!vehicle.owner)
        return "vehicle " + std::to_string(vehicle.GetID()) + " has no driver";
    // The owner's id is cut to 16 bits to match the record's driver id; both the named driver and
    // the actor's right to the owner must hold.
    if (std::uint16_t(vehicle.owner->GetID()) != driver || !MayAct(vehicle.owner, actor))
        return "vehicle " + std::to_string(vehicle.GetID()) + " is driven by character " +
               std::to_string(vehicle.owner->GetID()) + ", not by one of player " + std::to_string(actor) + "'s";
    return {};
}

// The checks both records of a vehicle's state share, then the state set on this machine's copy.
// `actor` is NoPlayer on a client (the host checked the driver) and for the host's own client.
template <class R>
Refusal ApplyState(SessionRoster& roster, const R& record, bool onHost, std::uint16_t actor, const Vector3& bodyPosition,
                   const Vector3d& at, const Vector3d& velocity, const Vector3d& angularVelocity, std::uint32_t bits)
{
    // Only a PassengerVehicleItem takes state; any other object with the id is refused as missing.
    auto* vehicle = Resolve<PassengerVehicleItem>(record.vehicle);
    if (!vehicle)
        return Missing(record.vehicle, "vehicle");
    if (bits & ~kControlMask)
        return "control bits " + std::to_string(bits) + " out of range";
    if (!Bounded(bodyPosition) || !IsRotation(record.orientation))
        return "the vehicle's body is out of range";
    // The steering angle must lie within pi either way.
    if (!std::isfinite(record.steerAngle) || std::fabs(record.steerAngle) > kPi)
        return "steering angle " + std::to_string(record.steerAngle) + " out of range";
    // The host checks who drives; a client instead skips, without refusing, a vehicle driven on
    // this machine, so its local state is not overwritten by a record from elsewhere.
    if (onHost) {
        if (Refusal why = MayDrive(*vehicle, record.driver, actor); !why.empty())
            return why;
    } else if (DrivenHere(roster, *vehicle)) {
        return {};
    }
    // The orientation is copied into a plain array for SetNetworkState; the steering angle is
    // widened to double and the control bits narrowed to 8 bits.
    float rotation[9];
    std::copy(record.orientation.begin(), record.orientation.end(), rotation);
    vehicle->SetNetworkState(bodyPosition, rotation, double(record.steerAngle), at, velocity, angularVelocity,
                             std::uint8_t(bits));
    return {};
}

Refusal ApplyDriven(SessionRoster& roster, const protocol::DrivenVehicleRecord& record, bool onHost, std::uint16_t actor)
{
    // Each record bounds its own motion fields before the checks ApplyState shares, and they reach
    // it as Vector3d.
    if (!Bounded(record.position) || !Bounded(record.velocity) || !Bounded(record.angularVelocity))
        return "the vehicle's motion is out of range";
    return ApplyState(roster, record, onHost, actor, record.bodyPosition, Doubles(record.position), Doubles(record.velocity),
                      Doubles(record.angularVelocity), std::uint32_t(record.controls));
}

Refusal ApplyPeriodic(SessionRoster& roster, const protocol::PassengerVehicleRecord& record, bool onHost, std::uint16_t actor)
{
    if (!Bounded(record.position) || !Bounded(record.velocity) || !Bounded(record.angularVelocity))
        return "the vehicle's motion is out of range";
    // The periodic record's controls come from `keys`, the driven one's from `controls`.
    return ApplyState(roster, record, onHost, actor, record.bodyPosition, Doubles(record.position), Doubles(record.velocity),
                      Doubles(record.angularVelocity), record.keys);
}

Refusal ApplyTurret(SessionRoster& roster, const protocol::TankTurretRecord& record, bool onHost, std::uint16_t actor)
{
    auto* tank = Resolve<TankVehicleItem>(record.tank);
    if (!tank)
        return Missing(record.tank, "tank");
    if (record.tracking > 1)
        return "tracking flag " + std::to_string(record.tracking) + " out of range";
    // A non-finite or unbounded direction counts as length 0 and fails the unit check; a length of
    // 0.995 passes, 0.98 fails.
    const float length = Bounded(record.targetDirection) ? record.targetDirection.Length() : 0.0f;
    if (std::fabs(length - 1.0f) > 0.01f || !Bounded(record.targetPoint))
        return "the tank's aim is out of range";
    if (onHost) {
        // The turret record names no driver, so the tank's own owner is passed as the named one:
        // only the actor's right to the owner is tested, and a tank without an owner is refused by
        // MayDrive.
        const std::uint16_t driver = tank->owner ? std::uint16_t(tank->owner->GetID()) : GameObject::NoID;
        if (Refusal why = MayDrive(*tank, driver, actor); !why.empty())
            return why;
    } else if (DrivenHere(roster, *tank)) {
        return {};
    }
    tank->SetNetworkTurretState(record.targetDirection, record.targetPoint, record.tracking != 0);
    return {};
}

// The time of the newest state applied to each vehicle: the two records of a vehicle's state go
// on their own ways, and a late periodic one must not take a vehicle back behind a newer driven
// one.
class VehicleTimes {
public:
    // Applies the record through `apply` unless a newer one was applied already.
    template <class Apply>
    Refusal InOrder(std::uint16_t vehicle, std::uint32_t time, Apply apply)
    {
        // Times are compared by their signed difference, so the order holds across a wrap of the
        // 32-bit clock: a time of 5 after 0xFFFFFFF0 gives a difference of 21 and counts as newer.
        // An equal time is applied.
        const auto at = newest.find(vehicle);
        if (at != newest.end() && std::int32_t(time - at->second) < 0)
            return {};
        // A refused record leaves the newest time as it was, so it never holds back later records
        // that pass.
        Refusal why = apply();
        if (why.empty())
            newest[vehicle] = time;
        return why;
    }

private:
    // One entry for each vehicle that has had a state applied on this loop.
    std::unordered_map<std::uint16_t, std::uint32_t> newest;
};

} // namespace

void RegisterClientVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    (void)links;
    // The two state handlers share one VehicleTimes, each lambda holding a copy of the shared
    // pointer; the turret handler does not use it.
    auto times = std::make_shared<VehicleTimes>();
    dispatcher.OnRecord<protocol::DrivenVehicleRecord>(
        protocol::DrivenVehicle, ClientOnly<protocol::DrivenVehicleRecord>(mission, [times, mission](Message& message, const auto& record) {
            // The message's time orders the records, not any field inside them.
            return times->InOrder(record.vehicle, message.time,
                                  [&] { return ApplyDriven(mission.roster, record, false, protocol::NoPlayer); });
        }));
    dispatcher.OnRecord<protocol::PassengerVehicleRecord>(
        protocol::PassengerVehicle,
        ClientOnly<protocol::PassengerVehicleRecord>(mission, [times, mission](Message& message, const auto& record) {
            return times->InOrder(record.vehicle, message.time,
                                  [&] { return ApplyPeriodic(mission.roster, record, false, protocol::NoPlayer); });
        }));
    dispatcher.OnRecord<protocol::TankTurretRecord>(
        protocol::TankTurret, ClientOnly<protocol::TankTurretRecord>(mission, [mission](Message&, const auto& record) {
            return ApplyTurret(mission.roster, record, false, protocol::NoPlayer);
        }));
}

void RegisterHostVehicles(protocol::Dispatcher& dispatcher, const HandlerLinks& links, const SessionAccess& mission)
{
    // The host loop keeps its own VehicleTimes, apart from the client loop's.
    auto times = std::make_shared<VehicleTimes>();
    dispatcher.OnPair<protocol::DrivenVehicleRecord>(HostPair<protocol::DrivenVehicleRecord>(
        links, [times, mission](Message& message, const auto& record, std::uint16_t actor) {
            return times->InOrder(record.vehicle, message.time, [&] { return ApplyDriven(mission.roster, record, true, actor); });
        }));
    dispatcher.OnPair<protocol::PassengerVehicleRecord>(HostPair<protocol::PassengerVehicleRecord>(
        links, [times, mission](Message& message, const auto& record, std::uint16_t actor) {
            return times->InOrder(record.vehicle, message.time, [&] { return ApplyPeriodic(mission.roster, record, true, actor); });
        }));
    dispatcher.OnPair<protocol::TankTurretRecord>(HostPair<protocol::TankTurretRecord>(
        links, [mission](Message&, const auto& record, std::uint16_t actor) {
            return ApplyTurret(mission.roster, record, true, actor);
        }));
}

// Each loop is registered on its own dispatcher; the two share `links` and `mission` but no
// ordering state.
void RegisterVehicles(protocol::Dispatcher& client, protocol::Dispatcher& host, const HandlerLinks& links,
                      const SessionAccess& mission)
{
    RegisterClientVehicles(client, links, mission);
    RegisterHostVehicles(host, links, mission);
}

} // namespace handlers
