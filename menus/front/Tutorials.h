#pragma once

#include "app/framework/Singletons.h"
#include "menus/common/MissionListScreen.h"

// The numbered tutorial missions "Maps/Tutorials/tut01.mis", "tut02.mis", ... up to the first
// number missing; the chosen one goes to the briefing.
class Tutorials : public MissionListScreen {
public:
    static constexpr int VisibleRows = 27;

    static Tutorials* Instance();

    int Enter() override;
    int Leave() override;
    void Update() override;

    void BuildList();

private:
    friend Tutorials* SingletonInstance<Tutorials>();
    Tutorials() : MissionListScreen(VisibleRows) {}
};
