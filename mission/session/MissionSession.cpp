#include "mission/session/MissionSession.h"

#include "app/framework/Application.h"

#include <cstdio>

// Out of line: the name hook is made and destroyed here rather than in every includer.
MissionSession::MissionSession() = default;
MissionSession::~MissionSession() = default;

std::string MissionSession::PlayerName(int slot) const
{
    if (playerName)
        return playerName(slot);
    // The names the player slots hold (the vote results and the vote lines show them).
    if (const Application* application = Application::Instance(); application && application->IsPlayerSlotInUse(slot))
        return application->GetPlayerName(slot);
    char name[32];
    std::snprintf(name, sizeof name, "Player %d", slot);
    return name;
}
