// The options' camera mode through the real program on the demo mission: the level starts in the
// chosen view, first or third person, and the switch key ("V") turns it to the other; the switch is
// what the level keeps as its view.
#include "tests/app/ProgramRun.h"
#include "tests/mission/ScriptedInput.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/program/Program.h"
#include "tests/multiplayer/program/MainLoopTurns.h"
#include "characters/body/Character.h"
#include "mission/MissionState.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

void TurnCameraModeProgram(int turns)
{
    for (int i = 0; i < turns; ++i)
        programrun::TurnMainLoop();
}

TEST(CameraModeProgramTest, ALevelStartsInTheOptionsCameraModeAndTheKeySwitchesIt)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "first person" : "third person");
        programrun::RunFolder folder{true};
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ASSERT_EQ(StartProgram("-win -w 400 -h 300 -nosound -nodinput -skipmenu -straightin -map Maps/Demo/Demo.mis"), ProgramStarted)
            << programrun::ReadFile("q3D.log");
        // As the options screen left it before the mission began.
        Options::Instance()->SetOption(Options::CameraMode, mode);
        MissionState* mission = Program().mission;
        for (int i = 0; i < 300 && !mission->roster.controlledCharacter; ++i)
            TurnCameraModeProgram(1);
        Character* soldier = mission->roster.controlledCharacter;
        EXPECT_NE(soldier, nullptr) << programrun::ReadFile("q3D.log");
        if (soldier) {
            TurnCameraModeProgram(5);
            EXPECT_EQ(soldier->viewMode, mode);
            SDL_Window* window = Program().window->GetSdlWindow();
            scriptedinput::PushKey(window, SDL_SCANCODE_V, true);
            TurnCameraModeProgram(1);
            scriptedinput::PushKey(window, SDL_SCANCODE_V, false);
            TurnCameraModeProgram(3);
            EXPECT_EQ(soldier->viewMode, 1 - mode);
            EXPECT_EQ(mission->level.viewValue, 1 - mode);
        }
        scriptedinput::ReleaseAllKeys();
        EXPECT_EQ(ShutDownProgram(0), 0);
        std::filesystem::current_path(previous);
    }
}

} // namespace
