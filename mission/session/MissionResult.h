#pragma once

// How a mission stands: running, or its end (the codes saves and records carry).
struct MissionResult {
    enum Code { Running = 0, Lost = 1, Won = 2, Escaped = 3, Surrendered = 4 };
};
