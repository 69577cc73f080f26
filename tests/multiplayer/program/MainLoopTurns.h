#pragma once

// The main loop of the program that runs in the test's process, one turn at a time: the window's
// messages, then a frame. A wait turns it until its condition holds or the run harness's limit
// passes.
#include "tests/app/ProgramRun.h"

#include "app/framework/Application.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <chrono>
#include <functional>

namespace programrun {

inline void TurnMainLoop()
{
    platform::os::Message message;
    while (platform::os::TakeMessage(message))
        platform::os::DispatchMessage(message);
    Application::Instance()->Update();
    Application::Instance()->Draw();
}

inline bool TurnMainLoopUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + ProgramRun::WaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        TurnMainLoop();
    }
    return true;
}

} // namespace programrun
