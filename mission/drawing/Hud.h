#pragma once

#include "engine/core/Vector.h"
#include "items/CrosshairColour.h"

#include <cstdint>
#include <string>
#include <vector>

class BitmapFont;
class CampaignLink;
class Character;
class Device;
class MapObject;
class MissionLevel;
class MissionRoster;
class MissionSquads;
class Options;

// The pieces of the in-game HUD that stand on their own: its texts, the geometry of its marks and
// its layout. MissionState::DrawHUD puts them together every frame.
class Hud {
public:
    // Squad panel: one row per member down the right edge.
    static constexpr int PanelTop = 5;
    static constexpr int PanelRowHeight = 38;
    static constexpr int PanelIconWidth = 34;
    // Left of the order icon: the member's portrait, then his held item's icon at this width.
    static constexpr int PanelPortraitWidth = 34;
    static constexpr int PanelItemWidth = 48;
    static constexpr int PanelGap = 4;
    static constexpr float PanelDimming = 0.4f;
    // The order icons as the level loads them: dead, following, holding position, holding fire,
    // riding, moving to a point, at the point.
    static constexpr int PanelStateCount = 7;
    static constexpr const char* PanelStateImages[PanelStateCount] = {
        "dead.tga", "pathfollow.tga", "holdPos.tga", "holdFire.tga", "inVehicle.tga", "moveToPoint.tga", "moveToPointDone.tga"};
    // Which of them a member's row shows: dead, else riding, else his squad order.
    static int PanelState(bool alive, bool riding, int order);
    // The held item's box at the bottom right, its icon inset by this much.
    static constexpr int ItemBoxRight = 300;
    static constexpr int ItemBoxBottom = 65;
    static constexpr int ItemIconInset = 8;
    static constexpr int ItemIconWidth = 64;
    // The formation chooser: its right edge this far from the screen's, its bottom on the
    // screen's.
    static constexpr int FormationChooserRight = 138;
    // Accuracy marks around the screen centre.
    static constexpr float AccuracyReach = 40.0f;
    static constexpr float FixedAccuracyDistance = 10.0f;
    static constexpr float AccuracyMarkLength = 8.0f;
    static constexpr std::uint32_t AccuracyColour = kCrosshairColour;
    static constexpr std::uint32_t IncomingFireColour = 0xFFFF0000u;
    static constexpr float IncomingFireSeconds = 1.5f;
    // The label of the object under the crosshair: below the centre, offering its action when
    // nearer than this along the pick ray.
    static constexpr int LabelOffset = 30;
    static constexpr float LabelActionDistance = 7.0f;
    // Edge warnings start this far inside the play rectangle.
    static constexpr float EdgeWarningDistance = 25.0f;

    // The campaign's line for the controlled soldier: "Morale: %.0f" of his record; empty outside
    // a campaign or without a soldier of the squad under control.
    static std::string MoraleText(CampaignLink* campaign, const Character* controlled);

    // What taking a loose item would do for the character looking at it.
    enum class ItemOffer { Take, Ammunition, AmmunitionFull, NoAmmunition, Swap, Nothing };
    // The label of a loose item: the offer's text when near, the plain name when far.
    static std::string ItemLabel(const char* name, ItemOffer offer, bool near);
    // The key binding that changes the controlled squad member.
    static constexpr int ChangeActivePlayerAction = 20;
    // The notice while the controlled soldier lies dead: who fell, and the key (none: how to bind
    // one) that takes command of the next living member.
    static std::string FallenSoldierHint(const char* fallen, const char* keyName, const char* next);
    // That notice for the running mission: a dead controlled soldier in a single-player mission
    // still running (singlePlayerRunning), with a living squad member to take over; empty
    // otherwise. The names are the level's.
    static std::string FallenSoldierHint(const MissionLevel& level, const MissionRoster& roster, const MissionSquads& squads,
                                         bool singlePlayerRunning, const Options* options);
    // The label of a vehicle nobody drives: "Use <name> (riders/seats)" when near, without "Use"
    // when far.
    static std::string VehicleLabel(const char* name, int riders, int seats, bool near);
    // The label of a map object that the use key acts on: a door, "Use Door" when near and "Door"
    // when far; an alarm, "Enable Alarm" while silent or "Disable Alarms" while it sounds when
    // near and "Alarm" when far. Empty for any other object.
    static std::string MapObjectLabel(const MapObject& object, bool near);
    // A vehicle whose driver is of the other side.
    static constexpr const char* EnemyVehicleLabel = "Enemy Vehicle";
    // Whether the controlled character stands in the exit zone (centre and radius) while another
    // living member of his squad (the points of the living members) does not.
    static bool WaitsForSquadAtExit(const Vector3& controlled, const std::vector<Vector3>& livingMembers,
                                    const Vector3& centre, float radius);
    static constexpr const char* SquadNotAtExitText = "All living squad members must be in the exit zone to exit";
    // The title over the picture once a mission has ended (results as MissionResult::Code; empty
    // while it runs). A won campaign mission names what was done by its kind: 0 its objective,
    // 1 the patrol (evaded while an enemy is still within reach, else neutralized), 2 the landing
    // zone.
    static const char* EndTitle(int result, bool campaign, int campaignKind, bool enemyNear);
    static constexpr float PatrolEvadedReach = 5000.0f;
    // The pause screen's title and goal of a campaign's battle map (kind 1 a patrol, 2 a landing
    // zone); null for any other kind.
    static const char* BattleTitle(int campaignKind);
    static const char* BattleGoal(int campaignKind);
    // The text with the last blank before each line would pass the width (in the font's pixels)
    // turned into a line break; a word wider than the width stands on its own line.
    static std::string WrapText(BitmapFont* font, const char* text, int width);
    // "Prone" for posture 2, "Crouch" for 1, "Standing" otherwise.
    static const char* PostureName(int posture);
    // The warning for an edge of the play rectangle (minimum x, minimum z, maximum x, maximum z)
    // the point is within the warning distance of, null when it is near none.
    static const char* EdgeWarning(float x, float z, const float rectangle[4]);
    // How far the accuracy marks stand from the centre.
    static float AccuracyDistance(float accuracy, bool indicatorsOn);
    // The side (0 front, 1 right, 2 back, 3 left) a shot travelling along the direction came
    // from, seen along the view; -1 for no direction.
    static int IncomingSide(const Vector3& shotDirection, const Vector3& viewForward);
    // The four marks (and, for the marked side, a second line one pixel further in) as line
    // end points; returns how many points it wrote (at most 20).
    static int AccuracyMarks(int renderWidth, int renderHeight, float distance, int markedSide, float (*points)[2],
                             std::uint32_t* colours);
    // Screen-space lines, two points each.
    static void DrawLines(Device* device, const float (*points)[2], const std::uint32_t* colours, int pointCount);
};
