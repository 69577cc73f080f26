#pragma once

// The real program started on the demo mission, headless and without sound, in a fresh folder
// that sees the demo data, with a player's hands on it (ScriptedPlay); shut down after each test,
// its exit code checked, and the working folder given back. Tests that play the demo through the
// program derive from it and add their own set-up after calling SetUp.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedPlay.h"

#include <gtest/gtest.h>

#include <filesystem>

class DemoProgramFixture : public testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ASSERT_TRUE(play.Start(commandLine)) << programrun::ReadFile("q3D.log");
    }

    void TearDown() override
    {
        EXPECT_EQ(play.ShutDown(), 0);
        std::filesystem::current_path(previous);
    }

    ScreenTable& Screens() const { return play.Screens(); }

    // A derived fixture may set another (a larger window) in its constructor.
    const char* commandLine = "-win -w 400 -h 300 -nosound -skipmenu -map Maps/Demo/Demo.mis";
    programrun::RunFolder folder{true};
    std::filesystem::path previous;
    ScriptedPlay play;
};
