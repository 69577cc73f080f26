#pragma once

#include <string>
#include <vector>

class BitmapFont;
class Device;

// What the intermission's ready list shows: each player slot in use with its ready flag and
// score, and in team games each team's score and squads.
struct IntermissionData {
    struct Row {
        std::string name;
        bool ready = false;
        int score = 0;
    };
    struct Team {
        int team = 0;
        int score = 0;
        int squads = 0;
    };
    bool connected = false; // this machine's player may toggle his ready flag
    std::vector<Row> rows;
    std::vector<Team> teams;
};

// The list drawn over the picture while the intermission runs: 640 pixels wide and centred, with
// the name, status and score columns.
class IntermissionList {
public:
    static constexpr int Width = 640;
    static constexpr int StatusColumn = 320;
    static constexpr int ScoreColumn = 420;
    static constexpr const char* ToggleHint = "Press fire to toggle next game ready state";

    static const char* StatusText(bool ready) { return ready ? "Ready" : "Not Ready"; }
    // "%s - Score: %i - Players: %i".
    static std::string TeamLine(const char* name, int score, int squads);
    // Returns the y below the list, where a scoreboard shown beside it may start.
    static int Draw(Device* device, BitmapFont* font, const IntermissionData& data);
};
