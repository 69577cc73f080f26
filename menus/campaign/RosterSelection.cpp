/*
 * Runs the roster selection screen: a page of roster soldiers shown as portraits with status
 * overlays, and a chosen soldier whose rank, name, bio, skills, medals and 3D preview appear
 * beside them. The soldiers offered depend on mode through FlagsOf. GetSlotSoldier maps each
 * portrait slot through the page bar's position to its soldier, and both drawing and clicks use
 * it. ScreenDraw records each slot's portrait size so that MouseUp tests clicks against the same
 * rectangles. Enter uses the previous state to pick the buttons and the screen Return goes back
 * to, and Leave releases all it created.
 */
#include "menus/campaign/RosterSelection.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "campaign/medals/MedalTable.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/campaign/SkillLabels.h"
#include "menus/flow/ScrollText.h"
#include "menus/front/MainMenu.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* folder = "GameData/Menus/RosterSelection/";
// Text scale of the skill values; the rows are spaced by the font's line height times this same
// scale, so they line up with it.
constexpr float LabelScale = 12.0f / 17.0f;
// Width and height taken for a slot without its portrait, both for drawing offsets and for click
// hit boxes.
constexpr int EmptyPortrait = 76;

struct ModeFlags {
    bool all, filterLocal, onlyLocal;
};
// Mode 1 adds filterLocal, and mode 2 adds onlyLocal as well; any other value, 0 included, sets
// only all. The same flags go to CountSoldiers and FindSoldier, so counts and lookups agree.
ModeFlags FlagsOf(int mode)
{
    switch (mode) {
    case 1:
        return {true, true, false};
    case 2:
        return {true, true, true};
    default:
        return {true, false, false};
    }
}

} // namespace

RosterSelection::RosterSelection(const ScreenContext& context) : MenuScreen(context) {}

RosterSelection::~RosterSelection() = default;

// Slot k shows the offered soldier at the page bar's position plus k. Position 3 and slot 2 give
// index 5, the sixth; with only 5 offered that gives null, as do negative or out-of-range slots.
SoldierRecord* RosterSelection::GetSlotSoldier(int slot) const
{
    CampaignModel& campaign = CurrentCampaign(context);
    const ModeFlags flags = FlagsOf(mode);
    const int offered = campaign.Roster().CountSoldiers(flags.all, flags.filterLocal, flags.onlyLocal);
    const int n = (pageBar ? pageBar->GetPosition() : 0) + slot;
    if (slot < 0 || slot >= PortraitSlots || n >= offered)
        return nullptr;
    return &campaign.Roster().GetSoldier(campaign.Roster().FindSoldier(n, flags.all, flags.filterLocal, flags.onlyLocal, nullptr));
}

int RosterSelection::Enter()
{
    // Refused clicks buzz: a missing sound fails entering the screen, not a click later.
    context.buzzer.Load();
    Application* application = &context.application;
    Device* device = application->GetDevice();
    GameState* previous = application->GetPreviousState();
    // Coming from RosterTraining clears the choice. Re-entering from this screen itself keeps the
    // return target recorded earlier.
    if (previous == context.flow.Get<RosterTraining>())
        chosen = nullptr;
    if (previous != this)
        returnTo = previous;
    // The dismiss button and the "In Squad" labels exist only when returning to the campaign
    // screen.
    fromCampaign = returnTo == context.flow.Get<CampaignScreen>();
    const LoadFailure failure{LoadFailure::Says::Path};
    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str(), failure);
    unavailableOverlay = LoadBitmap((std::string(folder) + "UnavailableSoldierOverlay.tga").c_str(), failure);
    deadOverlay = LoadBitmap((std::string(folder) + "DeadSoldierOverlay.tga").c_str(), failure);
    const int ox = X0(), oy = Y0();
    cancelButton = AddButton(folder, "Cancel", ox + 192, oy + 561);
    dismissButton = fromCampaign ? AddButton(folder, "Dismiss", ox + 336, oy + 561) : nullptr;
    // Returning to RosterTraining gets an OK button; any other return target gets a recruit button
    // at a different place.
    acceptButton = returnTo == context.flow.Get<RosterTraining>() ? AddButton(folder, "OK", ox + 502, oy + 561)
                                                          : AddButton(folder, "RecruitMember", ox + 472, oy + 561);
    const ModeFlags flags = FlagsOf(mode);
    const int offered = CurrentCampaign(context).Roster().CountSoldiers(flags.all, flags.filterLocal, flags.onlyLocal);
    // The page bar's maximum is the number offered minus 6, never below 0: 10 soldiers give 4, and
    // 3 soldiers give 0.
    pageBar = AddWidget(std::make_unique<ScrollBar>(ox + 79, oy + 45, device, 613, std::max(0, offered - 6), true,
                                                    "GameData/Menus/RosterSelection"));
    bioBox = std::make_unique<ScrollText>(ox + 473, oy + 301, 297, 220, device, "GameData/Menus/RosterSelection");
    AddSkillLabels(ox + 332, oy + 299, application->GetFont(Application::CourierMedium),
                   [this](std::unique_ptr<TextLabel> label) { return AddWidget(std::move(label)); }, skillLabels);
    // Empty widgets over the medal row, at the same 26-pixel steps ScreenDraw uses for the medals,
    // so each cell can carry its medal's tooltip.
    for (int k = 0; k < MedalCells; ++k)
        medalCells[k] = AddWidget(std::make_unique<Widget>(X0() + 83 + 26 * k, Y0() + 490, 25, 25));
    // Until ScreenDraw sees the portraits, each slot's hit box is a 76-pixel square.
    for (int slot = 0; slot < PortraitSlots; ++slot)
        portraitWidths[slot] = portraitHeights[slot] = EmptyPortrait;
    // Starts false on each visit; only the Cancel path and a Dismiss with no choice set it.
    cancelled = false;
    return 0;
}

// Resetting previewModel to -1 makes the next visit rebuild the preview it releases here for any
// chosen soldier.
int RosterSelection::Leave()
{
    ReleaseAll();
    pictures.Release();
    medals.Release();
    preview.Release();
    previewModel = -1;
    bioBox.reset();
    cancelButton = dismissButton = acceptButton = nullptr;
    pageBar = nullptr;
    for (TextLabel*& label : skillLabels)
        label = nullptr;
    for (Widget*& cell : medalCells)
        cell = nullptr;
    unavailableOverlay = deadOverlay = nullptr;
    return 0;
}

// Rebuilds the preview only when the shown model changes, with -1 for no soldier or an empty
// record. previewModel is updated before the build, so a model that fails to build is released and
// not tried again every frame.
void RosterSelection::RefreshPreview()
{
    const int shown = chosen && chosen->status != SoldierRecord::Empty ? chosen->modelIndex : -1;
    if (shown == previewModel)
        return;
    previewModel = shown;
    Device* device = context.application.GetDevice();
    const char* name = CurrentCampaign(context).Roster().GetModelName(shown);
    if (!name || !preview.Build(device, name, Vector3(0.0f, 0.0f, -25.0f))) {
        preview.Release();
        return;
    }
    // Its feet where the screen's art leaves room for it.
    const bool wide = device && device->GetTargetWidth() >= 800;
    // A missing device counts as narrow.
    preview.PlaceModelAt(wide ? 235.0f : 140.0f, wide ? 465.0f : 435.0f);
}

void RosterSelection::ScreenUpdate()
{
    RefreshPreview();
    preview.Update(context.application.GetFrameTime());
}

void RosterSelection::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    CampaignModel& campaign = CurrentCampaign(context);
    const int ox = X0(), oy = Y0();
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    for (int slot = 0; slot < PortraitSlots; ++slot) {
        // Past the last offered soldier the slot stays blank and keeps its previous recorded size.
        SoldierRecord* soldier = GetSlotSoldier(slot);
        if (!soldier)
            continue;
        const int x = SlotX(slot), y = SlotY();
        D3DBitmap* portrait = pictures.Get(soldier->iconPath);
        // The reason stands as a notice while the slot stays without its portrait.
        if (!portrait)
            application->ShowMessageText(-1, pictures.Failure(soldier->iconPath).c_str());
        // These are the sizes MouseUp tests clicks against.
        portraitWidths[slot] = portrait ? portrait->GetWidth() : EmptyPortrait;
        portraitHeights[slot] = portrait ? portrait->GetHeight() : EmptyPortrait;
        if (portrait)
            portrait->CopyTo(x, y, device->GetBackBuffer());
        // Tells squad membership by the record's address: it lies among the roster's first
        // SquadSize records.
        const bool inSquad = soldier >= &campaign.Roster().GetSoldier(0) && soldier < &campaign.Roster().GetSoldier(0) + CampaignModel::SquadSize;
        if (fromCampaign && inSquad && font) {
            font->red = font->green = font->blue = 1.0f;
            font->DrawText(device, x + 7, oy + 85, 0.7f, "In Squad");
        }
        // The record's status overlay; the screen's own pictures stand in when it is missing.
        D3DBitmap* overlay = nullptr;
        if (const char* statusOverlay = GetStatusOverlay(soldier->status))
            overlay = pictures.Get(statusOverlay);
        if (!overlay && (soldier->status == SoldierRecord::KilledInAction || soldier->status == SoldierRecord::MissingInAction))
            overlay = deadOverlay;
        else if (!overlay && soldier->status == SoldierRecord::InTraining)
            overlay = unavailableOverlay;
        // The overlay is centred vertically on the portrait: a 76-pixel portrait and a 40-pixel
        // overlay put it 18 pixels down.
        if (overlay)
            overlay->CopyTo(x, y + (portraitHeights[slot] - overlay->GetHeight()) / 2, device->GetBackBuffer());
        if (soldier->status != SoldierRecord::Empty && font) {
            font->red = font->green = font->blue = 0.0f;
            // The description starts 5 pixels below the portrait's height, measured from oy + 80,
            // so a taller portrait pushes it down.
            const int top = oy + 80 + portraitHeights[slot] + 5;
            font->DrawText(device, x, top, 10.0f / 17.0f, campaign.Roster().DescribeSoldier(*soldier, -1, false, true).c_str());
        }
    }

    // Tooltips are cleared every frame and set again below only for cells that get a medal, so a
    // cell without one shows none, even after a different soldier was shown.
    for (Widget* cell : medalCells)
        if (cell)
            cell->SetTooltip(nullptr);
    if (font) {
        font->red = font->green = font->blue = 0.0f;
        if (chosen && chosen->status != SoldierRecord::Empty) {
            if (BitmapFont* bold = application->GetFont(Application::CourierBold)) {
                bold->red = bold->green = bold->blue = 0.0f;
                bold->DrawTextScaledf(device, ox + 80, oy + 240, 0.6f, "%s %s", chosen->rank, chosen->name);
                bold->red = bold->green = bold->blue = 1.0f;
            }
            if (bioBox) {
                int cursorX = 0, cursorY = 0;
                application->GetCursorPos(&cursorX, &cursorY);
                bioBox->Draw(chosen->bio, font, 0.6f, device, cursorX, cursorY);
            }
            // Skill rows step by the scaled line height, and each value is the skill times 100,
            // truncated: 0.756 shows 75.
            const float line = float(font->GetLineHeight()) * LabelScale;
            for (int skill = 0; skill < SoldierRecord::SkillCount; ++skill)
                font->DrawTextScaledf(device, ox + 444, oy + 299 + int(float(skill) * line), LabelScale, "%i",
                                      int(chosen->skills[skill] * 100.0f));
            // Only medals held at least once take a cell, packed from the left in medal order;
            // those beyond MedalCells are not shown.
            int cell = 0;
            for (int medal = 0; medal < SoldierRecord::MedalCount && cell < MedalCells; ++medal) {
                if (chosen->medals[medal] < 1)
                    continue;
                medals.Draw(ox + 83 + 26 * cell, oy + 490, medal, chosen->medals[medal], true);
                if (medalCells[cell])
                    medalCells[cell]->SetTooltip(MedalTable::DescribeForRoster(medal, chosen->medals[medal]).c_str());
                ++cell;
            }
        } else {
            font->DrawText(device, ox + 80, oy + 240, 1.0f, "Empty slot.");
        }
        font->red = font->green = font->blue = 1.0f;
    }
    // The model last, over the screen, in the layout's 800 x 600 rectangle.
    if (chosen && chosen->status != SoldierRecord::Empty)
        preview.Draw(device, ox, oy, 800, 600, 0.4f * 3.1415927f, false);
}

// Goes back to the screen recorded in Enter, or to the main menu when none was recorded.
void RosterSelection::Return()
{
    context.application.SetState(returnTo ? returnTo : context.flow.Get<MainMenu>());
}

void RosterSelection::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    // Cancel marks the visit as cancelled before leaving.
    if (widget && widget == cancelButton) {
        cancelled = true;
        Return();
        return;
    }
    // Dismiss with no chosen soldier acts as Cancel. Otherwise chosen becomes the first record
    // past the squad that IsSoldierInRoster reports absent, and the screen returns; when there is
    // no such record, the click does nothing.
    if (widget && widget == dismissButton) {
        if (!chosen) {
            cancelled = true;
            Return();
            return;
        }
        CampaignModel& campaign = CurrentCampaign(context);
        for (int i = CampaignModel::SquadSize; i < CampaignModel::RosterSize; ++i)
            if (!campaign.Roster().IsSoldierInRoster(i)) {
                chosen = &campaign.Roster().GetSoldier(i);
                Return();
                return;
            }
        return;
    }
    // Accept leaves only once a soldier is chosen, and buzzes otherwise.
    if (widget && widget == acceptButton) {
        if (chosen)
            Return();
        else
            context.buzzer.Play();
        return;
    }
    // Any other widget, such as the page bar or a medal cell, takes the click without effect.
    if (widget)
        return;
    // Any button picks a portrait.
    for (int slot = 0; slot < PortraitSlots; ++slot) {
        // Hit boxes use the sizes recorded by the last draw.
        const int left = SlotX(slot), top = SlotY();
        if (x < left || y < top || x >= left + portraitWidths[slot] || y >= top + portraitHeights[slot])
            continue;
        SoldierRecord* soldier = GetSlotSoldier(slot);
        // Only a soldier with health above 0 for whom IsAvailable holds can be picked; a blank
        // slot or any other soldier buzzes. A new pick scrolls the bio box back to its top.
        if (soldier && soldier->health > 0 && soldier->IsAvailable()) {
            chosen = soldier;
            if (bioBox)
                bioBox->Bar().SetPosition(0);
        } else {
            context.buzzer.Play();
        }
        return;
    }
}

bool RosterSelection::ScreenKeyDown(int code)
{
    using namespace platform::os;
    // Backspace and Escape return as Cancel does, but leave cancelled false.
    if (code == VK_BACK || code == VK_ESCAPE) {
        Return();
        return true;
    }
    return false;
}
