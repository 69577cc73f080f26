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
#include <string>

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

// Whether the copy logged the squads of the player slots 0 to players - 1 as arrived. A squad may
// be logged twice (once more when the running game brings it), so slots are counted, not lines.
// A copy that asked the host for the running game has its squads once it has loaded that game:
// until then its loop is held by the load, and what it logs of the others comes late.
inline bool SquadsArrived(const ProgramRun& run, int players)
{
    if (run.CountInLog("Asked the server for the running game") > run.CountInLog("Loaded the running game from the server"))
        return false;
    for (int slot = 0; slot < players; ++slot)
        if (run.CountInLog("Squad of player " + std::to_string(slot) + " arrived") == 0)
            return false;
    return true;
}

} // namespace programrun
