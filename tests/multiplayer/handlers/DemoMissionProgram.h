#pragma once

// The real program started in this process on the demo mission, its frames stepped by an injected
// 1/30 s clock until the mission runs; shut down, the role and the program's own network given
// back to the mission, and the working folder restored at the end. Handler tests derive from it and
// set up their part once the mission runs; one may have the session's clock read its own time.
#include "tests/app/ProgramRun.h"
#include "tests/mission/InjectedFrameClock.h"

#include "app/framework/Application.h"
#include "app/program/Program.h"
#include "app/program/ProgramParts.h"
#include "mission/MissionState.h"
#include "multiplayer/GameNetwork.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

class DemoMissionProgram : public testing::Test {
protected:
    DemoMissionProgram() = default;
    // The session's clock reads `now` from the start, beginning at `sessionStart`.
    explicit DemoMissionProgram(std::uint32_t sessionStart) : sessionStart(sessionStart) {}

    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ASSERT_EQ(StartProgram("-win -w 400 -h 300 -nosound -skipmenu -straightin -map Maps/Demo/Demo.mis"), ProgramStarted)
            << programrun::ReadFile("q3D.log");
        mission = MissionState::Instance();
        injectedclock::Inject(mission, [] { return 1.0f / 30.0f; });
        Turn(46);
        ASSERT_EQ(Application::Instance()->GetState(), mission) << programrun::ReadFile("q3D.log");
        ASSERT_NE(mission->roster.localSquad, nullptr);
        if (sessionStart)
            InjectSessionClock(*sessionStart);
        SetUpOnMission();
    }

    // What a test sets up on the running mission.
    virtual void SetUpOnMission() {}

    void TearDown() override
    {
        if (mission) {
            mission->match.SetGameRules(nullptr);
            mission->SetNetwork(Program().network.get());
            mission->session.SetRole(NetworkRole::SinglePlayer);
            mission->session.clock = nullptr;
            injectedclock::Release(mission);
        }
        EXPECT_EQ(ShutDownProgram(0), 0);
        std::filesystem::current_path(previous);
    }

    // The running program's table of screens.
    static ScreenTable& Screens() { return Program().parts->screens; }

    void Turn(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            Application::Instance()->Update();
            Application::Instance()->Draw();
        }
    }

    // The session's millisecond clock reads `now` from here on, which the test moves.
    void InjectSessionClock(std::uint32_t start)
    {
        now = start;
        mission->session.clock = [this] { return now; };
    }

    programrun::RunFolder folder{true};
    std::uint32_t now = 0;
    std::filesystem::path previous;
    MissionState* mission = nullptr;

private:
    std::optional<std::uint32_t> sessionStart;
};
