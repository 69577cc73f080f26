#pragma once

#include <memory>
#include <string>

class Application;
class BitmapFont;
class TextLabel;

// One server shown as a row of five labels (name, map, game type, players, ping) and a rules
// text built from its game settings. The labels are registered with the Application while the
// display lives.
class ServerInfoDisplay {
public:
    static constexpr int RuleLineCount = 21;
    static constexpr int RulesTextSize = 1000;
    static constexpr int AddressSize = 40;
    // The map playlist text of a server that did not say.
    static constexpr const char* UnknownMapList = "\nUnknown Map List";

    explicit ServerInfoDisplay(Application& application);
    ~ServerInfoDisplay();
    ServerInfoDisplay(const ServerInfoDisplay&) = delete;
    ServerInfoDisplay& operator=(const ServerInfoDisplay&) = delete;

    // Unregisters the labels (the destructor does it too).
    void Release();
    // The row's five columns, left to right, and where each begins from the screen's left offset.
    enum Column { NameColumn, MapColumn, TypeColumn, PlayersColumn, PingColumn, ColumnCount };
    static int ColumnX(int column);
    // Places the row at y, its labels at their x positions from the screen's left offset.
    void SetRow(int y, int originX = 0);
    void SetServer(const char* name, int ping, int players, int maxPlayers, const char* map, int gameType,
                   bool shortNames, const char* address, bool password);
    // The value 9999 always means the server did not say.
    struct Rules {
        int timeLimit = 9999, scoreLimit = 9999, teamplay = 9999, respawnDelay = 9999, itemDeletionDelay = 9999,
            indiscriminateMines = 9999, difficulty = 9999, damageRealism = 9999, noThirdPerson = 9999,
            playerLives = 9999, enemyLives = 9999, friendlyFire = 9999, friendlyFireAreaDamage = 9999,
            maxAI = 9999, intermission = 9999, gamesPerMap = 9999, teams = 9999, teamBalancing = 9999,
            noEnemies = 9999, showNames = 9999, enemyArrows = 9999;
        std::string mapList;
    };
    void SetRules(const Rules& rules);
    void AppendLine(const char* text);

    void SetHighlight();
    void ClearHighlight();
    void ApplyHighlight();

    const std::string& GetRulesText() const { return rulesText; }
    int GetLineCount() const { return lineCount; }
    const std::string& GetRuleLine(int index) const { return ruleLines[index]; }
    TextLabel& NameLabel() { return *labels[0]; }
    TextLabel& MapLabel() { return *labels[1]; }
    TextLabel& GameTypeLabel() { return *labels[2]; }
    TextLabel& PlayersLabel() { return *labels[3]; }
    TextLabel& PingLabel() { return *labels[4]; }

    static const char* GameTypeName(int gameType, bool shortName);
    // The teamplay rule of a team count: more than one team (one is everybody together), as the
    // host lists it and as its joined players read it.
    static int TeamplayOf(int teamCount) { return teamCount > 1 ? 1 : 0; }

    // What a rules window shows: at most `lines` lines of the text from line `first` on (0 for
    // the first), each cut with ".." to fit `width` pixels in the font, so that none runs past
    // the window's edge.
    static std::string WindowText(const std::string& text, int first, int lines, BitmapFont* font, int width);

private:
    Application& application;
    std::unique_ptr<TextLabel> labels[5];
    bool pendingHighlight[5] = {};
    bool registered = false;
    bool selected = false;
    bool dirty = false;
    std::string address;
    bool password = false;
    std::string ruleLines[RuleLineCount + 1];
    std::string rulesText;
    int lineCount = 0;
};
