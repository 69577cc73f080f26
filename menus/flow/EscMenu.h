#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"
#include "menus/flow/GamePause.h"
#include "menus/flow/MenuParts.h"

#include <string>

class Widget;

// The menu Esc opens during a mission: a centred row of buttons over the running game. Resume,
// try again from the start save, load, save, equip (network games), options and exit (to the
// debriefing). The game runs on under it; outside a network game its sounds pause while the menu
// is open. The chat line takes the keys while typed; the game under the menu draws it.
class EscMenu : public MenuScreen {
public:
    enum Button { TryAgain, Resume, LoadButton, SaveButton, OptionsButton, Exit, Equip, ButtonCount };

    static constexpr ScreenId Id = ScreenId::EscMenu;
    explicit EscMenu(const ScreenContext& context);
    ~EscMenu() override;

    bool IsInGameMenu() const override { return true; }
    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // Whether the button shows now; its rectangle (null when hidden or not entered).
    bool IsShown(int button) const;
    Widget* GetButton(int button) const;
    // What a click on the button does.
    void Press(int button);
    // What Exit does: leaves the level for the campaign screen (a decided campaign mission) or the
    // debriefing.
    void ExitMission();

    // The options screen sits beside the menus; the program hands it in.
    void SetOptionsScreen(GameState* screen) { optionsScreen = screen; }
    // The equipment screen of a network game, handed in by the program; without one Equip does
    // not show.
    void SetEquipScreen(GameState* screen) { equipScreen = screen; }

    // "<mission name>-Start.sav", the save Try again loads and Exit deletes.
    std::string StartSavePath() const;

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;
    void Free();
    void Layout();
    // Each soldier of the local squad hands his health to his place in the campaign's roster.
    void HandSquadHealthToRoster();

    MenuParts parts{context.application};
    SoundPause sounds{context.application, context.mission};
    D3DBitmap* images[ButtonCount] = {};
    Widget* buttons[ButtonCount] = {};
    GameState* optionsScreen = nullptr;
    GameState* equipScreen = nullptr;
    bool tutorial = false;
    // The objectives reported the mission failed when the menu opened.
    bool missionFailed = false;
};
