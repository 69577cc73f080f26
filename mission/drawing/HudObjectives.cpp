/*
 * Draws what the paused mission shows over the game: the objectives screen with its overhead map,
 * a campaign battle's title and goal, and the escape menu's dark shade, and it picks the titles
 * shown when a mission ends. DrawObjectivesScreen wraps the overall objective first, because the
 * current objective's line and the map's top are placed by how many lines that wrapped text takes.
 * The shown-checks build on each other: ObjectivesScreenShown needs PauseScreenShown, which holds
 * only while the mission still runs.
 */
#include "mission/drawing/Hud.h"

#include "app/framework/Application.h"
#include "characters/level/CampaignStatistics.h"
#include "characters/level/RunningLevel.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "mission/MissionState.h"
#include "mission/drawing/OverheadMap.h"
#include "renderer/Device.h"

#include <climits>
#include <string>

namespace {

constexpr int WrapWidth = 440;
constexpr const char* ExitObjective = "CURRENT OBJECTIVE: Get all surviving squad members to the exit zone.";

int CountLines(const std::string& text)
{
    int lines = 1;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

// The text in the font's colour over a black copy one pixel down and right: the screen lies over
// whatever the game shows, a pale sky as much as dark ground.
void DrawShadowed(BitmapFont* font, Device* device, int x, int y, const char* text)
{
    // The font's colour is saved, set to black for the shadow and put back, so the caller's colour
    // is the one shown on top.
    const float red = font->red, green = font->green, blue = font->blue;
    font->red = font->green = font->blue = 0.0f;
    font->DrawText(device, x + 1, y + 1, 1.0f, text);
    font->red = red, font->green = green, font->blue = blue;
    font->DrawText(device, x, y, 1.0f, text);
}

} // namespace

std::string Hud::WrapText(BitmapFont* font, const char* text, int width)
{
    // A null text yields an empty string, and without a font the text comes back unwrapped.
    std::string wrapped = text ? text : "";
    if (!font)
        return wrapped;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        if (wrapped[i] == '\n') {
            lineStart = i + 1;
            continue;
        }
        // Measures the current line from its start up to and including character i; while that
        // fits, nothing changes.
        if (font->GetTextWidth(wrapped.substr(lineStart, i - lineStart + 1).c_str()) <= width)
            continue;
        // rfind from i finds the last blank at or before the character that overflowed; a blank
        // before lineStart belongs to an earlier line and is ignored.
        const std::size_t blank = wrapped.rfind(' ', i);
        if (blank == std::string::npos || blank < lineStart)
            continue; // one long word: it keeps its line
        // The blank becomes the break and the new line starts after it, so the next step measures
        // only the carried-over word plus the next character.
        wrapped[blank] = '\n';
        lineStart = blank + 1;
    }
    return wrapped;
}

const char* Hud::EndTitle(int result, bool campaign, int campaignKind, bool enemyNear)
{
    switch (result) {
    case MissionResult::Lost: return "MISSION INCOMPLETE";
    case MissionResult::Escaped: return "ESCAPED FROM AREA";
    case MissionResult::Surrendered: return "SURRENDERED";
    // A win falls through to the titles below, which depend on the game kind; any result not
    // listed gives an empty title.
    case MissionResult::Won: break;
    default: return "";
    }
    if (!campaign)
        return "MISSION COMPLETE";
    switch (campaignKind) {
    case 0: return "MISSION OBJECTIVE COMPLETE";
    // The patrol battle's title tells whether the patrol was left behind (an enemy still near) or
    // dealt with.
    case 1: return enemyNear ? "PATROL EVADED" : "PATROL NEUTRALIZED";
    case 2: return "LANDING ZONE CLEAR";
    default: return "MISSION COMPLETE";
    }
}

const char* Hud::BattleTitle(int campaignKind)
{
    switch (campaignKind) {
    case 1: return "AVOID/ELIMINATE PATROL";
    case 2: return "CLEAR LANDING ZONE";
    // Other kinds get nullptr, which DrawBattleGoal takes as having nothing to draw.
    default: return nullptr;
    }
}

const char* Hud::BattleGoal(int campaignKind)
{
    switch (campaignKind) {
    case 1: return "Goal: Exit the area or dispatch the patrol.";
    case 2: return "Goal: Clear the LZ of hostiles and get to the supply helicopter.";
    default: return nullptr;
    }
}

bool MissionState::PauseScreenShown() const
{
    return missionResult == MissionResult::Running && (match.IsPaused() || Application::Instance()->IsInMenu());
}

int MissionState::RunningCampaignKind() const
{
    // Outside an active campaign the kind is -1, which no title or goal matches.
    return RunningLevel::Statistics().CampaignActive() ? session.campaignMissionKind : -1;
}

bool MissionState::ObjectivesScreenShown() const
{
    // A landing zone's battle has its goal and no objectives screen.
    return PauseScreenShown() && !level.definition.objectives.empty() && RunningCampaignKind() != 2;
}

void MissionState::DrawBattleGoal()
{
    const int kind = RunningCampaignKind();
    const char* title = Hud::BattleTitle(kind);
    const char* goal = Hud::BattleGoal(kind);
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    // Title and goal are null for any kind but 1 and 2, so only those battles draw here, and only
    // while the pause screen shows.
    if (!title || !goal || !device || !PauseScreenShown())
        return;
    const int width = device->GetTargetWidth();
    if (BitmapFont* army = application->GetFont(Application::Army))
        DrawShadowed(army, device, (width - army->GetTextWidth(title)) / 2, 50, title);
    if (BitmapFont* courier = application->GetFont(Application::Courier))
        DrawShadowed(courier, device, (width - courier->GetTextWidth(goal)) / 2, 75, goal);
}

void MissionState::DrawMenuShade()
{
    Device* device = Application::Instance()->GetDevice();
    if (!device || !hud.screenOverlay || !links.hooks.isEscapeMenuCurrent || !links.hooks.isEscapeMenuCurrent())
        return;
    // Only the escape menu darkens the game under it (the save, load and other screens over the
    // game show it as it is); while the mission runs, a network game stays undarkened for the
    // game going on under the menu.
    if (missionResult == MissionResult::Running && session.IsNetworkGame())
        return;
    Sprite& shade = *hud.screenOverlay;
    shade.x = shade.y = 0;
    shade.width = device->GetTargetWidth();
    shade.height = device->GetTargetHeight();
    shade.Draw(device);
}

void MissionState::DrawObjectivesScreen()
{
    Application* application = Application::Instance();
    Device* device = application->GetDevice();
    BitmapFont* courier = application->GetFont(Application::Courier);
    if (!device || !courier || level.definition.objectives.empty())
        return;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    const std::string overall = Hud::WrapText(courier, level.definition.overallObjective, WrapWidth);
    const int lines = CountLines(overall);
    const int lineHeight = courier->GetLineHeight();

    if (hud.overheadMap) {
        hud.overheadMap->screenX = width / 2 - hud.overheadMap->GetImageWidth() / 2;
        // Below 600 pixels of height the map keeps whatever screenY it already had; otherwise it
        // starts three lines below the current objective's line, e.g. lineHeight 12 and 2 wrapped
        // lines put the objective at 114 and the map at 150.
        if (height >= 600)
            hud.overheadMap->screenY = lineHeight * (lines + 3) + 90;
        const std::uint8_t shown = hud.overheadMap->shown;
        // The map is forced shown for this one draw and its own shown flag is restored, so the
        // player's map setting is untouched.
        hud.overheadMap->shown = 1;
        hud.overheadMap->Draw(MapSources());
        hud.overheadMap->shown = shown;
    }

    const char* title = "Mission Objectives";
    if (BitmapFont* army = application->GetFont(Application::Army))
        DrawShadowed(army, device, (width - army->GetTextWidth(title)) / 2, 50, title);
    const std::string overallLine = "OVERALL OBJECTIVE: " + overall;
    DrawShadowed(courier, device, 20, 75, overallLine.c_str());

    std::string current = ExitObjective;
    bool completed = false;
    const int objective = OverheadMap::SanitizeObjective(level.currentObjective, int(level.definition.objectives.size()));
    // When the sanitized index is -1 or INT_MAX the exit-zone text stays as the current objective.
    if (objective != -1 && objective != INT_MAX) {
        const MissionObjective& goal = level.definition.objectives[std::size_t(objective)];
        completed = goal.completed != 0;
        // Only objectives of kind 0 get the "CURRENT OBJECTIVE" prefix.
        current = std::string(goal.kind == 0 ? "CURRENT OBJECTIVE: " : "") + goal.text + (completed ? " -Completed-" : "");
    }
    courier->red = courier->green = 0.7f;
    // An open objective is drawn yellow (0.7, 0.7, 0), a completed one grey (0.7 in all three).
    courier->blue = completed ? 0.7f : 0.0f;
    DrawShadowed(courier, device, 20, lineHeight * lines + 90, current.c_str());
    // The font goes back to white, since it is shared with other drawing.
    courier->red = courier->green = courier->blue = 1.0f;
}
