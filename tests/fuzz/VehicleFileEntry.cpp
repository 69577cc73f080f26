#include "tests/fuzz/ReaderEntries.h"
#include "tests/fuzz/ReaderChecks.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/q3DError.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "items/vehicles/TankVehicleItem.h"
#include "tests/fuzz/FlatGround.h"
#include "tests/fuzz/HeadlessDevice.h"

namespace readers {

namespace {

// Written into a folder of its own, so that the working folder's listing stays as it was.
constexpr const char* kFile = "vehicle-input/Vehicle.txt";
constexpr float kFrame = 1.0f / 30.0f;

using checks::Finite;

// What a vehicle the file made promises: a name and a model, a physics step, and a body that
// settles on flat ground for two seconds without its numbers running away.
template <class Vehicle>
std::string Check(FlatGround& ground)
{
    std::unique_ptr<Vehicle> vehicle;
    try {
        vehicle = std::make_unique<Vehicle>(ground, kFile);
    } catch (const q3DError& error) {
        return error.GetText()[0] ? "" : "a refused vehicle file gives no reason";
    }
    if (!vehicle->name[0] || !vehicle->body)
        return "a vehicle is made without a name or a body";
    const float step = vehicle->GetPhysicsStep();
    if (!(step > 0.0f) || !std::isfinite(step))
        return "a vehicle is made without a physics step";
    for (int frame = 0; frame < 60; ++frame)
        vehicle->Update(kFrame);
    Vector3d velocity;
    vehicle->GetPhysicsVelocity(velocity);
    if (!Finite(vehicle->body->position) || !std::isfinite(velocity.x) || !std::isfinite(velocity.y) ||
        !std::isfinite(velocity.z))
        return "a vehicle left standing on flat ground leaves the finite numbers";
    return "";
}

} // namespace

std::string ReadVehicleFileBytes(const std::uint8_t* data, std::size_t size)
{
    if (!HasDevice() || !HasSound())
        return "no device or sound for the vehicles";
    static FlatGround* ground = new FlatGround();
    std::filesystem::create_directories(std::filesystem::path(kFile).parent_path());
    {
        std::ofstream out(kFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            return std::string("can't write ") + kFile;
    }
    // Both vehicle kinds read the file alike; the tank adds its turret and gun beside the model.
    std::string broken = Check<PassengerVehicleItem>(*ground);
    if (broken.empty())
        broken = Check<TankVehicleItem>(*ground);
    return broken;
}

} // namespace readers
