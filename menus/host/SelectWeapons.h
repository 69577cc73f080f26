#pragma once

#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

class AllowedItems;
class ScrollBar;
class TextLabel;

// The host's list of the items players may carry: a click on a row switches its item between
// allowed and disallowed. The table is the host screen's, kept in "host.cfg" and published with
// its settings; while it is empty, the campaign's carried items fill it, all allowed.
class SelectWeapons : public MenuScreen {
public:
    static constexpr int VisibleRows = 24;

    static constexpr ScreenId Id = ScreenId::SelectWeapons;
    explicit SelectWeapons(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // The program's item definitions whose kind is carried (not -1 or 3), all allowed.
    void FillFromItemDefinitions(AllowedItems& items) const;

    TextLabel* GetRow(int row) const { return row >= 0 && row < VisibleRows ? rows[row] : nullptr; }
    Widget* GetContinueButton() const { return continueButton; }

protected:
    void ScreenUpdate() override;
    bool ScreenKeyDown(int code) override;

private:

    AllowedItems& Items() const;

    TextLabel* rows[VisibleRows] = {};
    ScrollBar* scrollBar = nullptr;
    Widget* continueButton = nullptr;
};
