#pragma once

#include "protocol/Record.h"

// Vehicles entered, left, driven and aimed.
namespace protocol {

// 84/85: a character enters a vehicle seat. The host sets the flag while it applies the record
// and clears it before relaying.
struct EnterVehicleRecord {
    static constexpr MessageId Id = EnterVehicle;
    static constexpr const char* Name = "enter vehicle";
    std::uint16_t vehicle = 0;
    std::uint16_t character = 0;
    std::array<std::uint8_t, 72> seat{};
    std::uint8_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.vehicle), f(r.character), f(r.seat), f(r.flag);
    }
};

// 88/89: the driver leaves his vehicle (a rider's leaving goes as 142/143).
struct ExitVehicleRecord {
    static constexpr MessageId Id = ExitVehicle;
    static constexpr const char* Name = "exit vehicle";
    // The seat byte the driver's leaving carries.
    static constexpr std::uint8_t kDriverSeat = 1;
    std::uint16_t character = 0;
    std::uint16_t vehicle = 0;
    std::uint8_t seat = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.vehicle), f(r.seat);
    }
};

// 119/120: a vehicle's latest state, sent at most every 35 ms while its driver's controls
// change (the last values win): the physics body as floats, the drawn body's rotation and
// position, the steering angle and the driver's control bits.
struct PassengerVehicleRecord {
    static constexpr MessageId Id = PassengerVehicle;
    static constexpr const char* Name = "passenger vehicle";
    // While the driver's controls change, the state goes at most this often (the last one wins).
    static constexpr std::uint32_t PacedEveryMs = 35;
    std::uint16_t vehicle = 0;
    std::uint8_t keys = 0; // the driver's control bits
    Vector3 position;
    Vector3 velocity;
    Vector3 angularVelocity;
    std::array<float, 9> orientation{}; // rows of the body's rotation
    float steerAngle = 0.0f;
    std::uint16_t driver = 0;
    Vector3 bodyPosition;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.vehicle), f(r.keys), f(r.position), f(r.velocity), f(r.angularVelocity), f(r.orientation),
            f(r.steerAngle), f(r.driver), f(r.bodyPosition);
    }
};

// 121/122: a vehicle's whole state at the moment its driver's controls changed, the physics body
// in its own doubles, then the control bits.
struct DrivenVehicleRecord {
    static constexpr MessageId Id = DrivenVehicle;
    static constexpr const char* Name = "driven vehicle";
    std::uint16_t vehicle = 0;
    std::uint16_t driver = 0;
    Vector3 bodyPosition;
    std::array<float, 9> orientation{};
    float steerAngle = 0.0f;
    std::array<double, 3> position{};
    std::array<double, 3> velocity{};
    std::array<double, 3> angularVelocity{};
    std::int32_t controls = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.vehicle), f(r.driver), f(r.bodyPosition), f(r.orientation), f(r.steerAngle), f(r.position), f(r.velocity),
            f(r.angularVelocity), f(r.controls);
    }
};

// 123/124: a tank's turret and gun (TankVehicleItem::SetNetworkTurretState): where the gunner
// aims and whether the turret follows the target point.
struct TankTurretRecord {
    static constexpr MessageId Id = TankTurret;
    static constexpr const char* Name = "tank turret";
    std::uint16_t tank = 0;
    Vector3 targetDirection;
    Vector3 targetPoint;
    std::uint8_t tracking = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.tank), f(r.targetDirection), f(r.targetPoint), f(r.tracking);
    }
};

// 142/143: a passenger leaves a vehicle.
struct PassengerLeavesRecord {
    static constexpr MessageId Id = PassengerLeaves;
    static constexpr const char* Name = "passenger leaves";
    std::uint16_t character = 0;
    std::uint16_t vehicleItem = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.vehicleItem);
    }
};

} // namespace protocol
