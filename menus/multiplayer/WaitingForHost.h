#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenBox.h"
#include "menus/common/ScreenFlow.h"

#include <memory>
#include <string>

class ScreenNetwork;
class ScrollBar;
class ServerInfoDisplay;
class TextLabel;
struct ServerSettings;

// The screen of a client that has joined while the host still chooses the game: the server's
// name and message, a window with its rules, and the chat line. It moves on once the host has
// chosen a map and returns to the main menu when the connection is lost.
class WaitingForHost : public MenuScreen {
public:
    static constexpr int RulesLines = 20;

    static constexpr ScreenId Id = ScreenId::WaitingForHost;
    explicit WaitingForHost(const ScreenContext& context);
    ~WaitingForHost() override;

    int Enter() override;
    int Leave() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;

    // What the screen shows, for the tests and the log.
    const std::string& GetRulesText() const { return rulesText; }
    const char* GetRulesLabelText() const;
    bool IsRulesWindowShown() const { return rulesShown; }
    ServerInfoDisplay* GetDisplay() const { return display.get(); }
    // Where the rules window (its image), the room of its 20 lines of text and the server's row
    // stand; empty before Enter.
    ScreenBox RulesWindowBox() const;
    ScreenBox RulesTextBox() const;
    ScreenBox RowBox() const;
    ScrollBar* GetRulesScrollBar() const { return rulesScroll; }

    // Goes into the host's map as soon as the host names it, past the briefing and the player's
    // fit-out (the command line's "-skipmenu").
    bool enterAtOnce = false;

    // The host's settings: its own server's when this machine hosts, else those the host sent
    // this machine's client (the defaults before any came, and without a client).
    static void ReadSettings(ScreenNetwork& network, ServerSettings& settings);

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:
    void ShowRules(bool shown);
    void FillFromSettings(const ServerSettings& settings);
    // Hides the row's labels that the shown window covers; shows them again when it is closed.
    void CoverRow();

    std::unique_ptr<ServerInfoDisplay> display;
    D3DBitmap* rulesImage = nullptr;
    ScrollBar* rulesScroll = nullptr;
    TextLabel* rulesLabel = nullptr;
    bool rulesShown = true;
    std::string rulesText;
};
