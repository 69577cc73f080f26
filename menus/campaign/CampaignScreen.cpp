/*
 * Runs the campaign map screen between missions: the map with a night shade and weather icon, a
 * side panel showing either the squad's photos and items or the mission briefing, travel-speed
 * buttons and full-screen prompts for events. Enter loads every resource up front, routing
 * failures through Fail, then settles where the squad stands; back from a roster swap, at an LZ or
 * after a failed objective, it may leave at once for the debriefing or planning screen. Each
 * update advances campaign time and plays event sounds. Clicks go through MouseUp: prompts first,
 * then buttons via OnButton, photos, right-click first aid and the item drag begun in MouseDown,
 * whose movingPlace and movingSlot every release clears.
 */
#include "menus/campaign/CampaignScreen.h"

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/ImageButton.h"
#include "app/framework/MenuDisplay.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "engine/font/BitmapFont.h"
#include "engine/sprite/Sprite.h"
#include "items/ItemRegistry.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignDebriefing.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/campaign/RosterSelection.h"
#include "menus/common/ShowImageState.h"
#include "menus/flow/PlayerConfig.h"
#include "menus/flow/ScrollText.h"
#include "menus/front/Bio.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"
#include "renderer/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* folder = "GameData/Menus/Campaign/";
constexpr const char* dutyText =
    "Some squad members were incapacitated during that battle\nbut have since come back to battle-ready status.";
constexpr const char* reequipText =
    "You may use the Swap and Equip buttons under each\nsquad member photo to choose and outfit your team.";
constexpr const char* swapRefusedText = "Can't swap squad members unless you are at the origin LZ or a resupply point";
constexpr const char* equipRefusedText = "Can't change equipment unless you are at the origin LZ or a resupply point";
constexpr const char* recruitText = "Please recruit a new squad.";
// Formatted with the remaining flare calls in Enter, and again after each call in OnButton.
constexpr const char* flareTip =
    "Requests a resupply helicopter at your current location,\nbut at a heavy campaign score penalty. (%d remain this "
    "mission)";
// The photo leaves room under it for the Swap and Equip buttons (20 pixels each) within its row.
constexpr int PanelX = 432, PanelY = 104, RowHeight = 98, PhotoSize = CampaignScreen::PhotoSize;
// ItemX is 504; captions of successive slots sit ItemLine pixels apart, as ItemRect lays out.
constexpr int ItemX = PanelX + 72, ItemWidth = 280, ItemLine = 11;
constexpr float ItemScale = 0.5f;
// The squad panel's width where its picture is missing; a margin is kept at its right edge.
constexpr int DefaultPanelWidth = 356, PanelMargin = 6;
// The medals view's words, where the item captions stand.
constexpr const char* medalsViewText = "Medals and bio go here";

// One entry per button: where its image is found and placed, and its tooltip, nullptr for none.
struct ButtonPlace {
    const char* name;
    // True takes the image from the campaign's own menu folder, false from the shared Campaign
    // folder.
    bool campaignFolder;
    int x, y;
    const char* tooltip;
};
// Entry b becomes buttons[b], so the order must match the button index constants used elsewhere,
// such as FlareCallButton; FlareCall's empty tooltip is replaced in Enter.
const ButtonPlace buttonPlaces[CampaignScreen::ButtonCount] = {
    {"Magnify", false, 424, 70, "Zoom the map in at the squad's current location."},
    {"EditWaypoints", true, 436, 546, "Edit the current route's waypoints."},
    {"MainMenu", true, 20, 562,
     "Return to the Main Menu, note that you can resume playing\nwhere you left off by choosing Continue Campaign on "
     "the Main Menu."},
    {"Rest", true, 664, 512, "Immediately rest at this location until the squad's health is full or you cancel by moving."},
    {"SaveGame", true, 596, 546, "Save the current game."},
    {"LoadGame", true, 672, 546, "Load a previously saved game."},
    {"SlowSpeed", true, 436, 512, "Move slowly but with less chance of enemy contact."},
    {"NormalSpeed", true, 512, 512, "Move along the planned route at regular speed."},
    {"FastSpeed", true, 588, 512, "Move quickly but with more chance of enemy contact."},
    {"FlareCall", true, 520, 546, ""},
    {"SquadTab", true, 460, 74, nullptr},
    {"MissionBriefingTab", true, 590, 74, nullptr},
    {"RestOvernightYes", true, 260, 340, nullptr},
    {"RestOvernightNo", true, 444, 340, nullptr}};

// Black and White set all three font channels at once; ScreenDraw ends its text drawing with
// White.
void Black(BitmapFont* font)
{
    font->red = font->green = font->blue = 0.0f;
}
void White(BitmapFont* font)
{
    font->red = font->green = font->blue = 1.0f;
}

} // namespace

CampaignScreen::CampaignScreen(const ScreenContext& context) : MenuScreen(context) {}
CampaignScreen::~CampaignScreen() = default;

// Returns the alpha of the map's night shade: 0.6 from 19:00 to 06:59, fading from 0.3 toward 0
// through hour 7, rising from 0.3 toward 0.6 through hour 18, and 0 between. Example: 450 minutes
// is 7:30, giving (1 - 0.75) × 0.6 = 0.15; 1110 minutes is 18:30, giving 0.45.
float CampaignScreen::NightShade(float minutesOfDay)
{
    const int hour = int(minutesOfDay / 60.0f) % 24;
    const float minute = float(int(minutesOfDay) % 60);
    if (hour >= 19 || hour < 7)
        return 0.6f;
    if (hour == 7)
        return (1.0f - (0.5f + minute / 120.0f)) * 0.6f;
    if (hour == 18)
        return (0.5f + minute / 120.0f) * 0.6f;
    return 0.0f;
}

// Rain takes precedence over the hour; night runs from hour 20 to 5, dawn is hours 6 and 7, dusk
// 18 and 19, and day 8 to 17.
const char* CampaignScreen::WeatherIcon(int hour, bool raining, bool sleeping)
{
    if (raining)
        return "GameData/Menus/Campaign/WeatherIconRaining.tga";
    if (hour >= 20 || hour < 6)
        return sleeping ? "GameData/Menus/Campaign/WeatherIconNightSleeping.tga"
                        : "GameData/Menus/Campaign/WeatherIconNight.tga";
    if (hour < 8)
        return "GameData/Menus/Campaign/WeatherIconDawn.tga";
    if (hour >= 18)
        return "GameData/Menus/Campaign/WeatherIconDusk.tga";
    return "GameData/Menus/Campaign/WeatherIconDay.tga";
}

int CampaignScreen::PhotoTop(int place) const
{
    // The 4 pixels inset the photo within its row; place 1 gives Y0() + 104 + 98 + 4.
    return Y0() + PanelY + RowHeight * place + 4;
}

// An empty slot gets an empty caption, so DrawSquad draws nothing there.
std::string CampaignScreen::ItemCaption(const SoldierRecord& soldier, int slot)
{
    const char* name = soldier.itemNames[slot];
    if (!name[0])
        return {};
    const int first = soldier.ammoFirst[slot], second = soldier.ammoSecond[slot];
    char text[96];
    // Example: first 3 with second 30 gives "Ammo: 3/30"; first 1 with second 30 gives "Ammo: 30";
    // a negative second reads Full whatever first is. snprintf cuts a long caption at 95
    // characters.
    if (first > 1 && second >= 0)
        std::snprintf(text, sizeof text, "%s - Ammo: %d/%d", name, first, second);
    else if (second < 0)
        std::snprintf(text, sizeof text, "%s - Ammo: Full", name);
    else
        std::snprintf(text, sizeof text, "%s - Ammo: %d", name, second);
    return text;
}

float CampaignScreen::EquipmentWeight(int place) const
{
    return LoadoutWeight(context.items, CurrentCampaign(context).Roster().GetSoldier(place));
}

// Logs the text when a device exists, shows it and sends the flow to the main menu; callers return
// right after.
void CampaignScreen::Fail(const char* text)
{
    Application* application = &context.application;
    if (Device* device = application->GetDevice())
        device->Log("%s\n", text);
    application->ShowMessageText(10000, text);
    context.flow.GoTo(ScreenId::MainMenu);
}

int CampaignScreen::Enter()
{
    // Refused clicks buzz: a missing sound fails entering the screen, not a click later.
    context.buzzer.Load();
    Application* application = &context.application;
    // Reached from a mission (a saved game loaded in it), a full screen leaves the level's mode.
    SwitchToMenuDisplay(*application);
    Device* device = application->GetDevice();
    CampaignModel& campaign = CurrentCampaign(context);
    context.items.Load();
    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str());
    // The map view takes the origin before loading; a non-empty error string releases what is
    // already made and leaves through Fail.
    view.SetOrigin(X0(), Y0());
    if (const std::string error = view.Load(campaign); !error.empty()) {
        ReleaseParts();
        Fail(error.c_str());
        return 0;
    }
    const int ox = X0(), oy = Y0();
    // Anything thrown while loading bitmaps, buttons, event pictures and waypoint sounds is caught
    // below, releasing every part already made before Fail.
    try {
        const std::string own = CampaignMenuPath(context, "Campaign", "");
        squadBackdrop = LoadBitmap((own + "SquadBackdrop.tga").c_str());
        briefingBackdrop = LoadBitmap((own + "BriefingBackdrop.tga").c_str());
        restBackdrop = LoadBitmap((own + "RestOvernightBackdrop.tga").c_str());
        for (int b = 0; b < ButtonCount; ++b) {
            const ButtonPlace& place = buttonPlaces[b];
            // Each button's widget goes into buttons[b], indexed like buttonPlaces.
            buttons[b] = AddButton(place.campaignFolder ? own.c_str() : folder, place.name, ox + place.x, oy + place.y);
            if (place.tooltip)
                buttons[b]->SetTooltip(place.tooltip);
        }
        for (int k = 0; k < SquadRows; ++k) {
            char name[32];
            // Swap and Equip images are numbered from 01 per row; Swap sits 6 pixels under the
            // photo and Equip 22 pixels below Swap.
            std::snprintf(name, sizeof name, "NewRecruit%02d", k + 1);
            swapButtons[k] = AddButton(own.c_str(), name, ox + PanelX + 4, oy + PanelY + RowHeight * k + PhotoSize + 6);
            std::snprintf(name, sizeof name, "Equip%02d", k + 1);
            equipButtons[k] = AddButton(own.c_str(), name, ox + PanelX + 4, oy + PanelY + RowHeight * k + PhotoSize + 28);
        }
        // Re-applying the saved sub-view normalises its value and clears any drag.
        SetSubView(campaign.screen.squadSubView);
        campaign.LoadRandomEvents();
        // The events' icons and the waypoints' sounds load with them: a missing file is an error
        // here, not a blank prompt or a silence later.
        for (const RandomEvents::Event& event : campaign.Events().GetTable().GetEvents())
            if (!event.iconPath.empty())
                pictures.Require(ScreenPicturePath(event.iconPath));
        for (const MapPoint& point : campaign.GetPlan().GetEvents())
            sounds.Require(point.sound);
    } catch (const q3DError& error) {
        ReleaseParts();
        Fail(error.GetText());
        return 0;
    }
    briefingBox = std::make_unique<ScrollText>(ox + PanelX + 8, oy + PanelY + 30, 320, 340, device,
                                               "GameData/Menus/WaypointSelection");
    shade = std::make_unique<Sprite>();
    // The shade is optional: a failed load leaves it null, DrawShade then draws nothing, and the
    // screen still opens.
    try {
        shade->Load(device, "GameData/Menus/Campaign/Shade.tga");
    } catch (const q3DError&) {
        shade.reset();
    }

    // Back from the roster with a soldier chosen for the selected place: the two swap whole.
    RosterSelection* selection = context.flow.Get<RosterSelection>();
    CampaignModel::ScreenState& screen = campaign.screen;
    const int selected = screen.selectedPlace;
    // Only a return from RosterSelection that this screen started, with swapping set in OnButton,
    // a soldier chosen and no cancel, swaps records; any other entry checks for a lost squad
    // instead.
    if (application->GetPreviousState() == selection && swapping && selected >= 0 && selection->GetSoldier() &&
        !selection->WasCancelled()) {
        SoldierRecord& squad = campaign.Roster().GetSoldier(selected);
        SoldierRecord* chosen = selection->GetSoldier();
        // Choosing the soldier already in the place changes nothing.
        if (chosen != &squad)
            std::swap(squad, *chosen);
    } else {
        // When HandleSquadLost returns true, Enter stops here and skips the set-up below.
        if (HandleSquadLost(context))
            return 0;
        // A place chosen before stays chosen; none chosen, the first, while its soldier can serve.
        if (!campaign.Roster().GetSoldier(0).IsAvailable())
            screen.selectedPlace = -1;
        else if (screen.selectedPlace < 0)
            screen.selectedPlace = 0;
    }
    // These are reset on every entry, so no prompt, travel mode or drag carries over from an
    // earlier visit.
    swapping = false;
    screen.promptShown = false;
    screen.promptKind = CampaignModel::NoPrompt;
    screen.travelMode = CampaignModel::Stopped;
    movingPlace = movingSlot = -1;
    showBriefing = false;

    // The returned-to-duty notice takes precedence over the re-equip hint and is shown once, as
    // its flag is cleared.
    if (screen.returnedToDuty) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, dutyText, 7000);
        screen.returnedToDuty = false;
    } else if (campaign.Travel().CanReequip(campaign.GetPlan())) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, reequipText, 6000);
    }

    const CampaignPlan& plan = campaign.GetPlan();
    const MapPoint2 origin = plan.GetOriginPosition();
    // A squad on an LZ other than the origin has finished a leg: with no objectives left the
    // campaign is completed, otherwise it is reloaded and the mission restarted in the planning
    // screen as a retry.
    const bool onLZ = plan.IsAtLZ(int(campaign.Travel().GetSquadX()), int(campaign.Travel().GetSquadY()));
    const bool atOrigin = campaign.Travel().GetSquadX() == origin.x && campaign.Travel().GetSquadY() == origin.y;
    if (onLZ && !atOrigin) {
        if (!plan.HasObjectivesLeft()) {
            CompleteCampaign();
            return 0;
        }
        // If ReloadCampaign fails, Enter returns without going on.
        if (!ReloadCampaign(context))
            return 0;
        RestartCampaignMission(context);
        context.flow.Get<PlanningScreen>()->retry = true;
        context.flow.GoTo(ScreenId::PlanningScreen);
        return 0;
    }
    if (screen.failedAtObjective) {
        screen.failedAtObjective = false;
        campaign.Scoring().SetAirstrikeAllowance(campaign.Scoring().GetAirstrikeAllowance());
        // Survivors with no reserve behind them: the game is over before the retry.
        const bool gameOver = !campaign.Roster().HasAvailableReserves();
        // gameOver was read before this reload and restart, from the roster as the failed mission
        // left it.
        if (!ReloadCampaign(context))
            return 0;
        RestartCampaignMission(context);
        context.flow.Get<PlanningScreen>()->retry = true;
        if (gameOver)
            ShowGameOver(context, context.flow.Get<PlanningScreen>());
        else
            context.flow.GoTo(ScreenId::PlanningScreen);
        return 0;
    }
    char tip[Widget::TooltipSize];
    // The flare tooltip shows the calls left; Widget::TooltipSize bounds the text.
    std::snprintf(tip, sizeof tip, flareTip, campaign.Scoring().GetFlareCallsRemaining());
    buttons[FlareCallButton]->SetTooltip(tip);
    application->PlayMusic("Sound/Music/Campaign01.ogg");
    return 0;
}

void CampaignScreen::ReleaseParts()
{
    // ReleaseAll disposes of the widgets; their raw pointers and the backdrops are nulled so
    // drawing and click code, which test them, skip them until the next Enter.
    ReleaseAll();
    view.Release();
    pictures.Release();
    sounds.Release();
    briefingBox.reset();
    shade.reset();
    for (Widget*& button : buttons)
        button = nullptr;
    for (int k = 0; k < SquadRows; ++k)
        swapButtons[k] = equipButtons[k] = nullptr;
    squadBackdrop = briefingBackdrop = restBackdrop = nullptr;
}

int CampaignScreen::Leave()
{
    ReleaseParts();
    // The hint names this screen's buttons: left standing it covers the fit-out's category tabs
    // and the roster's portraits the player opens from here.
    Application* application = &context.application;
    // The hint is compared by text, so only the re-equip hint is cleared and any other centre
    // message stays.
    if (std::strcmp(application->GetCenterMessage(), reequipText) == 0)
        application->ClearCenterMessage();
    return 0;
}

void CampaignScreen::CompleteCampaign()
{
    CampaignModel& campaign = CurrentCampaign(context);
    // Soldiers return to duty and the completion stat is added before the debriefing opens, since
    // the debriefing takes its scores in its Enter.
    campaign.Roster().ReturnSoldiersToDuty();
    campaign.Scoring().AddStat(CampaignScore::CampaignCompleted, 1.0f);
    context.flow.GoTo(ScreenId::CampaignDebriefing);
}

void CampaignScreen::ScreenUpdate()
{
    try {
        CampaignModel& campaign = CurrentCampaign(context);
        // Time advances by the frame time; a q3DError from advancing or from playing sounds ends
        // in Fail and the main menu.
        const CampaignModel::TimeStep step = campaign.AdvanceTime(context.application.GetFrameTime());
        PlayEventSounds(step);
    } catch (const q3DError& error) {
        Fail(error.GetText());
    }
}

// A random event that took place and a waypoint event the squad reached are heard, when their
// files name a sound.
void CampaignScreen::PlayEventSounds(const CampaignModel::TimeStep& step)
{
    CampaignModel& campaign = CurrentCampaign(context);
    const std::vector<RandomEvents::Event>& drawn = campaign.Events().GetTable().GetEvents();
    // A random event is heard only for a non-zero eventType whose index lies inside the table; the
    // waypoint index is checked against its table the same way.
    if (step.eventType != 0 && step.eventIndex >= 0 && step.eventIndex < int(drawn.size()))
        sounds.Play(drawn[std::size_t(step.eventIndex)].soundPath);
    const std::vector<MapPoint>& waypoints = campaign.GetPlan().GetEvents();
    if (step.arrivedEvent >= 0 && step.arrivedEvent < int(waypoints.size()))
        sounds.Play(waypoints[std::size_t(step.arrivedEvent)].sound);
}

// Slot 1 is the row's first caption, 30 pixels under the row's top. Example: place 1, slot 3 gives
// y = Y0() + 104 + 98 + 30 + 22 = Y0() + 254, a 280 by 11 box at X0() + 504.
void CampaignScreen::ItemRect(int place, int slot, int* x, int* y, int* width, int* height) const
{
    *x = X0() + ItemX;
    *y = Y0() + PanelY + RowHeight * place + 30 + ItemLine * (slot - 1);
    *width = ItemWidth;
    *height = ItemLine;
}

bool CampaignScreen::HitItem(int x, int y, int* place, int* slot) const
{
    // The items are only there to pick up where they are drawn.
    if (showBriefing || CurrentCampaign(context).screen.squadSubView == CampaignModel::MedalsView)
        return false;
    // Slot 0 is never drawn and never hit; the first box containing the point wins.
    for (int k = 0; k < SquadRows; ++k)
        for (int s = 1; s < SoldierRecord::SlotCount; ++s) {
            int left, top, width, height;
            ItemRect(k, s, &left, &top, &width, &height);
            if (x >= left && y >= top && x < left + width && y < top + height) {
                *place = k;
                *slot = s;
                return true;
            }
        }
    return false;
}

std::string CampaignScreen::PromptPicturePath() const
{
    const CampaignModel& campaign = CurrentCampaign(context);
    // The rest prompt has no picture here: ScreenDraw draws the rest backdrop for it instead.
    if (campaign.screen.promptKind == CampaignModel::RestPrompt)
        return {};
    const std::string& image = campaign.screen.promptImage;
    // Without a picture of its own a prompt shows the screen's picture of its kind.
    if (image.empty() || strcasecmp(image.c_str(), "None") == 0) {
        switch (campaign.screen.promptKind) {
        case CampaignModel::FlareCallPrompt:
            return std::string(folder) + "EventFlareCall.tga";
        case CampaignModel::AtObjectivePrompt:
            return std::string(folder) + "EventAtObjective.tga";
        case CampaignModel::AtLZPrompt:
            return std::string(folder) + "EventAtLZ.tga";
        default:
            return {};
        }
    }
    // A named picture goes through ScreenPicturePath, as the event icons required in Enter do.
    return ScreenPicturePath(image);
}

std::string CampaignScreen::ScreenPicturePath(const std::string& image)
{
    // A name with either slash is taken as a path; a bare name such as x.tga becomes
    // GameData/Menus/Campaign/x.tga.
    if (image.find('/') != std::string::npos || image.find('\\') != std::string::npos)
        return image;
    return std::string(folder) + image;
}

void CampaignScreen::DrawShade(Device* device, int x, int y, int width, int height, float alpha)
{
    // One sprite serves every shade, resized and re-faded on each call.
    if (!shade || alpha <= 0.0f)
        return;
    shade->x = x;
    shade->y = y;
    shade->width = width;
    shade->height = height;
    shade->alpha = alpha;
    shade->Draw(device);
}

int CampaignScreen::PanelTextWidth() const
{
    // With no squad backdrop the width is 356, leaving 432 + 356 - 6 - 504 = 278 pixels for the
    // captions.
    const int panelWidth = squadBackdrop ? squadBackdrop->GetWidth() : DefaultPanelWidth;
    return PanelX + panelWidth - PanelMargin - ItemX;
}

void CampaignScreen::SetSubView(int subView)
{
    CampaignModel::ScreenState& screen = CurrentCampaign(context).screen;
    // Any value other than MedalsView becomes EquipmentView, so an unexpected saved value still
    // shows the items; the drag is dropped because the item rows may vanish.
    screen.squadSubView = subView == CampaignModel::MedalsView ? subView : int(CampaignModel::EquipmentView);
    movingPlace = movingSlot = -1;
}

void CampaignScreen::DrawSquad(Device* device, BitmapFont* font)
{
    Application* application = &context.application;
    const CampaignModel& campaign = CurrentCampaign(context);
    const int ox = X0(), oy = Y0();
    for (int k = 0; k < SquadRows; ++k) {
        const SoldierRecord& soldier = campaign.Roster().GetSoldier(k);
        const int y = oy + PanelY + RowHeight * k + 4;
        // Swap and Equip stay clickable away from a re-equip point: the click is refused with the
        // reason and the buzzer rather than going unheard.
        if (!soldier.IsUsed())
            continue;
        std::string error;
        // A soldier with no icon path gets the text placeholder; a failed load also shows its
        // error.
        if (D3DBitmap* photo = soldier.iconPath[0] ? pictures.Get(soldier.iconPath, &error) : nullptr)
            DrawPictureScaled(device, photo, ox + PanelX + 4, y, PhotoSize, PhotoSize);
        else {
            Black(font);
            font->DrawText(device, ox + PanelX + 4, y + 20, 0.4f, "No soldier icon.");
        }
        if (!error.empty())
            application->ShowMessageText(0, error.c_str());
        // A status overlay is stretched to the photo's width and centred on it vertically.
        if (const char* overlayPath = GetStatusOverlay(soldier.status))
            if (D3DBitmap* overlay = pictures.Get(overlayPath))
                DrawPictureScaled(device, overlay, ox + PanelX + 4, y + (PhotoSize - overlay->GetHeight()) / 2, PhotoSize,
                                  overlay->GetHeight());
        // Who he is and how he fares are told by the photo's tooltip.
        Black(font);
        // In the medals view only the placeholder text is drawn, in slot 1's box, and no captions.
        if (campaign.screen.squadSubView == CampaignModel::MedalsView) {
            int left, top, width, height;
            ItemRect(k, 1, &left, &top, &width, &height);
            font->DrawText(device, left, top, ItemScale, medalsViewText);
            continue;
        }
        for (int s = 1; s < SoldierRecord::SlotCount; ++s) {
            int left, top, width, height;
            ItemRect(k, s, &left, &top, &width, &height);
            const bool moving = movingPlace == k && movingSlot == s;
            // The dragged item's caption is tinted red; Black restores the colour for the next
            // caption.
            if (moving)
                font->red = 0.7f;
            font->DrawText(device, left, top, ItemScale, ItemCaption(soldier, s).c_str());
            Black(font);
        }
    }
    if (!font)
        return;
    // The tooltip of a photo describes the soldier.
    int cursorX = 0, cursorY = 0;
    application->GetCursorPos(&cursorX, &cursorY);
    // Hovering a used place's photo draws the soldier's description, loadout weight included,
    // beside the photo.
    for (int k = 0; k < SquadRows; ++k) {
        const int left = ox + PanelX + 4, top = oy + PanelY + RowHeight * k + 4;
        if (cursorX >= left && cursorY >= top && cursorX < left + PhotoSize && cursorY < top + PhotoSize &&
            campaign.Roster().GetSoldier(k).IsUsed()) {
            const std::string text = campaign.Roster().DescribeSoldier(campaign.Roster().GetSoldier(k), k, true, true, EquipmentWeight(k));
            Black(font);
            font->DrawText(device, ox + PanelX + 80, oy + PanelY + RowHeight * k + 40, 0.5f, text.c_str());
        }
    }
}

void CampaignScreen::ScreenDraw()
{
    const Canvas canvas = GetCanvas();
    if (!canvas)
        return;
    Application* application = &context.application;
    Device* device = canvas.device;
    BitmapFont* font = canvas.font;
    const CampaignModel& campaign = CurrentCampaign(context);
    const int ox = X0(), oy = Y0();
    int cursorX = 0, cursorY = 0;
    application->GetCursorPos(&cursorX, &cursorY);
    // The drawing order sets the layering: map, night shade over the map only, information,
    // weather, panel, speed mark, then the prompt overlay on top.
    view.Draw(device, font, campaign, false, {}, cursorX, cursorY);
    const float dayMinutes = campaign.Travel().GetTimeOfDayMinutes(campaign.GetPlan());
    DrawShade(device, view.Left(), view.Top(), PlanningMapView::PanelSize, PlanningMapView::PanelSize,
              NightShade(float(int(dayMinutes) % 1440)));
    PlanningMapView::DrawInformation(device, font, campaign, ox + 24, oy + 482);
    if (D3DBitmap* icon = pictures.Get(WeatherIcon(campaign.Travel().GetCampaignHour(campaign.GetPlan()), campaign.Travel().IsRainingShown(),
                                                   campaign.screen.travelMode == CampaignModel::Sleeping)))
        icon->CopyTo(ox + 366, oy + 488, device->GetBackBuffer());

    // The briefing tab replaces the squad backdrop with the briefing one; a missing backdrop is
    // simply not drawn.
    if (D3DBitmap* panel = showBriefing ? briefingBackdrop : squadBackdrop)
        panel->CopyTo(ox + PanelX, oy + PanelY, device->GetBackBuffer());
    if (font) {
        if (showBriefing) {
            Black(font);
            if (briefingBox)
                briefingBox->Draw(campaign.GetPlan().GetMissionBriefing(), font, 0.6f, device, cursorX, cursorY);
        } else {
            DrawSquad(device, font);
        }
        // The active speed is marked under its button; under a prompt the button is hidden, and
        // so is its mark.
        const int mode = campaign.screen.promptShown ? -1 : campaign.screen.travelMode;
        const int marked = mode == CampaignModel::Slow     ? SlowSpeedButton
                           : mode == CampaignModel::Normal ? NormalSpeedButton
                           : mode == CampaignModel::Fast   ? FastSpeedButton
                           : mode == CampaignModel::Resting ? RestButton
                                                            : -1;
        // The mark is a line one pixel below the button, as wide as the button.
        if (marked >= 0 && buttons[marked])
            device->GetBackBuffer()->DrawLine(float(buttons[marked]->x), float(buttons[marked]->y + buttons[marked]->height + 1),
                                              float(buttons[marked]->x + buttons[marked]->width),
                                              float(buttons[marked]->y + buttons[marked]->height + 1), 0xFFFFD040u);
        White(font);
    }

    const bool prompt = campaign.screen.promptShown;
    const bool rest = prompt && campaign.screen.promptKind == CampaignModel::RestPrompt;
    // Under a prompt only its own buttons show: the others would be drawn over it.
    for (int b = 0; b < ButtonCount; ++b)
        if (buttons[b])
            buttons[b]->visible = b == RestYesButton || b == RestNoButton ? rest : !prompt;
    // Swap and Equip hide with the briefing as well as under a prompt; visibility is recomputed
    // every frame.
    for (int k = 0; k < SquadRows; ++k) {
        if (swapButtons[k])
            swapButtons[k]->visible = !showBriefing && !prompt;
        if (equipButtons[k])
            equipButtons[k]->visible = !showBriefing && !prompt;
    }
    if (prompt) {
        // The whole 800 by 600 screen is dimmed at half alpha behind the prompt.
        DrawShade(device, ox, oy, 800, 600, 0.5f);
        if (rest) {
            if (restBackdrop)
                restBackdrop->CopyTo(ox + 200, oy + 200, device->GetBackBuffer());
        } else {
            // Other prompts show their picture centred on (400, 300) from the screen's corner.
            if (D3DBitmap* picture = pictures.Get(PromptPicturePath()))
                picture->CopyTo(ox + 400 - picture->GetWidth() / 2, oy + 300 - picture->GetHeight() / 2,
                                device->GetBackBuffer());
        }
    }
}

void CampaignScreen::ClosePrompt()
{
    // All three prompt fields are cleared together so the next prompt starts blank.
    CampaignModel::ScreenState& screen = CurrentCampaign(context).screen;
    screen.promptShown = false;
    screen.promptKind = CampaignModel::NoPrompt;
    screen.promptImage.clear();
}

bool CampaignScreen::ScreenKeyDown(int code)
{
    CampaignModel& campaign = CurrentCampaign(context);
    if (campaign.screen.promptShown) {
        // Under a prompt, these two key codes dismiss the pending event and mission, and any other
        // key begins it; either way the key is consumed, while without a prompt keys are passed
        // on.
        if (code == 73 || code == 105) {
            campaign.Events().ClearPendingEvent();
            campaign.screen.pendingMission.clear();
            ClosePrompt();
        } else {
            BeginPendingEvent(context);
        }
        return true;
    }
    return false;
}

void CampaignScreen::MouseWheel(bool down, int x, int y)
{
    if (!view.Contains(x, y))
        return;
    const CampaignModel& campaign = CurrentCampaign(context);
    // Wheel down zooms to 1 and up to 2, centred on the squad; the wheel outside the map is
    // ignored.
    view.SetZoom(down ? 1.0f : 2.0f, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
}

void CampaignScreen::MouseDown(int button, int x, int y, bool)
{
    int place = -1, slot = -1;
    // Only a left press, with no prompt, on an item box can start a drag.
    if (button != 0 || CurrentCampaign(context).screen.promptShown || !HitItem(x, y, &place, &slot))
        return;
    const SoldierRecord& soldier = CurrentCampaign(context).Roster().GetSoldier(place);
    // Only an available soldier's filled slot can be dragged; MouseUp reads and clears the drag.
    if (soldier.IsAvailable() && soldier.itemNames[slot][0]) {
        movingPlace = place;
        movingSlot = slot;
    }
}

void CampaignScreen::SetTravel(int mode)
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    // Without an available squad member the mode stays as it was, with a message and the buzzer.
    if (!campaign.Roster().HasAvailableSquad()) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, recruitText, 5000);
        context.buzzer.Play();
        return;
    }
    int& travel = campaign.screen.travelMode;
    // Pressing the current mode stops travel, except Resting, which stays: Fast then Fast gives
    // Stopped, Resting then Rest gives Resting.
    travel = travel == mode && mode != CampaignModel::Resting ? int(CampaignModel::Stopped) : mode;
}

void CampaignScreen::UseItem(int place, int slot)
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    SoldierRecord& soldier = campaign.Roster().GetSoldier(place);
    // Only an item named exactly First Aid Kit can be used; any other item gets the hint.
    if (std::strcmp(soldier.itemNames[slot], "First Aid Kit") != 0) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f,
                                       "Right-clicking on a First Aid Kit will use it on the squad member that is holding it.",
                                       5000);
        return;
    }
    if (soldier.health > 99) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, "This squad member is at full health.", 5000);
        return;
    }
    // Healing is the best Medicine skill among available members times 100, capped at 100: skill
    // 0.35 on health 50 gives 85. The kit is used up by emptying its name.
    float medicine = 0.0f;
    for (int k = 0; k < CampaignModel::SquadSize; ++k)
        if (campaign.Roster().GetSoldier(k).IsAvailable())
            medicine = std::max(medicine, campaign.Roster().GetSoldier(k).skills[SoldierRecord::Medicine]);
    soldier.health = std::min(100, soldier.health + int(medicine * 100.0f));
    soldier.itemNames[slot][0] = '\0';
    application->ShowCenterMessage(1.0f, 1.0f, 1.0f, "First Aid Kit used", 5000);
}

void CampaignScreen::OnButton(Widget* widget)
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    // Buttons are matched by pointer; anything unmatched falls through to the per-row Swap and
    // Equip buttons.
    if (widget == buttons[MainMenuButton]) {
        // The quit save is written before leaving, so Continue Campaign on the main menu can
        // resume from here.
        WriteQuitSave(context);
        context.flow.GoTo(ScreenId::MainMenu);
    } else if (widget == buttons[SaveGameButton]) {
        context.flow.GoTo(ScreenId::Save);
    } else if (widget == buttons[LoadGameButton]) {
        // The in-game load screen, whose Cancel comes back here with the campaign as it stands.
        context.flow.GoTo(ScreenId::Load);
    } else if (widget == buttons[EditWaypointsButton]) {
        context.flow.GoTo(ScreenId::PlanningScreen);
    } else if (widget == buttons[SquadTabButton]) {
        showBriefing = false;
    } else if (widget == buttons[BriefingTabButton]) {
        showBriefing = true;
    } else if (widget == buttons[MagnifyButton]) {
        view.SetZoom(view.GetZoom() > 1.0f ? 1.0f : 2.0f, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
    } else if (widget == buttons[FastSpeedButton]) {
        SetTravel(CampaignModel::Fast);
    } else if (widget == buttons[NormalSpeedButton]) {
        SetTravel(CampaignModel::Normal);
    } else if (widget == buttons[SlowSpeedButton]) {
        SetTravel(CampaignModel::Slow);
    } else if (widget == buttons[RestButton]) {
        SetTravel(CampaignModel::Resting);
    } else if (widget == buttons[FlareCallButton]) {
        const bool member = campaign.Roster().HasAvailableSquad();
        // A flare needs an available member, a place where re-equipping is not possible and calls
        // remaining; it takes a call, opens the flare prompt and refreshes the tooltip's count.
        if (member && !campaign.Travel().CanReequip(campaign.GetPlan()) && campaign.Scoring().GetFlareCallsRemaining() > 0) {
            campaign.Scoring().UseFlareCall();
            campaign.screen.promptKind = CampaignModel::FlareCallPrompt;
            campaign.screen.promptImage = std::string(folder) + "EventFlareCall.tga";
            campaign.screen.promptShown = true;
            char tip[Widget::TooltipSize];
            std::snprintf(tip, sizeof tip, flareTip, campaign.Scoring().GetFlareCallsRemaining());
            widget->SetTooltip(tip);
        } else {
            context.buzzer.Play();
            application->ShowCenterMessage(1.0f, 1.0f, 1.0f, !member ? recruitText : "No more flare calls.", 5000);
        }
    } else {
        for (int k = 0; k < SquadRows; ++k) {
            if (widget == swapButtons[k]) {
                // Swapping is refused away from a re-equip point, with the reason and the buzzer.
                if (!campaign.Travel().CanReequip(campaign.GetPlan())) {
                    application->ShowCenterMessage(1.0f, 1.0f, 1.0f, swapRefusedText, 5000);
                    context.buzzer.Play();
                    return;
                }
                // selectedPlace and swapping tell Enter which place to swap on return; SetState
                // switches to the roster screen, which Enter compares with GetPreviousState.
                campaign.screen.selectedPlace = k;
                swapping = true;
                RosterSelection* selection = context.flow.Get<RosterSelection>();
                selection->SetSoldier(&campaign.Roster().GetSoldier(k));
                selection->SetMode(k < 2 ? 1 : 2);
                application->SetState(selection);
                return;
            }
            if (widget == equipButtons[k]) {
                // Over the medals view the press brings the equipment back first.
                if (campaign.screen.squadSubView == CampaignModel::MedalsView) {
                    SetSubView(CampaignModel::EquipmentView);
                    return;
                }
                const SoldierRecord& soldier = campaign.Roster().GetSoldier(k);
                // An unavailable soldier is refused with the buzzer only; an available one away
                // from a re-equip point also gets the reason.
                if (!campaign.Travel().CanReequip(campaign.GetPlan()) || !soldier.IsAvailable()) {
                    if (soldier.IsAvailable())
                        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, equipRefusedText, 5000);
                    context.buzzer.Play();
                    return;
                }
                campaign.screen.selectedPlace = k;
                context.flow.Get<PlayerConfig>()->SetSoldier(soldier);
                context.flow.GoTo(ScreenId::PlayerConfig);
                return;
            }
        }
    }
}

void CampaignScreen::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    // The drag is taken and cleared first, so every release ends it, whichever branch returns.
    const int fromPlace = movingPlace, fromSlot = movingSlot;
    movingPlace = movingSlot = -1;
    Widget* widget = application->FindWidgetAt(x, y, 0);
    if (campaign.screen.promptShown) {
        // Under the rest prompt, Yes starts sleeping and No lowers every member's morale by one;
        // any other click, or any click under another prompt, begins the pending event.
        if (campaign.screen.promptKind == CampaignModel::RestPrompt) {
            if (widget && widget == buttons[RestYesButton]) {
                campaign.screen.travelMode = CampaignModel::Sleeping;
                ClosePrompt();
                return;
            }
            if (widget && widget == buttons[RestNoButton]) {
                for (int k = 0; k < CampaignModel::SquadSize; ++k)
                    campaign.Roster().AddMorale(k, -1.0f);
                ClosePrompt();
                return;
            }
        }
        BeginPendingEvent(context);
        return;
    }
    if (widget) {
        OnButton(widget);
        return;
    }
    // A click on a squad member's photo opens the member's biography when there is one.
    for (int k = 0; k < SquadRows && button == 0 && !showBriefing; ++k) {
        const int left = X0() + PanelX + 4, top = Y0() + PanelY + RowHeight * k + 4;
        if (x < left || y < top || x >= left + PhotoSize || y >= top + PhotoSize || !campaign.Roster().GetSoldier(k).IsUsed())
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "GameData/Bios/%d.txt", k + 1);
        if (PackFileCanOpen(path)) {
            context.flow.Get<Bio>()->number = k + 1;
            context.flow.GoTo(ScreenId::Bio);
        }
        return;
    }
    int place = -1, slot = -1;
    const bool onItem = HitItem(x, y, &place, &slot);
    // The right button only uses a held item and never drops a drag.
    if (button == 1) {
        if (onItem && campaign.Roster().GetSoldier(place).itemNames[slot][0])
            UseItem(place, slot);
        return;
    }
    if (fromPlace < 0)
        return;
    // Released off every item box, the drag is refused with the buzzer; released on its own slot,
    // nothing happens.
    if (!onItem) {
        context.buzzer.Play();
        return;
    }
    if (place == fromPlace && slot == fromSlot)
        return;
    SoldierRecord& from = campaign.Roster().GetSoldier(fromPlace);
    SoldierRecord& to = campaign.Roster().GetSoldier(place);
    const ItemDefinition* item = context.items.Find(from.itemNames[fromSlot]);
    // An unknown item counts as kind 2. Kind 0 fits only slot 1, kind 1 only slot 2, kind 2 slots
    // 3 and up, any other kind any slot; the target place must also hold a record.
    const int kind = item ? item->kind : 2;
    const bool fits = kind == 0 ? slot == 1 : kind == 1 ? slot == 2 : kind == 2 ? slot >= 3 : true;
    if (!fits || !to.IsUsed()) {
        context.buzzer.Play();
        return;
    }
    // Name and both ammo counts swap together, so a drop on a filled slot exchanges the two items
    // and a drop on an empty one moves the item.
    std::swap(from.itemNames[fromSlot], to.itemNames[slot]);
    std::swap(from.ammoFirst[fromSlot], to.ammoFirst[slot]);
    std::swap(from.ammoSecond[fromSlot], to.ammoSecond[slot]);
}
