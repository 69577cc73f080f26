#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <memory>

class AI;
class Character;
class MeshNode;
class RunningMission;
struct Waypoint;

// The patrol path editor, opened instead of the menus by "-pathedit": the map loads as for a
// mission, the user walks it as the local player, selects the map's characters with the mouse,
// clicks waypoints onto the ground, edits the idle times, look angles and talker flag of the
// waypoint under the screen centre, forms leader groups, runs the characters to watch them
// patrol, and saves the map's patrol path file. The chat line is typed and drawn over the map;
// only the global and team message keys open it.
class PathEditor : public MenuScreen {
public:
    static constexpr ScreenId Id = ScreenId::PathEditor;
    explicit PathEditor(const ScreenContext& context);
    ~PathEditor() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    // The map being edited is no menu for the Application.
    bool IsMenu() const override { return false; }

    Character* GetSelected() const { return selected; }
    Waypoint* GetHovered() const { return hovered; }
    bool IsPlaying() const { return playing; }
    bool IsLeaderSelectMode() const { return leaderSelect; }

    // The help lines at the left edge, HelpLineHeight apart from the y of the first.
    static constexpr int HelpLineHeight = 20;
    static int HelpLinesTop(int height);

    // The waypoint edits of the keys, each held to its range.
    static void LowerMaximumIdle(Waypoint& waypoint);
    static void RaiseMaximumIdle(Waypoint& waypoint);
    static void RaiseMinimumIdle(Waypoint& waypoint);
    static void LowerMinimumIdle(Waypoint& waypoint);
    static void TurnFirstAngle(Waypoint& waypoint, float degrees);
    static void TurnSecondAngle(Waypoint& waypoint, float degrees);

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Teleport(RunningMission& mission);
    void RemoveLastWaypoint(RunningMission& mission);
    void TogglePlaying(RunningMission& mission);
    void BeginLeaderSelect();
    void AddWaypointAtCentre(RunningMission& mission);
    void DrawPaths(RunningMission& mission);
    void DrawTexts();
    void SavePaths(RunningMission& mission);

    Character* selected = nullptr;
    Waypoint* hovered = nullptr;
    int characterCursor = 0;
    bool playing = false;
    bool singleStep = true;
    bool leaderSelect = false;
    bool noGroundHit = false;
    std::unique_ptr<MeshNode> marker;
};
