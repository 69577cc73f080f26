#pragma once

#include "app/framework/Application.h"
#include "campaign/model/CampaignModel.h"
#include "menus/campaign/MedalIcons.h"
#include "menus/campaign/PictureCache.h"
#include "menus/campaign/PlanningMapView.h"
#include "menus/campaign/SoundCache.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <memory>
#include <string>
#include <vector>

class ScrollText;
class Sprite;
struct ItemDefinition;

// The main screen of a running campaign: the planning map with the squad walking its route, the
// four squad members with their equipment, the mission briefing, the clock and the weather. It
// runs campaign time through the model (travel, rest, nights, weather, random events), shows
// what happened as prompts over the map, and starts the missions the prompts lead to.
class CampaignScreen : public MenuScreen {
public:
    static constexpr int SquadRows = CampaignModel::SquadSize;

    static constexpr ScreenId Id = ScreenId::CampaignScreen;
    explicit CampaignScreen(const ScreenContext& context);
    ~CampaignScreen() override;

    int Enter() override;
    int Leave() override;
    void MouseDown(int button, int x, int y, bool doubleClick) override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;
    void MouseWheel(bool down, int x, int y) override;
    int GetSaveKind() const override { return Application::CampaignKind; }

    // Awards the campaign's completion and opens its debriefing.
    void CompleteCampaign();
    // Per squad member: 0.5 lbs and the weights of the items in slots 1 to 5.
    float EquipmentWeight(int place) const;
    // "%s - Ammo: %d/%d", "%s - Ammo: Full" or "%s - Ammo: %d" of an item slot of a record.
    static std::string ItemCaption(const SoldierRecord& soldier, int slot);
    // A squad member's photo: its top (the left is the panel's) and its side.
    static constexpr int PhotoSize = 52;
    int PhotoTop(int place) const;
    // The darkening of the map by the time of day (minutes of the day, 0 to 1440).
    static float NightShade(float minutesOfDay);
    // The weather icon's file for the time of day, the rain and whether the squad sleeps.
    static const char* WeatherIcon(int hour, bool raining, bool sleeping);

    // The screen's buttons as a player sees them (tests aim the mouse with them).
    enum Button {
        MagnifyButton, EditWaypointsButton, MainMenuButton, RestButton, SaveGameButton, LoadGameButton,
        SlowSpeedButton, NormalSpeedButton, FastSpeedButton, FlareCallButton, SquadTabButton, BriefingTabButton,
        RestYesButton, RestNoButton, ButtonCount
    };
    Widget* GetButton(int button) const { return button >= 0 && button < ButtonCount ? buttons[button] : nullptr; }
    Widget* GetSwapButton(int place) const { return swapButtons[place]; }
    Widget* GetEquipButton(int place) const { return equipButtons[place]; }
    const PlanningMapView& GetView() const { return view; }
    // The screen rectangle of a squad member's item slot caption (1 to 5).
    void ItemRect(int place, int slot, int* x, int* y, int* width, int* height) const;
    // How wide a squad member's lines may be drawn, from the item column to the panel's right
    // edge less a margin.
    int PanelTextWidth() const;

private:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

    void ReleaseParts();
    void OnButton(Widget* widget);
    void SetTravel(int mode);
    void ClosePrompt();
    std::string PromptPicturePath() const;
    // A picture named by a campaign's files: a bare file name lies in the screen's folder.
    static std::string ScreenPicturePath(const std::string& image);
    bool HitItem(int x, int y, int* place, int* slot) const;
    void UseItem(int place, int slot);
    void Fail(const char* text);
    void DrawSquad(Device* device, BitmapFont* font);
    void SetSubView(int subView);
    void PlayEventSounds(const CampaignModel::TimeStep& step);
    void DrawShade(Device* device, int x, int y, int width, int height, float alpha);

    PlanningMapView view{context.application};
    PictureCache pictures{context.application};
    SoundCache sounds{context.application};
    std::unique_ptr<ScrollText> briefingBox;
    std::unique_ptr<Sprite> shade;
    Widget* buttons[ButtonCount] = {};
    Widget* swapButtons[SquadRows] = {};
    Widget* equipButtons[SquadRows] = {};
    D3DBitmap* squadBackdrop = nullptr;
    D3DBitmap* briefingBackdrop = nullptr;
    D3DBitmap* restBackdrop = nullptr;
    bool showBriefing = false;
    bool swapping = false;
    int movingPlace = -1;
    int movingSlot = -1;
};
