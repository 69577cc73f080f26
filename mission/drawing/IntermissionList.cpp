/*
 * Draws the intermission's ready list: a centred ready hint for a connected player, a header with
 * Name, Status and Score columns separated by rules, one row per player, then one line per team
 * below the closing rule. Rows are rowHeight apart (line height plus 4), and the returned y lets
 * the caller place more below the list.
 */
#include "mission/drawing/IntermissionList.h"

#include "engine/font/BitmapFont.h"
#include "mission/drawing/WorldLines.h"
#include "mission/rules/MissionRoster.h"
#include "renderer/Device.h"

#include <cstdio>

namespace {

constexpr int HintTop = 20;
constexpr int ListTop = 60;
// Grey lines, with the top byte as alpha if the colour is read as ARGB.
constexpr std::uint32_t RuleColour = 0xC0C0C0C0u;

} // namespace

std::string IntermissionList::TeamLine(const char* name, int score, int squads)
{
    char line[128];
    // snprintf truncates the line to 127 characters, and a null team name prints as an empty name.
    std::snprintf(line, sizeof line, "%s - Score: %i - Players: %i", name ? name : "", score, squads);
    return line;
}

int IntermissionList::Draw(Device* device, BitmapFont* font, const IntermissionData& data)
{
    // Nothing is drawn without a device and font, and 0 is returned.
    if (!device || !font)
        return 0;
    const int width = device->GetTargetWidth();
    // On a target narrower than 640 pixels left goes negative and the list is clipped at both
    // sides.
    const int left = width / 2 - Width / 2;
    const int lineHeight = font->GetLineHeight();
    const int rowHeight = lineHeight + 4;
    if (data.connected)
        font->DrawText(device, (width - font->GetTextWidth(ToggleHint)) / 2, HintTop, 1.0f, ToggleHint);

    font->DrawText(device, left, ListTop, 1.0f, "Name");
    font->DrawText(device, left + StatusColumn, ListTop, 1.0f, "Status");
    font->DrawText(device, left + ScoreColumn, ListTop, 1.0f, "Score");
    const float ruleY = float(ListTop + lineHeight + 1);
    // The bottom rule lies below the header row plus one row per player, e.g. lineHeight 12
    // (rowHeight 16) and 3 players give 60 + 16 * 4 = 124.
    const float bottom = float(ListTop + rowHeight * (int(data.rows.size()) + 1));
    DrawScreenLine(*device, float(left), ruleY, float(left + Width), ruleY, RuleColour);
    for (int column : {StatusColumn, ScoreColumn}) {
        // Column rules sit 6 pixels left of each column's text.
        const float x = float(left + column - 6);
        DrawScreenLine(*device, x, float(ListTop), x, bottom, RuleColour);
    }
    int y = ListTop + rowHeight;
    for (const IntermissionData::Row& row : data.rows) {
        font->DrawText(device, left, y, 1.0f, row.name.c_str());
        font->DrawText(device, left + StatusColumn, y, 1.0f, StatusText(row.ready));
        char score[16];
        std::snprintf(score, sizeof score, "%i", row.score);
        font->DrawText(device, left + ScoreColumn, y, 1.0f, score);
        y += rowHeight;
    }
    DrawScreenLine(*device, float(left), bottom, float(left + Width), bottom, RuleColour);
    // Team lines start half a row below the bottom rule (132 in the example); with no teams that y
    // is what is returned.
    y = int(bottom) + rowHeight / 2;
    for (const IntermissionData::Team& team : data.teams) {
        font->DrawText(device, left, y, 1.0f,
                       TeamLine(MissionRoster::GetTeamName(team.team), team.score, team.squads).c_str());
        y += rowHeight;
    }
    return y;
}
