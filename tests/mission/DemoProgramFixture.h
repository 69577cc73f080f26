#pragma once

// The real program started on the demo mission, headless and without sound, in a fresh folder
// that sees the demo data, with a player's hands on it (ScriptedPlay); shut down after each test,
// its exit code checked, and the working folder given back. Tests that play the demo through the
// program derive from it and add their own set-up after calling SetUp.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedPlay.h"

#include "app/framework/Application.h"
#include "items/vehicles/PassengerVehicleItem.h"
#include "mission/MissionState.h"
#include "mission/services/MissionVehicles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

class DemoProgramFixture : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ASSERT_TRUE(play.Start(commandLine)) << programrun::ReadFile("q3D.log");
        application = Application::Instance();
    }

    void TearDown() override
    {
        EXPECT_EQ(play.ShutDown(), 0);
        std::filesystem::current_path(previous);
    }

    ScreenTable& Screens() const { return play.Screens(); }

    // The demo level's vehicle of that name, or null; of several, the last the level lists (an
    // earlier one of the name has a rider of its own).
    PassengerVehicleItem* NamedVehicle(const char* name) const
    {
        PassengerVehicleItem* named = nullptr;
        for (PassengerVehicleItem* vehicle : play.mission->level.vehicles->All())
            if (std::strcmp(vehicle->name, name) == 0)
                named = vehicle;
        return named;
    }

    // A derived fixture may set another (a larger window) in its constructor.
    const char* commandLine = "-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis";
    programrun::RunFolder folder{true};
    std::filesystem::path previous;
    ScriptedPlay play;
    Application* application = nullptr; // the running program's, once it started
};
