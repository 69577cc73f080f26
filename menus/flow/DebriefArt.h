#pragma once

#include "menus/common/ScreenFlow.h"
#include "menus/flow/ArtScreen.h"

class MissionDefinition;

// Shown before the debriefing when the mission names debriefing art: the mission's picture after
// a win (a picture of failure otherwise) and the outcome text crawling upwards. OK goes on to the
// debriefing, Repeat starts the crawl again.
class DebriefArt : public ArtScreen {
public:
    static constexpr ScreenId Id = ScreenId::DebriefArt;
    explicit DebriefArt(const ScreenContext& context);

    // The picture a mission shows after a win: the path that follows its briefing art.
    static const char* WonPicture(const MissionDefinition& definition);

    int Enter() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    ImageButton* GetOkButton() const { return okButton; }
    ImageButton* GetRepeatButton() const { return repeatButton; }

private:
    bool ScreenKeyDown(int code) override;
    void Free() override;

    ImageButton* okButton = nullptr;
    ImageButton* repeatButton = nullptr;
    bool squadLosses = false;
};
