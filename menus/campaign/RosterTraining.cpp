/*
 * Runs the training screen. Enter builds six place cells with skill arrows and tooltips.
 * ScreenDraw shows each trainee and the gain it would get, MouseUp fills, empties or changes
 * places, and any key but F12 applies the training. The places array outlives Leave, so picking a
 * soldier is a round trip: MouseUp stores the empty place in waitingPlace and switches to the
 * roster selection screen, and the next Enter assigns the soldier chosen there. TrainedSkill and
 * MoraleAfterTraining are static and are used both for drawing and for confirming, so the numbers
 * shown are the ones applied.
 */
#include "menus/campaign/RosterTraining.h"

#include "app/framework/Application.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/flow/Briefing.h"
#include "menus/front/MainMenu.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* folder = "GameData/Menus/RosterTraining/";
constexpr const char* note =
    "Note: Training happens between missions so the choices here do not affect who can be taken\non the next "
    "mission.  Any soldiers not trained will go on leave and improve morale\ngreatly, while sending a soldier to "
    "training will reduce morale slightly.";
constexpr int F12 = 123;

} // namespace

RosterTraining::RosterTraining(const ScreenContext& context) : MenuScreen(context) {}

// Example: morale 8 and skill 0.5 give 0.23 × 0.5 = 0.115, so 0.615. Morale 5 and skill 0.95 give
// 0.2 × 0.05 = 0.01, which is raised to the floor of 0.03, so 0.98.
float RosterTraining::TrainedSkill(const SoldierRecord& soldier, int skill, bool campaignRunning)
{
    const float morale = soldier.morale;
    const float present = soldier.skills[skill];
    float gain = morale >= 7.0f ? 0.23f : morale <= 3.0f ? 0.17f : 0.2f;
    gain *= 1.0f - present;
    gain = std::max(gain, morale <= 3.0f ? 0.02f : 0.03f);
    // The Old Soldier bonus is applied after the floor, so a floored 0.03 becomes 0.045. The final
    // min keeps the result at 1 or below.
    if (campaignRunning && soldier.medals[SoldierRecord::OldSoldier] == 3)
        gain *= 1.5f;
    return std::min(present + gain, 1.0f);
}

// Morale 8 loses 2 and keeps 6. Morale 2 loses the minimum of 1. Morale 0.5 loses all of it, so a
// non-negative morale never ends below 0.
float RosterTraining::MoraleAfterTraining(float morale)
{
    const float loss = std::min(std::max(morale / 4.0f, 1.0f), morale);
    return morale - loss;
}

void RosterTraining::ClearPlaces()
{
    for (Place& place : places)
        place = Place{};
    waitingPlace = -1;
}

void RosterTraining::AssignPlace(SoldierRecord* soldier, int place)
{
    if (!soldier || place < 0 || place >= PlaceCount)
        return;
    places[place].soldier = soldier;
    places[place].skill = CampaignRoster::GetBestSkill(*soldier, true);
    soldier->status = SoldierRecord::InTraining;
}

int RosterTraining::Enter()
{
    Application* application = &context.application;
    if (CurrentCampaign(context).continueFlag) {
        context.flow.GoTo(ScreenId::MainMenu);
        return 0;
    }
    const LoadFailure failure{LoadFailure::Says::BitmapError};
    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str(), failure);
    emptySlot = LoadBitmap((std::string(folder) + "EmptySlot.tga").c_str(), failure);
    const int emptyWidth = emptySlot->GetWidth(), emptyHeight = emptySlot->GetHeight();
    for (int i = 0; i < PlaceCount; ++i) {
        const int x = PlaceX(i), y = PlaceY(i);
        // Each click cell is the size of the empty-slot picture. The right arrow's x set here
        // holds only until ScreenDraw moves it after the skill text.
        cells[i] = AddWidget(std::make_unique<Widget>(x, y, emptyWidth, emptyHeight));
        leftArrows[i] = AddButton(folder, "ArrowLeft", x + 92, y + 69);
        rightArrows[i] = AddButton(folder, "ArrowRight", x + emptyWidth + 166, y + 69);
        leftArrows[i]->visible = rightArrows[i]->visible = false;
        skillTips[i] = AddWidget(std::make_unique<Widget>(x + 104, y + 69, emptyWidth + 62, 12));
    }
    RosterSelection* selection = context.flow.Get<RosterSelection>();
    // A soldier is assigned only on return from the selection screen opened for waitingPlace, and
    // only if a soldier was chosen without cancelling. waitingPlace is then cleared, so entering
    // from anywhere else assigns nothing.
    if (waitingPlace >= 0 && application->GetPreviousState() == selection && selection->GetSoldier() &&
        !selection->WasCancelled())
        AssignPlace(selection->GetSoldier(), waitingPlace);
    waitingPlace = -1;
    autotrain = AddButton(folder, "Autotrain", X0() + 220, Y0() + 561);
    confirm = AddButton(folder, "Confirm", X0() + 502, Y0() + 561);
    application->PlayMusic("Sound/Music/VictoryDebrief01.ogg");
    return 0;
}

int RosterTraining::Leave()
{
    ReleaseAll();
    portraits.Release();
    // ReleaseAll has destroyed these widgets and the empty-slot bitmap, which was loaded through
    // LoadBitmap. The pointers are nulled so that drawing and click code sees null rather than
    // freed objects. The places are kept for the next Enter.
    for (int i = 0; i < PlaceCount; ++i)
        cells[i] = leftArrows[i] = rightArrows[i] = skillTips[i] = nullptr;
    autotrain = confirm = nullptr;
    emptySlot = nullptr;
    return 0;
}

const char* RosterTraining::Note()
{
    return note;
}

int RosterTraining::SkillTextX(int place) const
{
    // With the arrow, the text starts 4 pixels right of the arrow's right edge. Without the
    // widgets, it starts 110 pixels into the place.
    const Widget* arrow = place >= 0 && place < PlaceCount ? leftArrows[place] : nullptr;
    return arrow ? arrow->x + arrow->width + 4 : PlaceX(place) + 110;
}

void RosterTraining::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    CampaignModel& campaign = CurrentCampaign(context);
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    if (font) {
        // The font is shared, so its colour is set before each text and restored to white at the
        // end.
        font->red = font->green = font->blue = 0.0f;
        font->DrawText(device, NoteX(), NoteY(), NoteScale, note);
    }
    for (int i = 0; i < PlaceCount; ++i) {
        const Place& place = places[i];
        const int x = PlaceX(i), y = PlaceY(i);
        const bool occupied = place.soldier != nullptr;
        if (leftArrows[i])
            leftArrows[i]->visible = rightArrows[i]->visible = occupied;
        if (!occupied) {
            if (emptySlot)
                emptySlot->CopyTo(x, y, device->GetBackBuffer());
            if (font) {
                font->red = 1.0f;
                font->green = font->blue = 0.0f;
                // This is the place's corner plus 13 across and 30 down: 156 = 143 + 13, 429 = 416
                // + 13 and 130 = 100 + 30.
                font->DrawText(device, X0() + (i % 2 == 0 ? 156 : 429), Y0() + 130 + 110 * (i / 2), 0.55f,
                               "Click to\nadd soldier\nto training");
            }
            if (skillTips[i])
                skillTips[i]->SetTooltip(nullptr);
            continue;
        }
        const SoldierRecord& soldier = *place.soldier;
        int portraitWidth = 0;
        if (D3DBitmap* portrait = portraits.Get(soldier.iconPath)) {
            portrait->CopyTo(x + 8, y + 10, device->GetBackBuffer());
            portraitWidth = portrait->GetWidth();
        } else {
            // The reason stands as a notice while the place stays without its portrait.
            application->ShowMessageText(-1, portraits.Failure(soldier.iconPath).c_str());
        }
        if (font) {
            std::string text = campaign.Roster().DescribeSoldier(soldier, -1, true, true);
            // The tags follow TrainedSkill's tiers: morale 3 or less takes the 0.17 rate, and 7 or
            // more takes the 0.23 rate.
            if (soldier.morale <= 3.0f)
                text += " (Training Down)";
            else if (soldier.morale >= 7.0f)
                text += " (Training Up)";
            text += "\n\nTraining in:";
            font->red = font->green = font->blue = 0.0f;
            font->DrawText(device, x + portraitWidth + 15, y + 7, 0.5f, text.c_str());
            // The skill between its two arrows, clear of both.
            char skill[96];
            // Percentages are truncated by int, so a skill of 0.5 trained to 0.615 reads (50->61).
            std::snprintf(skill, sizeof skill, "%s (%i->%i)", GetSkillInfo(place.skill).name,
                          int(soldier.skills[place.skill] * 100.0f),
                          int(TrainedSkill(soldier, place.skill, campaign.IsActive()) * 100.0f));
            const int left = SkillTextX(i);
            const int width = int(float(font->GetTextWidth(skill)) * 0.5f);
            font->DrawText(device, left, y + 71, 0.5f, skill);
            // The right arrow and the tooltip area follow the drawn text's width at scale 0.5, so
            // they fit whichever skill is selected.
            if (rightArrows[i])
                rightArrows[i]->x = left + width + 4;
            if (skillTips[i]) {
                skillTips[i]->x = left;
                skillTips[i]->width = width;
            }
        }
        if (skillTips[i])
            skillTips[i]->SetTooltip(GetSkillInfo(place.skill).description);
    }
    if (font)
        font->red = font->green = font->blue = 1.0f;
}

void RosterTraining::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    if (!widget)
        return;
    if (widget == confirm) {
        // Confirm goes through the common key path as Enter, so ScreenKeyDown applies the training
        // exactly as a key press would.
        KeyDown(13);
        return;
    }
    if (widget == autotrain) {
        CampaignModel& campaign = CurrentCampaign(context);
        for (int i = 0; i < PlaceCount; ++i) {
            if (places[i].soldier)
                continue;
            const SoldierRecord* best = campaign.Roster().FindBestSoldier();
            if (!best)
                break;
            // Each empty place takes the roster's current best soldier, and a null result ends the
            // filling. The offset from GetSoldier(0) gives that soldier's index, which turns the
            // const result back into a record that can be changed.
            AssignPlace(&campaign.Roster().GetSoldier(int(best - &campaign.Roster().GetSoldier(0))), i);
        }
        return;
    }
    for (int i = 0; i < PlaceCount; ++i) {
        if (widget == leftArrows[i]) {
            // Adding SkillCount before subtracting keeps the operand non-negative, so skill 0
            // wraps to SkillCount - 1 rather than -1.
            places[i].skill = (places[i].skill + SoldierRecord::SkillCount - 1) % SoldierRecord::SkillCount;
            return;
        }
        if (widget == rightArrows[i]) {
            places[i].skill = (places[i].skill + 1) % SoldierRecord::SkillCount;
            return;
        }
        if (widget == cells[i]) {
            // An occupied place is emptied and its soldier set back to Ready. An empty place opens
            // the selection over the whole roster (mode 0) with no soldier preselected, and Enter
            // takes the choice on return.
            if (places[i].soldier) {
                places[i].soldier->status = SoldierRecord::Ready;
                places[i] = Place{};
            } else {
                waitingPlace = i;
                RosterSelection* selection = context.flow.Get<RosterSelection>();
                selection->SetSoldier(nullptr);
                selection->SetMode(0);
                application->SetState(selection);
            }
            return;
        }
    }
}

bool RosterTraining::ScreenKeyDown(int code)
{
    // Every other key ends the training: none runs a chat binding.
    if (code == F12)
        return true;
    CampaignModel& campaign = CurrentCampaign(context);
    const bool running = campaign.IsActive();
    for (Place& place : places) {
        if (!place.soldier)
            continue;
        // The skill is raised before morale falls, so the gain tier is chosen by the morale the
        // trainee had when training began.
        place.soldier->skills[place.skill] = TrainedSkill(*place.soldier, place.skill, running);
        place.soldier->morale = MoraleAfterTraining(place.soldier->morale);
    }
    // The roster's morale and duty states are reset only after the trainees are updated, and then
    // the screen moves on to the briefing.
    campaign.Roster().SetAllMoraleFull();
    campaign.Roster().ReturnSoldiersToDuty();
    context.flow.GoTo(ScreenId::Briefing);
    return true;
}
