#pragma once

#include <memory>
#include <string>

class GameMode;
class MissionRoster;

// What the view reads of the running mission: its squads and scores, and the network game's rules
// (null outside one).
struct MissionViewSource {
    const MissionRoster& roster;
    const std::unique_ptr<GameMode>& gameMode;
};

// What this copy of a game sees of its running level, one fact a line, so that the copies of a
// network game can be compared: the player squads' soldiers (place and health), the score table,
// the team scores, the capture flags, the doors, the vehicles and the destroyable objects.
// Lines name objects by what every copy shares (network identifier, player slot, team, the
// destroyables' running number), never by this copy's pointers or order of arrival.
std::string DescribeMissionView(const MissionViewSource& mission);

// Writes the description to the file; false (logged) when it cannot be written.
bool WriteMissionView(const MissionViewSource& mission, const char* path);
