#pragma once

#include <string>

class PlayerSlotTable;

// "Connected Players: " and the names of the used player slots joined by ", " ("None" without
// any); a name is added only while the line so far is narrower than maxWidth as measured.
std::string ConnectedPlayersLine(const PlayerSlotTable* slots, int (*measure)(const std::string&), int maxWidth);

// The line in the courier font at (0, 0), scale 0.8, narrower than 640 pixels: while this
// machine hosts, or (hostingOnly false) while its client is connected.
void DrawConnectedPlayers(bool hostingOnly, bool clientConnected);
