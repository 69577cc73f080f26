#pragma once

#include "multiplayer/protocol/Record.h"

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

// 88/89: a character leaves a vehicle seat.
struct ExitVehicleRecord {
    static constexpr MessageId Id = ExitVehicle;
    static constexpr const char* Name = "exit vehicle";
    std::uint16_t character = 0;
    std::uint16_t vehicle = 0;
    std::uint8_t seat = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.character), f(r.vehicle), f(r.seat);
    }
};

// 119/120: a passenger vehicle's body, sent at most every 35 ms.
struct PassengerVehicleRecord {
    static constexpr MessageId Id = PassengerVehicle;
    static constexpr const char* Name = "passenger vehicle";
    std::uint16_t vehicle = 0;
    std::uint8_t keys = 0; // the driver's key bits
    Vector3 position;
    Vector3 velocity;
    Vector3 angularVelocity;
    std::array<float, 9> orientation{}; // rows of the rotation
    std::array<std::uint8_t, 18> driverState{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.vehicle), f(r.keys), f(r.position), f(r.velocity), f(r.angularVelocity), f(r.orientation),
            f(r.driverState);
    }
};

// 121/122: a vehicle's body with its driver's input.
struct DrivenVehicleRecord {
    static constexpr MessageId Id = DrivenVehicle;
    static constexpr const char* Name = "driven vehicle";
    std::uint16_t vehicle = 0;
    std::uint16_t driver = 0;
    Vector3 position;
    Vector3 velocity;
    Vector3 angularVelocity;
    std::array<float, 9> orientation{};
    std::array<float, 4> input{};
    std::array<std::uint8_t, 40> wheels{};
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.vehicle), f(r.driver), f(r.position), f(r.velocity), f(r.angularVelocity), f(r.orientation), f(r.input),
            f(r.wheels);
    }
};

// 123/124: a tank's turret and gun (TankVehicleItem::SetNetworkTurretState).
struct TankTurretRecord {
    static constexpr MessageId Id = TankTurret;
    static constexpr const char* Name = "tank turret";
    std::uint16_t tank = 0;
    std::array<float, 6> state{};
    std::uint8_t flag = 0;
    template <class S, class F>
    static void Fields(S& r, F& f)
    {
        f(r.tank), f(r.state), f(r.flag);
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
