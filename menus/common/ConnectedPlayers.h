#pragma once

#include <functional>
#include <string>

class Application;
class PlayerSlotTable;

// "Connected Players: " and the names of the used player slots joined by ", " ("None" without
// any); a name is added only while the line so far is narrower than maxWidth as measured.
std::string ConnectedPlayersLine(const PlayerSlotTable* slots, const std::function<int(const std::string&)>& measure,
                                 int maxWidth);

// The line in the courier font at (x, y), scale 0.8, names added while it is narrower than 640
// pixels: while this machine hosts, or (hostingOnly false) while its client is connected. The
// line drawn; empty when nothing is.
std::string DrawConnectedPlayers(Application& application, bool hostingOnly, bool clientConnected, int x = 0, int y = 0);

// The line as one screen shows it (the briefing, the debriefing and the player configuration of a
// network game): drawn at the screen's top left, and written to the engine log each time it
// changes while the screen is up, so who a player saw connected can be read afterwards.
class ConnectedPlayersShown {
public:
    explicit ConnectedPlayersShown(Application& application) : application(application) {}

    // Draws the line (hostingOnly false) and keeps it.
    void Draw(bool clientConnected);
    // The line drawn last; empty when none was.
    const std::string& Line() const { return line; }
    // The screen left: the next line drawn is new.
    void Forget() { line.clear(); }

private:
    Application& application;
    std::string line;
};

// Where that line lies when drawn at (x, y) with the players connected now: its width and height
// as drawn; 0 x 0 without the font.
struct ConnectedPlayersBox {
    int width = 0, height = 0;
};
ConnectedPlayersBox MeasureConnectedPlayers(Application& application);
