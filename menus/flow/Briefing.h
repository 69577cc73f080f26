#pragma once

#include "menus/common/ConnectedPlayers.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/MenuParts.h"
#include "menus/flow/VoiceOver.h"

#include <memory>
#include <string>

class ImageButton;
class ScrollText;

// The screen before a mission: the mission's briefing text in a scrolling area, the briefing
// music, Continue to start the mission and Cancel back to the main menu. A mission with an intro
// movie or briefing art shows those first. A start straight from the command line (startAtOnce)
// skips the screen and starts the mission at its first frame. In a network game it names the
// connected players at its top left, and the chat line is typed and drawn over it.
class Briefing : public MenuScreen {
public:
    static constexpr const char* Folder = "GameData/Menus/Briefing/";

    static constexpr ScreenId Id = ScreenId::Briefing;
    explicit Briefing(const ScreenContext& context);
    ~Briefing() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // Starts the mission the in-game state names; a mission that fails to load is shown as a
    // notice (a command-line start then ends with its text).
    void StartMission(bool fromCommandLine);

    // The briefing text as drawn (bytes above 127 shown as "X").
    const std::string& GetText() const { return text; }
    ImageButton* GetContinueButton() const { return continueButton; }
    ImageButton* GetCancelButton() const { return cancelButton; }
    ScrollText* GetScrollText() const { return scrollText.get(); }

    // What the program hands in: whether the mission, which a network game keeps running under the
    // screen while its level is loaded, runs there.
    void SetMissionUnder(bool under) { missionUnder = under; }
    // The connected-players line as drawn last; empty outside a network game.
    const std::string& GetConnectedPlayersShown() const { return players.Line(); }

    // Set before entering: skip the screen and start the mission (from the command line).
    bool startAtOnce = false;
    // The program hosts from the command line ("-s"): its briefing is passed at once, as by
    // Continue, so that a cycle that reaches a mission does not wait on it.
    bool commandLineServer = false;
    // Whether the screen was entered while a campaign runs: its briefing, Continue only.
    bool IsCampaignBriefing() const { return campaign; }
    // The campaign's spoken briefing while it plays; empty when none does.
    const std::string& GetVoiceOver() const { return voiceOver.GetPath(); }

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Free();

    bool starting = false;
    bool campaign = false;
    MenuParts parts{context.application};
    D3DBitmap* backdrop = nullptr;
    ImageButton* continueButton = nullptr;
    ImageButton* cancelButton = nullptr;
    std::unique_ptr<ScrollText> scrollText;
    std::string text;
    VoiceOver voiceOver;
    ConnectedPlayersShown players{context.application};
    bool missionUnder = false;
};
