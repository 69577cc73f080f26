#include "mission/MissionState.h"

// No command is known yet: every "/" line goes out as chat.
bool MissionState::ExecuteCommand(const char*)
{
    return false;
}
