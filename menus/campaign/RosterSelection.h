#pragma once

#include "campaign/roster/SoldierRecord.h"
#include "menus/campaign/MedalIcons.h"
#include "menus/campaign/PictureCache.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ModelPreview.h"
#include "menus/common/ScreenFlow.h"

#include <memory>
#include <string>

class ScrollBar;
class ScrollText;
class TextLabel;

// Picks one soldier of the campaign roster, for a squad place of the campaign screen or a place of
// the training screen: portraits seven at a time, the chosen soldier's rank and name, biography,
// skills and medals. The choice is read back by the screen that opened it.
class RosterSelection : public MenuScreen {
public:
    static constexpr int PortraitSlots = 7;
    static constexpr int MedalCells = 9;

    static constexpr ScreenId Id = ScreenId::RosterSelection;
    explicit RosterSelection(const ScreenContext& context);
    ~RosterSelection() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // Set before the screen is entered: the record the choice starts from, and which records are
    // offered (0: the whole roster; 1: without locals; 2: only locals).
    void SetSoldier(SoldierRecord* soldier) { chosen = soldier; }
    void SetMode(int newMode) { mode = newMode; }
    SoldierRecord* GetSoldier() const { return chosen; }
    bool WasCancelled() const { return cancelled; }

    // The soldier shown in a portrait slot (0 to 6) at the page bar's position.
    SoldierRecord* GetSlotSoldier(int slot) const;
    int SlotX(int slot) const { return X0() + 78 + 647 * slot / 7; }
    int SlotY() const { return Y0() + 80; }
    Widget* GetCancelButton() const { return cancelButton; }
    Widget* GetDismissButton() const { return dismissButton; }
    Widget* GetAcceptButton() const { return acceptButton; }
    ScrollBar* GetPageBar() const { return pageBar; }
    TextLabel* GetSkillLabel(int skill) const
    {
        return skill >= 0 && skill < SoldierRecord::SkillCount ? skillLabels[skill] : nullptr;
    }
    // The chosen soldier's model, standing in the screen's lower left (the model index it was
    // built for, -1: none).
    const ModelPreview& GetPreview() const { return preview; }
    int GetPreviewModel() const { return previewModel; }

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void Return();
    // Builds the preview again when the chosen soldier's model changed.
    void RefreshPreview();

    SoldierRecord* chosen = nullptr;
    int mode = 0;
    bool cancelled = false;
    GameState* returnTo = nullptr;
    bool fromCampaign = false;
    Widget* cancelButton = nullptr;
    Widget* dismissButton = nullptr;
    Widget* acceptButton = nullptr;
    ScrollBar* pageBar = nullptr;
    std::unique_ptr<ScrollText> bioBox;
    TextLabel* skillLabels[SoldierRecord::SkillCount] = {};
    Widget* medalCells[MedalCells] = {};
    D3DBitmap* unavailableOverlay = nullptr;
    D3DBitmap* deadOverlay = nullptr;
    int portraitWidths[PortraitSlots] = {};
    int portraitHeights[PortraitSlots] = {};
    PictureCache pictures{context.application};
    MedalIcons medals{context.application};
    ModelPreview preview;
    int previewModel = -1;
};
