#pragma once

#include "menus/campaign/MedalIcons.h"
#include "menus/campaign/PictureCache.h"
#include "menus/common/MenuScreen.h"
#include "menus/common/ScreenFlow.h"

#include <cstdint>
#include <memory>

class ScrollBar;
class Sound2D;

// The close of a campaign: the squad with the medals it earned, then the campaign's counters and
// score bonuses revealed line by line with a beep each, then the campaign score, the difficulty
// factor, the final score and the game total. Continuing awards the medals, moves on to the next
// campaign and passes the final score on to the high-score entry, training or the ending movie.
class CampaignDebriefing : public MenuScreen {
public:
    static constexpr int LastStep = 20;
    static constexpr int BonusStep = 13;
    static constexpr float StepSeconds = 0.5f;
    static constexpr int SquadSlots = 4;
    static constexpr int MedalTips = 4;

    static constexpr ScreenId Id = ScreenId::CampaignDebriefing;
    explicit CampaignDebriefing(const ScreenContext& context);
    ~CampaignDebriefing() override;

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // One frame of the reveal, of the given length in seconds.
    void StepReveal(float frameTime);
    int GetStep() const { return step; }
    float GetTimer() const { return timer; }
    // The medals a squad place shows: 1 for the campaign medals when any is earned, plus one per
    // other earned medal.
    int CountShownMedals(int place) const;
    ScrollBar* GetMedalBar(int place) const { return medalBars[place]; }
    // The tooltip area over the i-th medal of a squad place's row.
    const Widget* GetMedalTip(int place, int i) const { return tips[place][i]; }
    // The final score the high-score entry receives: reckoned once as the screen opens over the
    // completed campaign, and kept after continuing has started the next one.
    std::int64_t FinalScore() const { return finalScore; }

    // Where things go, from the screen's corner: the squad's rows, and the score lines' points at
    // PointsX before the column of weights and counts at CountX.
    static constexpr int FirstRowY = 90, RowPitch = 130;
    static constexpr int PointsX = 620, CountX = 660;
    static int RowY(int place) { return FirstRowY + RowPitch * place; }

protected:
    void ScreenUpdate() override;
    void ScreenDraw() override;
    bool ScreenKeyDown(int code) override;

private:

    void Continue();

    // The campaign's scores as it closed; continuing awards the medals and restarts the campaign,
    // which changes what they are reckoned from.
    void TakeScores();

    int step = 0;
    float timer = StepSeconds;
    std::int64_t campaignScore = 0;
    std::int64_t finalScore = 0;
    std::int64_t gameTotal = 0;
    std::unique_ptr<Sound2D> beep;
    std::unique_ptr<Sound2D> sectionDone;
    ScrollBar* medalBars[SquadSlots] = {};
    Widget* tips[SquadSlots][MedalTips] = {};
    PictureCache icons{context.application};
    MedalIcons medals{context.application};
};
