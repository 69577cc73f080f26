/*
 * Shows one server-list row through five labels and builds the text for the selected server's
 * details. The constructor registers the labels with the application, and Release or the
 * destructor removes them once. SetServer fills the columns and keeps the address. SetRules turns
 * each rule into a sentence, then joins name, address, map list, game type and rules into
 * rulesText, whose lines WindowText can slice.
 */
#include "menus/multiplayer/ServerInfoDisplay.h"

#include "app/framework/Application.h"
#include "app/framework/TextLabel.h"
#include "engine/font/BitmapFont.h"

#include <cstring>

namespace {

constexpr float LabelScale = 0.6470588f;
constexpr int LabelX[5] = {138, 400, 582, 656, 728};
constexpr std::size_t RuleLineLength = 39;

// The text cut one character at a time, its last two characters becoming "..", until it is
// narrower than the limit; never below 3 characters. Without a font the text stays whole.
std::string Shortened(std::string text, BitmapFont* font, int limit)
{
    if (!font)
        return text;
    // Widths are measured at LabelScale because the labels draw their text at that scale.
    auto width = [&](const std::string& t) { return int(float(font->GetTextWidth(t.c_str())) * LabelScale); };
    // Text narrower than limit passes whole. A too-wide "Alphabet" loses one character per step
    // and its last two become "..", giving "Alpha.." and then "Alph..", until it fits or is down
    // to 3 characters.
    if (width(text) <= limit - 1)
        return text;
    while (text.size() > 3 && width(text) >= limit) {
        text.pop_back();
        text[text.size() - 2] = '.';
        text[text.size() - 1] = '.';
    }
    return text;
}

std::string Line(int value, const char* unknown, const char* zero, const std::string& other)
{
    // A value of 9999 selects the unknown wording and 0 the zero wording; every other value uses
    // other, and the chosen line is clipped to 39 characters.
    std::string line = value == 9999 ? unknown : value == 0 ? zero : other;
    if (line.size() > RuleLineLength)
        line.resize(RuleLineLength);
    return line;
}

std::string Number(const char* text, int value) { return text + std::to_string(value); }

} // namespace

ServerInfoDisplay::ServerInfoDisplay(Application& application) : application(application)
{
    BitmapFont* font = application.GetFont(Application::ArialSmall);
    for (int i = 0; i < 5; ++i) {
        labels[i] = std::make_unique<TextLabel>(LabelX[i], 0, font, "");
        labels[i]->SetScale(LabelScale);
        labels[i]->normalColour = labels[i]->hoverColour = 0xFF000000u;
        application.AddWidget(labels[i].get());
    }
    // The registered flag lets Release run only once, so calling Release before the destructor
    // does not remove the labels twice.
    registered = true;
}

int ServerInfoDisplay::ColumnX(int column)
{
    return column >= 0 && column < ColumnCount ? LabelX[column] : 0;
}

ServerInfoDisplay::~ServerInfoDisplay()
{
    Release();
}

void ServerInfoDisplay::Release()
{
    if (!registered)
        return;
    for (auto& label : labels)
        application.RemoveWidget(label.get());
    registered = false;
}

void ServerInfoDisplay::SetRow(int y, int originX)
{
    for (int i = 0; i < 5; ++i) {
        if (labels[i]->forcedHoverColour)
            pendingHighlight[i] = true;
        // Each column sits at its fixed offset from originX; with originX 10, column 2 lands at x
        // 592.
        labels[i]->x = originX + LabelX[i];
        labels[i]->y = y;
    }
}

const char* ServerInfoDisplay::GameTypeName(int gameType, bool shortName)
{
    static constexpr const char* longNames[3] = {"Deathmatch", "Cooperative", "Undefined"};
    static constexpr const char* shortNames[3] = {"DM", "Coop", "??"};
    if (gameType < 0 || gameType > 2)
        gameType = 2;
    return shortName ? shortNames[gameType] : longNames[gameType];
}

void ServerInfoDisplay::SetServer(const char* name, int ping, int players, int maxPlayers, const char* map,
                                  int gameType, bool shortNames, const char* serverAddress, bool hasPassword)
{
    std::string shown = hasPassword ? "(PW) " : "";
    shown += name ? name : "";
    // The name column allows 390 pixels, including the "(PW) " prefix for protected servers; the
    // map column allows 160.
    labels[0]->SetText(Shortened(shown, labels[0]->font, 390).c_str());
    labels[1]->SetText(Shortened(map ? map : "", labels[1]->font, 160).c_str());
    address = serverAddress ? serverAddress : "";
    if (address.size() > AddressSize - 1)
        address.resize(AddressSize - 1);
    password = hasPassword;
    // Columns are filled out of order: label 4 holds the ping, label 3 holds players/maxPlayers,
    // and label 2 holds the game type name.
    labels[4]->SetText(std::to_string(ping).c_str());
    labels[3]->SetText((std::to_string(players) + "/" + std::to_string(maxPlayers)).c_str());
    labels[2]->SetText(GameTypeName(gameType, shortNames));
    dirty = true;
}

std::string ServerInfoDisplay::WindowText(const std::string& text, int first, int lines)
{
    std::size_t start = 0;
    // Skips first lines by stepping past one newline each; if the text has fewer lines, start
    // becomes npos and the result is empty.
    for (int line = 0; line < first && start != std::string::npos; ++line) {
        start = text.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos || lines <= 0)
        return {};
    std::size_t end = start;
    // With lines = 2 over "a\nb\nc\n", the first pass steps past index 1 and the second stops on
    // the newline at 3, so the result is "a\nb" without its final newline.
    for (int line = 0; line < lines && end != std::string::npos; ++line) {
        end = text.find('\n', end);
        if (end != std::string::npos && line + 1 < lines)
            ++end;
    }
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void ServerInfoDisplay::AppendLine(const char* text)
{
    if (!text || !*text)
        return;
    std::string added = rulesText + text + "\n";
    // A text that would push rulesText past RulesTextSize - 1 characters is dropped whole and not
    // counted, as is a null or empty text.
    if (added.size() > RulesTextSize - 1)
        return;
    rulesText = std::move(added);
    // lineCount rises by one for each appended text, however many newlines that text holds.
    ++lineCount;
}

void ServerInfoDisplay::SetRules(const Rules& r)
{
    int i = 0;
    ruleLines[i++] = Line(r.timeLimit, "Unknown game time", "Unlimited game time", Number("Time limit (minutes): ", r.timeLimit));
    ruleLines[i++] = Line(r.scoreLimit, "Unknown kill limit", "No kill limit", Number("Kill limit: ", r.scoreLimit));
    ruleLines[i++] = Line(r.teamplay, "Teamplay: unknown", "Teamplay: false", "Teamplay: true");
    // The 9999 and 0 tests use the raw value, while the sentence shows value/1000 truncated: 2500
    // reads "Respawn delay (seconds): 2".
    ruleLines[i++] = Line(r.respawnDelay, "Unknown respawn delay", "No respawn delay",
                          Number("Respawn delay (seconds): ", r.respawnDelay / 1000));
    ruleLines[i++] = Line(r.itemDeletionDelay, "Unknown item deletion delay", "Loose items never deleted",
                          Number("Loose item deletion delay (seconds): ", r.itemDeletionDelay / 1000));
    ruleLines[i++] = Line(r.indiscriminateMines, "Unknown mine affiliation", "Mines only kill hostiles", "Indiscriminate mines");
    // Difficulty 1 reads Medium, and any other value except 0 and 9999 reads Hard.
    ruleLines[i++] = Line(r.difficulty, "Unknown difficulty", "Easy difficulty settings",
                          r.difficulty == 1 ? "Medium difficulty settings" : "Hard difficulty settings");
    ruleLines[i++] = Line(r.damageRealism, "Unknown realism level", "Arcade mode", "Realistic mode");
    ruleLines[i++] = Line(r.noThirdPerson, "Unknown view settings", "Third or first person view", "Restricted to first person view");
    // 255 is worded as unlimited; 0 and 9999 keep their own wording because they are tested first.
    ruleLines[i++] = Line(r.playerLives, "Unknown number of lives", "Lives per game: 0",
                          r.playerLives == 255 ? "Unlimited lives per game" : Number("Lives per game: ", r.playerLives));
    ruleLines[i++] = Line(r.enemyLives, "Unknown number of enemy lives", "Enemy lives per game: 0",
                          r.enemyLives == 255 ? "Unlimited enemy lives per game" : Number("Enemy lives per game: ", r.enemyLives));
    ruleLines[i++] = Line(r.friendlyFire, "Unknown gun affiliation", "Guns cannot harm teammates", "Guns can harm teammates");
    ruleLines[i++] = Line(r.friendlyFireAreaDamage, "Unknown explosive affiliation", "Explosives cannot harm teammates",
                          "Explosives can harm teammates");
    ruleLines[i++] = Line(r.maxAI, "Unknown Maximum AI squadmembers", Number("Maximum AI squadmembers: ", 0).c_str(),
                          Number("Maximum AI squadmembers: ", r.maxAI));
    ruleLines[i++] = Line(r.intermission, "Unknown pregame planning delay", "Pregame planning delay (seconds): 0",
                          Number("Pregame planning delay (seconds): ", r.intermission));
    ruleLines[i++] = Line(r.gamesPerMap, "Unknown # of games per map", "Unlimited games per map",
                          Number("Number of games per map: ", r.gamesPerMap));
    // One team reads Cooperative, zero reads Free for all, and larger counts are printed as
    // numbers.
    ruleLines[i++] = Line(r.teams, "Unknown number of teams", "Free for all",
                          r.teams == 1 ? "Cooperative" : Number("Number of teams: ", r.teams));
    ruleLines[i++] = Line(r.teamBalancing, "Unknown team balancing", "No team balancing", "Automatic team balancing");
    // Only noEnemies 1 reads as no enemy AI; 0 and every other value except 9999 read as allowed.
    ruleLines[i++] = Line(r.noEnemies, "Unknown enemy AI presence", "Enemy AI presence allowed",
                          r.noEnemies == 1 ? "No enemy AI presence" : "Enemy AI presence allowed");
    ruleLines[i++] = Line(r.showNames, "Unknown if showing names allowed", "Showing names over heads disallowed",
                          "Showing names over heads allowed");
    ruleLines[i++] = Line(r.enemyArrows, "Unknown arrows to enemies", "Direction arrows to enemies disabled",
                          "Direction arrows to enemies enabled");

    rulesText.clear();
    lineCount = 0;
    // The details start with the row's shown name, already shortened and carrying any "(PW) "
    // prefix, followed by the address.
    AppendLine(labels[0]->GetText());
    AppendLine(address.c_str());
    // An unknown map list is appended as its own text; a known one gets a heading, and its
    // newlines are added to lineCount.
    if (r.mapList == UnknownMapList) {
        AppendLine(r.mapList.c_str());
    } else {
        const std::string list = "\nCurrent map list:\n---------------------------------\n" + r.mapList;
        AppendLine(list.c_str());
        for (char c : r.mapList)
            lineCount += c == '\n';
    }
    AppendLine("\n---------------------------------\n\n");
    AppendLine(labels[2]->GetText());
    for (int line = 0; line < RuleLineCount; ++line)
        AppendLine(ruleLines[line].c_str());
}

void ServerInfoDisplay::SetHighlight()
{
    selected = true;
    for (auto& label : labels)
        label->forcedHoverColour = true;
}

void ServerInfoDisplay::ClearHighlight()
{
    for (auto& label : labels)
        label->visible = false;
    selected = false;
}

void ServerInfoDisplay::ApplyHighlight()
{
    // Only labels with non-empty text are shown again, so a column that ClearHighlight hid stays
    // hidden while its text is empty.
    for (auto& label : labels)
        label->visible = label->GetText()[0] != 0;
}
