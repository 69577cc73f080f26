// A client's player who drives off in the demo car and then leaves the game, between two copies of
// the real program: the host runs as a child process, the copy here joins it, takes the wheel of
// the parked car, drives off with the forward key and quits. The host takes the leaver out of
// the car before his squad goes: the car stays in the host's level, driverless, where he left it.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "tests/multiplayer/program/ProgramCopies.h"
#include "tests/multiplayer/program/ProgramMaps.h"

#include "characters/body/Character.h"
#include "characters/level/NetworkSession.h"
#include "characters/level/RunningLevel.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/MissionState.h"
#include "mission/services/MissionVehicles.h"
#include "platform/net/NetClock.h"
#include "protocol/VehicleRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

using namespace programrun;

namespace {

class VehicleLeaverProgramTest : public testing::Test, public ProgramCopies {
protected:
    void TearDown() override { EndCopyHere(); }

    static PassengerVehicleItem* DemoCar()
    {
        MissionState* mission = Program().mission;
        if (!mission->level.vehicles)
            return nullptr;
        for (PassengerVehicleItem* vehicle : mission->level.vehicles->All())
            if (std::strcmp(vehicle->name, "Demo Car") == 0)
                return vehicle;
        return nullptr;
    }

    RunFolder hostFolder{true}, alphaFolder{true};
};

// The host's view line of the vehicle with the identifier: "vehicle <id> at x y z health h driver d".
bool VehicleLine(const std::string& view, int id, float& x, float& z, int& driver)
{
    std::istringstream lines(view);
    std::string line;
    const std::string key = "vehicle " + std::to_string(id) + " at ";
    while (std::getline(lines, line))
        if (line.rfind(key, 0) == 0) {
            float y = 0.0f;
            int health = 0;
            return std::sscanf(line.c_str() + key.size(), "%f %f %f health %d driver %d", &x, &y, &z, &health, &driver) == 5;
        }
    return false;
}

} // namespace

TEST_F(VehicleLeaverProgramTest, TheCarAClientDroveStaysOnTheHostWhenHeLeaves)
{
    std::unique_ptr<ProgramRun> host;
    const std::string port = StartHostCopy(hostFolder, DemoMap, host, {"-viewfile", "view.txt"});
    ASSERT_FALSE(port.empty());
    StartHere(alphaFolder, "-c 127.0.0.1 -port " + port + " -name Alpha -skipmenu -straightin");
    MissionState* mission = Program().mission;
    ASSERT_TRUE(TurnMainLoopUntil([&] { return mission->roster.controlledCharacter != nullptr && PlayerSquads() == 2; }))
        << ReadFile("q3D.log") << "\nhost:\n" << host->Log();
    Character& alpha = *mission->roster.controlledCharacter;
    PassengerVehicleItem* car = DemoCar();
    ASSERT_NE(car, nullptr) << ReadFile("q3D.log");
    const Vector3 parked = car->body->position;

    // He takes the wheel as his use of the car does, and the host is told so.
    ASSERT_TRUE(mission->level.vehicles->Enter(*car, alpha)) << ReadFile("q3D.log");
    RunningLevel::Network().Send(protocol::EnterVehicleRecord{.vehicle = std::uint16_t(car->GetID()),
                                                              .character = std::uint16_t(alpha.GetID())},
                                 protocol::Direction::Server());
    for (int i = 0; i < 10; ++i)
        TurnMainLoop();

    // Off he drives, for as long as the host takes to seat him (a busy host may put the car back
    // where it stood until then), then lets the car roll out.
    scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, true);
    const bool drove = TurnMainLoopUntil(
        [&] { return std::hypot(car->body->position.x - parked.x, car->body->position.z - parked.z) > 8.0f; });
    scriptedinput::PushKey(ProgramWindow(), SDL_SCANCODE_W, false);
    NetworkSession& network = RunningLevel::Network();
    const std::uint32_t released = network.Time();
    ASSERT_TRUE(drove) << "the car did not move";
    // The car rolls out, and the state its driver's release sent, the paced part too, has gone.
    ASSERT_TRUE(TurnMainLoopUntil([&] {
        return car->GetSpeed() < 0.5f &&
               platform::net::TimeDifference(network.Time(), released) > std::int32_t(protocol::PassengerVehicleRecord::PacedEveryMs);
    }));
    TurnMainLoop();
    const Vector3 left = car->body->position;
    ASSERT_GT(std::hypot(left.x - parked.x, left.z - parked.z), 5.0f) << "the car did not move";
    const int id = car->GetID();
    // The host has his last place before he goes.
    ASSERT_TRUE(HelloAnsweredHere()) << ReadFile("q3D.log") << "\nhost:\n" << host->Log();

    EndCopyHere();
    ASSERT_TRUE(host->WaitForLog("has quit")) << host->Log();
    host->Signal(SIGTERM);
    const RunResult result = host->Finish();
    EXPECT_TRUE(result.exited) << result.log << result.errorOutput;
    const std::string view = ReadFile(hostFolder.path / "view.txt");
    float x = 0.0f, z = 0.0f;
    int driver = 0;
    ASSERT_TRUE(VehicleLine(view, id, x, z, driver)) << "the host has no car " << id << " after he left\n" << view << result.log;
    EXPECT_EQ(driver, -1) << view;
    EXPECT_NEAR(x, left.x, 4.0f) << view;
    EXPECT_NEAR(z, left.z, 4.0f) << view;
}
