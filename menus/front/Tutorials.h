#pragma once

#include "menus/common/MissionListScreen.h"
#include "menus/common/ScreenFlow.h"

// The numbered tutorial missions "Maps/Tutorials/tut01.mis", "tut02.mis", ... up to the first
// number missing; the chosen one goes to the briefing.
class Tutorials : public MissionListScreen {
public:
    static constexpr int VisibleRows = 27;

    static constexpr ScreenId Id = ScreenId::Tutorials;
    explicit Tutorials(const ScreenContext& context);

    int Enter() override;
    int Leave() override;

    void BuildList();

protected:
    void ScreenUpdate() override;

private:
};
