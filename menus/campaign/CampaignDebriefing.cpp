/*
 * Runs the end-of-campaign screen: Enter loads the sounds, gives each squad place with more medals
 * than fit in a row a scroll bar, makes one tooltip area per medal position and takes the scores
 * once. Each update StepReveal advances step on a timer, and ScreenDraw reads step to decide how
 * many counter lines, bonus lines and totals appear, so drawing never changes the reveal. The
 * first key press jumps step to LastStep, the next calls Continue, which hands the final score to
 * the high-score entry and picks the next state. Leave releases the widgets and nulls the pointers
 * kept to them.
 */
#include "menus/campaign/CampaignDebriefing.h"

#include "app/framework/Application.h"
#include "app/framework/Options.h"
#include "app/framework/ScrollBar.h"
#include "campaign/medals/MedalTable.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "media/Sound2D.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/campaign/SoundCache.h"
#include "menus/common/ShowMovieState.h"
#include "menus/front/HighScores.h"
#include "menus/front/MainMenu.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* folder = "GameData/Menus/CampaignDebriefing/";
constexpr const char* beepPath = "Sound/beep_fm.wav";
constexpr const char* sectionPath = "Sound/Foliage4.wav";
constexpr float NameScale = 0.7058824f;
constexpr float TotalScale = 0.8235294f;
// Left edges of the tooltip areas, 69 pixels apart from the screen's corner; MedalRow caps the
// medals drawn per row at the same count.
constexpr int TipX[CampaignDebriefing::MedalTips] = {114, 183, 252, 321};
constexpr int MedalRow = 4;

// Forwards to the class's static RowY: place 2 gives 90 + 130 × 2 = 350.
int RowY(int place)
{
    return CampaignDebriefing::RowY(place);
}

// Points are int64 and are printed through %lld with a long long cast, so the argument matches the
// format.
void DrawPoints(BitmapFont* font, Device* device, int x, int y, float scale, std::int64_t points)
{
    font->DrawTextScaledf(device, x, y, scale, "%lld", static_cast<long long>(points));
}

// The best campaign medal earned by the squad place (2 gold, 1 silver, 0 bronze), or -1.
int BestCampaignMedal(const CampaignModel& campaign, int place)
{
    // Tries gold first and works down, so a place with both gold and bronze earned reports gold
    // only.
    for (int medal = SoldierRecord::Gold; medal >= SoldierRecord::Bronze; --medal)
        if (campaign.IsMedalEarned(medal, place))
            return medal;
    return -1;
}

} // namespace

CampaignDebriefing::CampaignDebriefing(const ScreenContext& context) : MenuScreen(context) {}

CampaignDebriefing::~CampaignDebriefing() = default;

int CampaignDebriefing::CountShownMedals(int place) const
{
    const CampaignModel& campaign = CurrentCampaign(context);
    // Example: silver earned plus two of the other medals gives 1 + 2 = 3, which fits one row
    // without a scroll bar.
    int count = BestCampaignMedal(campaign, place) >= 0 ? 1 : 0;
    for (int medal = SoldierRecord::WoundMedal; medal <= SoldierRecord::MedalOfMud; ++medal)
        count += campaign.IsMedalEarned(medal, place) ? 1 : 0;
    return count;
}

void CampaignDebriefing::TakeScores()
{
    const CampaignScoring& scoring = CurrentCampaign(context).Scoring();
    // Bonuses are summed in before the difficulty factor is applied, so both are scaled; the game
    // total then adds the total the scoring already holds.
    campaignScore = scoring.SumScoreBonuses() + scoring.ComputeScore();
    finalScore = scoring.ApplyDifficultyMultiplier(campaignScore);
    gameTotal = finalScore + scoring.GetGameTotal();
}

int CampaignDebriefing::Enter()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    CampaignModel& campaign = CurrentCampaign(context);
    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str());
    beep = LoadSound2D(context.application.GetSoundSystem(), beepPath);
    sectionDone = LoadSound2D(context.application.GetSoundSystem(), sectionPath);
    // Each place's bar pointer is reset first, so places with no record, or with MedalRow medals
    // or fewer, keep nullptr and ScreenDraw treats their scroll as 0.
    for (int place = 0; place < SquadSlots; ++place) {
        medalBars[place] = nullptr;
        if (!campaign.Roster().IsRecordUsed(place))
            continue;
        const int count = CountShownMedals(place);
        // Only a row holding more than MedalRow medals gets a bar: with 6 shown medals the bar
        // covers 6 positions, and ScreenDraw skips as many medals as its position.
        if (count > MedalRow)
            medalBars[place] = AddWidget(std::make_unique<ScrollBar>(X0() + 114, Y0() + RowY(place) + 64, device, 267,
                                                                     count, true, "GameData/Menus/CampaignDebriefing"));
    }
    // Tooltip areas are made for every place, used or not; ScreenDraw clears each one every frame
    // and sets text only over drawn medals.
    for (int place = 0; place < SquadSlots; ++place)
        for (int i = 0; i < MedalTips; ++i)
            tips[place][i] = AddWidget(std::make_unique<Widget>(X0() + TipX[i], Y0() + RowY(place) + 12, 50, 50));
    // The reveal starts again from its first step each time the screen opens.
    step = 0;
    timer = StepSeconds;
    // The score is reckoned at the difficulty the player has chosen now.
    campaign.Scoring().SetDifficulty(context.options.GetOption(Options::Difficulty));
    // TakeScores runs after SetDifficulty, so the scores taken use the difficulty just set.
    TakeScores();
    application->PlayMusic("Sound/Music/VictoryDebrief01.ogg");
    return 0;
}

int CampaignDebriefing::Leave()
{
    // ReleaseAll disposes of the added widgets; the raw pointers to them are nulled below so none
    // outlives its widget.
    ReleaseAll();
    icons.Release();
    medals.Release();
    beep.reset();
    sectionDone.reset();
    for (int place = 0; place < SquadSlots; ++place) {
        medalBars[place] = nullptr;
        for (Widget*& tip : tips[place])
            tip = nullptr;
    }
    return 0;
}

void CampaignDebriefing::StepReveal(float frameTime)
{
    if (step >= LastStep)
        return;
    // A frame longer than 0.25 seconds counts as only 0.001 seconds, so a stall does not cut the
    // half-second pause short.
    timer -= frameTime > 0.25f ? 0.001f : frameTime;
    if (timer > 0.0f)
        return;
    const CampaignModel& campaign = CurrentCampaign(context);
    // Example: with 3 non-zero counters, steps 1 and 2 beep and the step reaching 3 jumps to
    // BonusStep with the section sound; with 2 bonuses, step 14 beeps and reaching 15 jumps to
    // LastStep. Once old reaches 12 the next step is BonusStep itself, so the counter phase gives
    // way to the bonus phase there.
    const int old = step++;
    if (old < 12 && step == campaign.Scoring().CountNonZeroCounters()) {
        step = BonusStep;
        if (sectionDone)
            sectionDone->Play();
    } else if (step >= BonusStep && step == campaign.Scoring().CountScoreBonuses() + BonusStep) {
        step = LastStep;
        if (sectionDone)
            sectionDone->Play();
    } else if (beep) {
        beep->Play();
    }
    // Every step, jump or not, waits a full StepSeconds before the next.
    timer = StepSeconds;
}

void CampaignDebriefing::ScreenUpdate()
{
    StepReveal(context.application.GetFrameTime());
}

void CampaignDebriefing::ScreenDraw()
{
    // Nothing is drawn without a canvas and a font; the font colour is changed only after this
    // check.
    const Canvas canvas = GetCanvas();
    if (!canvas || !canvas.font)
        return;
    Device* device = canvas.device;
    BitmapFont* font = canvas.font;
    Application* application = &context.application;
    const CampaignModel& campaign = CurrentCampaign(context);
    const int ox = X0(), oy = Y0();
    // Score text is drawn black, and the colour is set back to white at the end of the method.
    font->red = font->green = font->blue = 0.0f;

    for (int place = 0; place < SquadSlots; ++place) {
        // Tooltips are cleared before the rows are drawn, so an area keeps text only while a medal
        // is drawn under it this frame, for example after scrolling past the last medals.
        for (Widget* tip : tips[place])
            if (tip)
                tip->SetTooltip(nullptr);
        if (!campaign.Roster().IsRecordUsed(place))
            continue;
        const SoldierRecord& soldier = campaign.Roster().GetSoldier(place);
        const int y = oy + RowY(place);
        if (soldier.iconPath[0]) {
            std::string error;
            // A failed load shows its error text; no bitmap with an empty error draws nothing for
            // that place.
            if (D3DBitmap* icon = icons.Get(soldier.iconPath, &error)) {
                icon->CopyTo(ox + 28, y, device->GetBackBuffer());
                font->DrawTextScaledf(device, ox + 28, y + icon->GetHeight() + 5, NameScale, "%s %s", soldier.rank,
                                      soldier.name);
            } else if (!error.empty()) {
                application->ShowMessageText(0, error.c_str());
            }
        } else {
            font->DrawText(device, ox + 28, y, NameScale, "No soldier icon.");
        }

        // scroll is the number of medals scrolled past; rows without a bar stay at 0.
        const int scroll = medalBars[place] ? medalBars[place]->GetPosition() : 0;
        int x = ox + 114, tip = 0;
        const int best = BestCampaignMedal(campaign, place);
        if (scroll == 0 && best >= 0) {
            // times is the stored count plus one; for the other medals below it is also capped at
            // 3.
            const int times = soldier.medals[best] + 1;
            const int width = medals.Draw(x, y, best, times, false);
            if (tips[place][tip])
                tips[place][tip]->SetTooltip(MedalTable::DescribeForDebriefing(best, times).c_str());
            ++tip;
            // Leaves the same 19-pixel gap used between the other medals: ox + 114 + width + 19.
            x = ox + width + 133;
        }
        // Scrolled on, the campaign medal is hidden and as many of the others are skipped.
        int skipped = 0;
        for (int medal = SoldierRecord::WoundMedal; medal <= SoldierRecord::MedalOfMud && tip < MedalRow; ++medal) {
            if (!campaign.IsMedalEarned(medal, place))
                continue;
            // Example: with scroll 2, the first two earned medals are counted and skipped and the
            // third is drawn at the row's start, while tip < MedalRow stops the row at four
            // medals.
            if (skipped++ < scroll)
                continue;
            const int times = std::min(soldier.medals[medal] + 1, 3);
            const int width = medals.Draw(x, y, medal, times, false);
            if (tips[place][tip])
                tips[place][tip]->SetTooltip(MedalTable::DescribeForDebriefing(medal, times).c_str());
            ++tip;
            x += width + 19;
        }
    }

    // A line height of at least one pixel keeps the lines apart even if the scaling rounds down to
    // zero.
    const int line = std::max(1, int(float(font->GetLineHeight()) * NameScale));
    const int counters = campaign.Scoring().CountNonZeroCounters();
    // Before BonusStep, step is the number of counter lines revealed; from BonusStep on all are
    // shown, since StepReveal can jump there early.
    const int countersShown = step >= BonusStep ? counters : std::min(step, counters);
    int y = oy + 73, shown = 0;
    for (int i = 0; i < CampaignScore::CounterCount && shown < countersShown; ++i) {
        int count = 0;
        const std::int64_t points = campaign.Scoring().GetCounterScore(i, &count);
        // Counters with no count are skipped and not counted as shown, so the lines drawn follow
        // CountNonZeroCounters, which sets the length of the phase.
        if (count == 0)
            continue;
        ++shown;
        font->DrawText(device, ox + 400, y, NameScale, CampaignScore::GetCounterLabel(i));
        font->DrawTextScaledf(device, ox + CountX, y, NameScale, "%i x %i", CampaignScore::GetCounterWeight(i), count);
        DrawPoints(font, device, ox + PointsX, y, NameScale, points);
        y += line;
    }
    if (step >= BonusStep) {
        int total = 0;
        font->DrawText(device, ox + 400, y, TotalScale, "Total");
        // The counters' total is read with the index CounterCount, one past the lines drawn above.
        DrawPoints(font, device, ox + PointsX, y, TotalScale,
                   campaign.Scoring().GetCounterScore(CampaignScore::CounterCount, &total));
    }

    const int bonuses = campaign.Scoring().CountScoreBonuses();
    // Bonus lines shown are step - BonusStep, kept between 0 and the number of bonuses: at step 15
    // with 4 bonuses, 2 are drawn.
    const int bonusesShown = step >= LastStep ? bonuses : std::max(0, std::min(step - BonusStep, bonuses));
    y = oy + 264;
    shown = 0;
    for (int kind = 0; kind < CampaignScore::BonusCount && shown < bonusesShown; ++kind) {
        int count = 0;
        std::int64_t points = 0;
        // A kind for which GetScoreBonus returns false takes no line and is not counted toward
        // bonusesShown.
        if (!campaign.Scoring().GetScoreBonus(kind, -1, &count, &points))
            continue;
        ++shown;
        font->DrawText(device, ox + 400, y, NameScale, CampaignScore::GetBonusLabel(kind));
        font->DrawTextScaledf(device, ox + CountX, y, NameScale, "%i x %i", CampaignScore::GetBonusPoints(kind), count);
        DrawPoints(font, device, ox + PointsX, y, NameScale, points);
        y += line;
    }
    if (step >= LastStep) {
        font->DrawText(device, ox + 400, y, TotalScale, "Total");
        DrawPoints(font, device, ox + PointsX, y, TotalScale, campaign.Scoring().SumScoreBonuses());

        const int scoreLine = std::max(1, int(float(font->GetLineHeight()) * TotalScale));
        y = oy + 450;
        font->DrawTextScaledf(device, ox + 400, y, TotalScale, "Campaign Score: %lld",
                              static_cast<long long>(campaignScore));
        const int difficulty = campaign.Scoring().GetDifficulty();
        const char* names[] = {"Easy Difficulty: x %1.2f", "Medium Difficulty: x %1.2f", "Hard Difficulty: x %1.2f"};
        const float factors[] = {1.0f, 1.2f, 1.5f};
        // Any difficulty other than 0 or 1 shows the hard line; the factor printed comes from this
        // table, not from the scoring.
        const int d = difficulty == 0 ? 0 : difficulty == 1 ? 1 : 2;
        font->DrawTextScaledf(device, ox + 400, y + scoreLine, TotalScale, names[d], factors[d]);
        font->DrawTextScaledf(device, ox + 400, y + 2 * scoreLine, TotalScale, "Final Score: %lld",
                              static_cast<long long>(finalScore));
        font->DrawTextScaledf(device, ox + 400, y + 3 * scoreLine, TotalScale, "Game Total: %lld",
                              static_cast<long long>(gameTotal));
    }
    font->red = font->green = font->blue = 1.0f;
}

void CampaignDebriefing::Continue()
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    EnterHighScoreState* entry = context.flow.Get<EnterHighScoreState>();
    entry->campaign = campaign.GetPlan().GetCampaignName();
    // finalScore is int64 but the entry holds int32: a score of 3,000,000,000 is stored as
    // 2147483647.
    entry->score = std::int32_t(std::clamp<std::int64_t>(finalScore, INT32_MIN, INT32_MAX));
    // The medals are awarded and the campaign advanced only after the name and score are copied;
    // the stored scores were taken in Enter, so the restart below leaves them unchanged.
    campaign.AwardCampaignMedals();
    const bool next = AdvanceCampaign(context);
    RestartCampaignMission(context);
    context.flow.Get<RosterTraining>()->ClearPlaces();

    // Asked before either branch so both can send a qualifying score to the entry first, with
    // nextState or endingMovieNext saying where the entry leads afterwards.
    const bool entersTable = context.flow.Get<HighScores>()->IsHighScore(entry->campaign, entry->score);
    // With a next campaign or the campaign's continueFlag set, training follows, directly or after
    // the entry.
    if (next || campaign.continueFlag) {
        entry->endingMovieNext = false;
        entry->nextState = context.flow.Get<RosterTraining>();
        application->SetState(entersTable ? static_cast<GameState*>(entry) : context.flow.Get<RosterTraining>());
        return;
    }
    ShowMovieState* movie = context.flow.Get<ShowMovieState>();
    // Otherwise the ending movie plays, with no second movie, and then leads to the main menu.
    std::snprintf(movie->moviePath, sizeof movie->moviePath, "%s", "Movies/ending.avi");
    movie->secondMoviePath[0] = '\0';
    movie->nextState = context.flow.Get<MainMenu>();
    entry->endingMovieNext = true;
    application->SetState(entersTable ? static_cast<GameState*>(entry) : movie);
}

bool CampaignDebriefing::ScreenKeyDown(int code)
{
    // Every key moves the debriefing on.
    if (step < LastStep) {
        // The first press ends the reveal at once with the section sound and does not also
        // continue, so the full totals are seen before the next press.
        step = LastStep;
        if (sectionDone)
            sectionDone->Play();
        return false;
    }
    Continue();
    return false;
}

void CampaignDebriefing::MouseUp(int button, int x, int y, float secondsSincePress)
{
    // A release beyond (534, 568) from the screen's corner is handed on as a key press, taking the
    // same reveal-then-continue path.
    if (x > X0() + 534 && y > Y0() + 568)
        KeyDown(13);
}
