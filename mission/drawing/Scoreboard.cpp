/*
 * Lays out and draws the network game's scoreboard from a ScoreboardData snapshot: a seven-column
 * player table ruled with screen lines, a team summary, an optional team-change hint, and then the
 * rule lines. Draw measures the column widths with the font and gets the bottom margin from
 * Bottom. It then works out the board's height from the rows, teams and rules, and places its top
 * with Top, held no higher than minimumTop. The other static helpers are pure functions of their
 * arguments and are also usable on their own.
 */
#include "mission/drawing/Scoreboard.h"

#include "engine/font/BitmapFont.h"
#include "mission/drawing/WorldLines.h"
#include "mission/rules/MissionRoster.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

// Pixels between columns; each vertical rule sits half this gap before its column starts.
constexpr int ColumnGap = 12;
constexpr std::uint32_t RuleColour = 0xC0C0C0C0u;

// Formats into a 160-byte buffer; snprintf truncates anything longer and still ends the text.
std::string Format(const char* format, int a)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a, int b)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Format(const char* format, int a, int b, int c)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

} // namespace

const char* Scoreboard::GameTypeName(int gameType)
{
    static constexpr const char* names[3] = {"Deathmatch", "Cooperative", "Undefined"};
    // Only 0 and 1 index the table directly; every other value, negatives included, gives index 2.
    return gameType == 0 || gameType == 1 ? names[gameType] : names[2];
}

int Scoreboard::NameLength(int renderWidth)
{
    // Only the exact widths 640 and 800 get shorter limits; every other width, 1024 included,
    // allows 24 characters.
    switch (renderWidth) {
    case 640: return 15;
    case 800: return 23;
    default: return 24;
    }
}

const char* Scoreboard::NameColumnSample(int renderWidth)
{
    // The samples are 15, 23, 33 and 50 characters long; the column takes the sample's measured
    // width, not a character count.
    switch (renderWidth) {
    case 640: return "123456789012345";
    case 800: return "12345678901234567890123";
    case 1024: return "123456789012345678901234567890123";
    default: return "12345678901234567890123456789012345678901234567890";
    }
}

std::string Scoreboard::LivesText(int lives)
{
    if (lives == -1)
        return "Spec.";
    if (lives == 255)
        return "INF";
    return Format("%i", lives);
}

std::vector<std::string> Scoreboard::RuleLines(const ScoreboardData& data)
{
    std::vector<std::string> lines;
    if (data.timeLimitSeconds == 0) {
        lines.push_back("This game has no time limit");
    } else {
        // Held at zero once the clock passes the limit: a 600 s limit at clock 475.5 truncates to
        // 125 left, which shows as 2 minutes, 5 seconds.
        const int left = std::max(0, data.timeLimitSeconds - int(data.gameClockSeconds));
        lines.push_back(Format("Time to next game: %i minutes, %i seconds.", left / 60, left % 60));
    }
    // With limit 50 and top score 40, the last branch reports 10 points away; at 50 or more it
    // reports the limit met.
    if (data.scoreLimit == 0)
        lines.push_back("This game has no score limit");
    else if (!data.hasTopScore)
        lines.push_back(Format("Score limit: %i.", data.scoreLimit));
    else if (data.topScore >= data.scoreLimit)
        lines.push_back(Format("Score limit met.  Current high score: %i.", data.topScore));
    else
        lines.push_back(Format("Score limit: %i.  Current high score: %i.  %i points away from score limit.",
                               data.scoreLimit, data.topScore, data.scoreLimit - data.topScore));
    // With fewer than 2 games per map there is no countdown; otherwise the games left are held at
    // zero once more have been played.
    if (data.gamesPerMap < 2)
        lines.push_back(Format("Games already played on this map: %i.", data.gamesPlayed));
    else
        lines.push_back(Format("Games already played on this map: %i. Games until map change: %i.", data.gamesPlayed,
                               std::max(0, data.gamesPerMap - data.gamesPlayed)));
    lines.push_back("Server name: " + (data.serverName.empty() ? std::string(ScoreboardData::UnnamedServer) : data.serverName));
    if (!data.messageOfTheDay.empty())
        lines.push_back(data.messageOfTheDay);
    if (!data.mapTitle.empty())
        lines.push_back("Playing on " + data.mapTitle);
    lines.push_back(std::string("Game mode: ") + GameTypeName(data.gameType));
    return lines;
}

int Scoreboard::FittingLines(int lineCount, int top, int bottom, int lineHeight)
{
    int fitting = 0;
    // Counts the lines whose full height ends at or above bottom: top 100, bottom 150 and line
    // height 20 fit 2 lines (100–120, 120–140), never more than lineCount.
    for (int y = top; fitting < lineCount && y + lineHeight <= bottom; y += lineHeight)
        ++fitting;
    return fitting;
}

int Scoreboard::Bottom(int height, int lineHeight, const ScoreboardData& data)
{
    // A server that plays alone keeps two lines more for its "Dedicated Server" notice.
    return height - (data.hosting && !data.connected ? 5 : 3) * lineHeight;
}

int Scoreboard::Top(int height, int lineHeight, int boardHeight, int bottom)
{
    // With height 600 and line height 16, bottom is 552: a 400-pixel board starts at min(152, 252)
    // = 152, and a 100-pixel one at 252; max with 0 pins a board taller than the space to the top.
    return std::max(0, std::min(bottom - boardHeight, height / 2 - 3 * lineHeight));
}

void Scoreboard::Draw(Device* device, BitmapFont* font, const ScoreboardData& data)
{
    // Without a host or a connected client the board is not drawn at all.
    if (!device || !font || !(data.hosting || data.connected))
        return;
    const int width = device->GetTargetWidth(), height = device->GetTargetHeight();
    const int lineHeight = font->GetLineHeight();
    // Table rows are 4 pixels taller than a text line; the rule lines beneath use the plain line
    // height.
    const int rowHeight = lineHeight + 4;
    const int bottom = Bottom(height, lineHeight, data);

    static constexpr const char* headings[7] = {"ID", "Name", "Lives", "Team", "Kills", "Deaths", "Ping"};
    // columns[i] is column i's start offset from left; columns[7] is the total width, trailing gap
    // included.
    int columns[8] = {};
    for (int i = 0; i < 7; ++i) {
        int columnWidth = font->GetTextWidth(headings[i]);
        // The Name column is as wide as the sample for this width and the Team column as wide as
        // team 0's name; the other columns are as wide as their heading.
        if (i == 1)
            columnWidth = font->GetTextWidth(NameColumnSample(width));
        else if (i == 3)
            columnWidth = font->GetTextWidth(MissionRoster::GetTeamName(0));
        columns[i + 1] = columns[i] + columnWidth + ColumnGap;
    }
    // Centred on the target, but never closer than 5 pixels to its left edge.
    const int left = std::max(5, (width - columns[7]) / 2);
    const bool teamHint = data.teamCount > 0 && data.teamChangesAllowed;
    const std::vector<std::string> rules = RuleLines(data);
    // The heading, the rows, a gap, the team summary with its heading, the hint and the rules.
    const int boardHeight = rowHeight * (int(data.rows.size()) + 3 + int(data.teams.size()) + (teamHint ? 1 : 0)) +
                            lineHeight * int(rules.size());
    // minimumTop can push the board lower than Top placed it, leaving room above for the ready
    // list.
    const int top = std::max(data.minimumTop, Top(height, lineHeight, boardHeight, bottom));

    for (int i = 0; i < 7; ++i)
        font->DrawText(device, left + columns[i], top, 1.0f, headings[i]);
    const float ruleY = float(top + lineHeight + 1);
    // The vertical rules run from the heading down past the last player row, but not into the team
    // summary.
    const float boardBottom = float(top + rowHeight * (int(data.rows.size()) + 1));
    DrawScreenLine(*device, float(left), ruleY, float(left + columns[7]), ruleY, RuleColour);
    for (int i = 1; i < 7; ++i) {
        const float x = float(left + columns[i] - ColumnGap / 2);
        DrawScreenLine(*device, x, float(top), x, boardBottom, RuleColour);
    }

    const std::size_t nameLength = std::size_t(NameLength(width));
    int y = top + rowHeight;
    for (const ScoreboardData::Row& row : data.rows) {
        // The name is cut to NameLength bytes; the other cells are drawn whole.
        const std::string cells[7] = {Format("%i", row.slot), row.name.substr(0, nameLength), LivesText(row.lives),
                                      MissionRoster::GetTeamName(row.team), Format("%i", row.kills),
                                      Format("%i", row.deaths), Format("%i", row.ping)};
        for (int i = 0; i < 7; ++i)
            font->DrawText(device, left + columns[i], y, 1.0f, cells[i].c_str());
        y += rowHeight;
    }

    // One empty row separates the player table from the team summary.
    y += rowHeight;
    // Measured from team 0's name plus the gap, as the table's Team column is.
    const int teamColumn = font->GetTextWidth(MissionRoster::GetTeamName(0)) + ColumnGap;
    font->DrawText(device, left, y, 1.0f, "Team");
    font->DrawText(device, left + teamColumn, y, 1.0f, "Players");
    y += rowHeight;
    for (const ScoreboardData::Team& team : data.teams) {
        font->DrawText(device, left, y, 1.0f, MissionRoster::GetTeamName(team.team));
        font->DrawText(device, left + teamColumn, y, 1.0f, Format("%i", team.squads).c_str());
        y += rowHeight;
    }
    if (teamHint) {
        font->DrawText(device, left, y, 1.0f, "Press T or use the /team command to change teams");
        y += rowHeight;
    }

    // Only the rule lines are clipped at bottom; the table, the summary and the hint are always
    // drawn.
    const int shown = FittingLines(int(rules.size()), y, bottom, lineHeight);
    for (int i = 0; i < shown; ++i, y += lineHeight)
        font->DrawText(device, left, y, 1.0f, rules[std::size_t(i)].c_str());
}
