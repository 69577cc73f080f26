#pragma once

#include "menus/common/ConnectedPlayers.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/DebriefStatistics.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/VoiceOver.h"

#include <memory>
#include <string>
#include <vector>

class ImageButton;

// The screen after a mission: the outcome text, the mission time and each squad member's kills,
// head shots, silent kills and hit percentage, with outcome music and, after a win, the spoken
// debriefing. Continue leads back to the main menu. A single-player mission left while still
// running (quit from the in-game menu) passes straight to the main menu; a network game changing to
// a mission map passes straight on to its briefing.
class Debrief : public MenuScreen {
public:
    static constexpr const char* Folder = "GameData/Menus/Debrief/";

    static constexpr ScreenId Id = ScreenId::Debrief;
    explicit Debrief(const ScreenContext& context);
    ~Debrief() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    const DebriefStatistics& GetStatistics() const { return statistics; }
    // The outcome text's lines as drawn.
    const std::vector<std::string>& GetOutcomeLines() const { return outcomeLines; }
    const std::string& GetMusic() const { return music; }
    // The voice-over opened after a win; empty when none plays.
    const std::string& GetVoiceOver() const { return voiceOver.GetPath(); }
    ImageButton* GetContinueButton() const { return continueButton; }
    // The connected-players line as drawn last; empty outside a network game.
    const std::string& GetConnectedPlayersShown() const { return players.Line(); }

    // The briefing, where a network game's change to a mission map goes on; handed in by the
    // program.
    void SetBriefing(GameState* screen) { briefing = screen; }

    // Set by whoever switches here when the mission ended in a network game.
    bool multiplayerLink = false;
    // The mission a network game's map cycle changes to; taken (and cleared) by the next entry.
    std::string nextMapPath;
    // A client started with its menus skipped goes into the cycle's next mission as it went into
    // the first, with the default fit-out, instead of waiting on a briefing nobody reads.
    bool enterMapAtOnce = false;

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Free();

    MenuParts parts{context.application};
    MenuOrigin origin;
    D3DBitmap* backdrop = nullptr;
    ImageButton* continueButton = nullptr;
    VoiceOver voiceOver;
    std::string music;
    DebriefStatistics statistics;
    std::vector<std::string> outcomeLines;
    ConnectedPlayersShown players{context.application};
    GameState* briefing = nullptr;
    // Set by an entry that goes into the next map from its first frame, not from inside the entry.
    bool enteringMap = false;
};
