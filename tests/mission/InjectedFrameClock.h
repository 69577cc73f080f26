#pragma once

// A test's frame clock for the whole program, not the mission alone: the mission steps by it, and
// the application's frame time (which the characters' aim, the notices, the menus' timers and the
// HUD's choosers read) follows it, so that nothing a test checks counts the machine's real frame
// time. The mission's clock may be changed between frames; the application's follows.
#include "app/framework/Application.h"
#include "mission/MissionState.h"

#include <functional>
#include <utility>

namespace injectedclock {

inline void Inject(MissionState* mission, std::function<float()> clock)
{
    mission->links.frameClock = std::move(clock);
    Application::Instance()->SetFrameClock([mission] { return mission->links.frameClock ? mission->links.frameClock() : 0.0f; });
}

// Before the program shuts down, so that no clock outlives the mission it reads.
inline void Release(MissionState* mission)
{
    if (!mission)
        return;
    Application::Instance()->SetFrameClock(nullptr);
    mission->links.frameClock = nullptr;
}

} // namespace injectedclock
