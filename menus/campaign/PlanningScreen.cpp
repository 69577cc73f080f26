/*
 * Runs the planning screen, where the player edits the campaign plan's route on a PlanningMapView
 * and reads the briefing or the intelligence text. Enter loads every picture and widget and falls
 * back to the main menu on any load error; ReleaseAllParts undoes that and nulls each pointer. A
 * press on the map records its state (pressed, pressedButton, dragging, panning, moved). While the
 * press lasts, ScreenUpdate moves a dragged route point or scrolls the view. MouseUp then reads
 * and clears that state to place, snap or ignore a point, or to act on a widget.
 */
#include "menus/campaign/PlanningScreen.h"

#include <algorithm>

#include "app/framework/Application.h"
#include "app/framework/Buzzer.h"
#include "app/framework/ImageButton.h"
#include "app/framework/MenuDisplay.h"
#include "engine/core/q3DError.h"
#include "engine/font/BitmapFont.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PictureCache.h"
#include "menus/flow/ScrollText.h"
#include "menus/front/MainMenu.h"
#include "menus/saves/LoadGame.h"
#include "menus/saves/Save.h"
#include "platform/os/VirtualKeys.h"
#include "renderer/Device.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Holds the backdrop, the zoom and compass buttons and the dark text block; the tabs and the other
// buttons come from the path CampaignMenuPath gives.
constexpr const char* folder = "GameData/Menus/WaypointSelection/";
constexpr const char* retryText = "Your squad flies back to base and attempts the mission again.";
// Clear of the zoom and compass buttons beside the map.
constexpr int RightColumn = 464;
constexpr int PageRight = 790;
// The briefing and intelligence text box, on its dark block.
constexpr int TextBoxX = RightColumn + 60, TextBoxY = 230, TextBoxWidth = 228, TextBoxHeight = 300;

// Shows the reason CheckRoute gave for refusing the route, in white at the centre, with the same
// duration for every refusal.
void ShowRouteMessage(Application& application, const std::string& text)
{
    application.ShowCenterMessage(1.0f, 1.0f, 1.0f, text.c_str(), 3000);
}

} // namespace

PlanningScreen::PlanningScreen(const ScreenContext& context) : MenuScreen(context) {}

PlanningScreen::~PlanningScreen() = default;

// Picks the hint by testing in this order: an empty route, a route that passes CheckRoute,
// objectives still uncovered, then any other incomplete route. A route that passes CheckRoute is
// reported complete before the objective test runs.
const char* PlanningScreen::RouteHint() const
{
    const CampaignPlan& plan = CurrentCampaign(context).GetPlan();
    if (plan.GetRoute().empty())
        return "Left click to place a waypoint or click on an LZ to\nset it as the start location.";
    if (plan.CheckRoute())
        return "Waypoint selection complete, click on\n\"Confirm Waypoints\" to continue.";
    if (!plan.AreObjectivesCovered())
        return "Set waypoints to reach all the objectives.";
    return "All objectives have waypoints on them, put the final\nwaypoint on an LZ to complete waypoint selection.";
}

// Reports the text as a failed campaign load and leaves for the main menu; every caller returns 0
// right after, so nothing later in Enter runs.
void PlanningScreen::Fail(const char* text)
{
    TellCampaignLoadFailed(context, text);
    context.flow.GoTo(ScreenId::MainMenu);
}

int PlanningScreen::Enter()
{
    // A refused route buzzes: a missing sound fails entering the screen, not the confirmation.
    context.buzzer.Load();
    Application* application = &context.application;
    // Reached from a mission (a saved game loaded in it), a full screen leaves the level's mode.
    SwitchToMenuDisplay(*application);
    Device* device = application->GetDevice();
    CampaignModel& campaign = CurrentCampaign(context);
    try {
        // When the plan's map is not loaded, the roster is reloaded and the campaign named
        // "Campaign1" is chosen. A q3DError from either goes to Fail before any picture is loaded,
        // so nothing needs releasing.
        if (!campaign.GetPlan().GetMap().IsLoaded()) {
            ReloadRoster(context);
            ChooseCampaign(context, "Campaign1");
        }
    } catch (const q3DError& error) {
        Fail(error.GetText());
        return 0;
    }
    LoadBackdrop((std::string(folder) + "backdrop.tga").c_str());
    // Must come before the view loads and draws, since the view's Left and Top add this origin.
    view.SetOrigin(X0(), Y0());
    // An empty string means both map pictures loaded; otherwise everything loaded so far,
    // including the backdrop, is released before failing.
    const std::string error = view.Load(campaign);
    if (!error.empty()) {
        ReleaseAllParts();
        Fail(error.c_str());
        return 0;
    }
    const int ox = X0(), oy = Y0();
    const std::string edit = CampaignMenuPath(context, "WaypointEdit", "");
    // Any missing picture or button throws, and ReleaseAllParts then frees the ones created before
    // the failure as well.
    try {
        briefingPicture = LoadBitmap((edit + "MissionBriefing01.tga").c_str());
        intelligencePicture = LoadBitmap((edit + "EnemyIntelligence01.tga").c_str());
        textBackground = LoadBitmap("GameData/Menus/WaypointSelection/DarkBlock.tga");
        briefingTab = AddButton(edit.c_str(), "MissionBriefingTab", ox + RightColumn, oy + 70);
        intelligenceTab = AddButton(edit.c_str(), "EnemyIntelligenceTab", ox + RightColumn + 130, oy + 70);
        saveButton = AddButton(edit.c_str(), "SaveGame", ox + 20, oy + 565);
        loadButton = AddButton(edit.c_str(), "LoadGame", ox + 110, oy + 565);
        mainMenuButton = AddButton(edit.c_str(), "MainMenu", ox + 200, oy + 565);
        confirmButton = AddButton(edit.c_str(), "ConfirmWaypoints", ox + 600, oy + 565);
        magnifyButton = AddButton(folder, "Magnify", ox + 426, oy + 70);
        compassButton = AddButton(folder, "compass", ox + 426, oy + 110);
    } catch (const q3DError& failure) {
        ReleaseAllParts();
        Fail(failure.GetText());
        return 0;
    }
    saveButton->SetTooltip("Save the current game.");
    mainMenuButton->SetTooltip("Return to the Main Menu, note that you can resume playing\nwhere you left off by choosing "
                               "Continue Campaign on the Main Menu.");
    confirmButton->SetTooltip("Confirm the current route and continue to the main campaign screen.");
    loadButton->SetTooltip("Load a previously saved game.");
    magnifyButton->SetTooltip("Zoom the map in at the squad's current location.");
    compassButton->SetTooltip("Clears all currently placed waypoints.");
    textBox = std::make_unique<ScrollText>(ox + TextBoxX, oy + TextBoxY, TextBoxWidth, TextBoxHeight, device,
                                           "GameData/Menus/WaypointSelection");
    // The retry notice shows once: the flag is cleared here, so a later Enter stays silent until
    // the flag is set again.
    if (retry) {
        application->ShowCenterMessage(1.0f, 1.0f, 1.0f, retryText, 7000);
        retry = false;
    }
    shownTab = 0;
    // Each entry starts unzoomed on the briefing tab with no press in progress, so a press left
    // open by a previous visit cannot carry over.
    view.SetZoom(1.0f, 0.0f, 0.0f);
    dragging = -1;
    pressed = panning = moved = false;
    pressedButton = swallowButton = -1;
    application->PlayMusic("Sound/Music/Campaign01.ogg");
    return 0;
}

// Every widget and picture pointer is nulled after ReleaseAll, so MouseUp's identity comparisons
// cannot match a freed widget and ScreenDraw's picture test skips the freed pictures.
void PlanningScreen::ReleaseAllParts()
{
    ReleaseAll();
    view.Release();
    textBox.reset();
    briefingPicture = intelligencePicture = textBackground = nullptr;
    saveButton = mainMenuButton = confirmButton = loadButton = nullptr;
    briefingTab = intelligenceTab = magnifyButton = compassButton = nullptr;
}

int PlanningScreen::Leave()
{
    ReleaseAllParts();
    return 0;
}

// Keeps blink in [0, 1) by counting down the frame time and wrapping. At 0.1 with a 0.3 frame it
// goes to -0.2 and then to 0.8; the loop also absorbs frames longer than a second.
void PlanningScreen::ScreenUpdate()
{
    Application* application = &context.application;
    blink -= application->GetFrameTime();
    while (blink < 0.0f)
        blink += 1.0f;
    // The rest runs only while a press that began on the map is held.
    if (!pressed)
        return;
    int x = 0, y = 0;
    application->GetCursorPos(&x, &y);
    // moved latches once the cursor is more than 2 pixels from the press on either axis and stays
    // set if the cursor comes back; MouseUp uses it to tell a click from a drag.
    if (std::abs(x - pressX) > 2 || std::abs(y - pressY) > 2)
        moved = true;
    CampaignPlan& plan = CurrentCampaign(context).GetPlan();
    // A dragged route point follows the cursor in map coordinates, truncated to whole numbers. The
    // index is checked against the route's current size before each write, and while the cursor is
    // off the map the point stays where it was last put.
    if (dragging >= 0 && dragging < int(plan.GetRoute().size()) && view.Contains(x, y)) {
        const MapPoint2 at = view.ScreenToMap(x, y);
        plan.GetRoute()[std::size_t(dragging)].x = int(at.x);
        plan.GetRoute()[std::size_t(dragging)].y = int(at.y);
    } else if (panning) {
        const MapPoint2 before = view.ScreenToMap(lastX, lastY), now = view.ScreenToMap(x, y);
        view.Scroll(before.x - now.x, before.y - now.y);
    }
    // Advancing these every frame makes each pan step use only the movement since the previous
    // frame.
    lastX = x;
    lastY = y;
}

void PlanningScreen::ScreenDraw()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    if (!device)
        return;
    const CampaignModel& campaign = CurrentCampaign(context);
    const CampaignPlan& plan = campaign.GetPlan();
    BitmapFont* font = application->GetFont(Application::CourierMedium);
    int cursorX = 0, cursorY = 0;
    application->GetCursorPos(&cursorX, &cursorY);
    PlanningMapView::Highlights highlights;
    // True for half of each one-second blink cycle, which makes the highlights flash.
    const bool lit = blink > 0.5f;
    const bool valid = plan.CheckRoute();
    // Objectives flash while some lack a route point. Once all are covered and the route is still
    // invalid, LZs flash instead; a valid route flashes nothing.
    highlights.objectives = lit && !plan.AreObjectivesCovered();
    highlights.lzs = lit && plan.AreObjectivesCovered() && !valid;
    // The overlay is shown only on tab 1, the intelligence tab.
    view.Draw(device, font, campaign, shownTab == 1, highlights, cursorX, cursorY);

    const int ox = X0(), oy = Y0();
    // The picture stands at RightColumn unless that would pass PageRight: a 300-pixel picture
    // stays at 464, a 400-pixel one moves to 390.
    if (D3DBitmap* picture = shownTab == 0 ? briefingPicture : intelligencePicture)
        // Kept inside the page's right margin, whatever the picture's width.
        picture->CopyTo(ox + std::min(RightColumn, PageRight - picture->GetWidth()), oy + 110, device->GetBackBuffer());
    // The hint and the clock lines are drawn in black on the page, the tab caption and the text
    // box in white, and the font is left white at the end.
    if (font) {
        font->red = font->green = font->blue = 0.0f;
        font->DrawText(device, ox + 24, oy + 480, 0.6f, RouteHint());
        PlanningMapView::DrawInformation(device, font, campaign, ox + 24, oy + 508);
        if (shownTab == 1) {
            font->red = font->green = font->blue = 1.0f;
            font->DrawText(device, ox + RightColumn, oy + 540, 0.6f, "Show enemy intelligence information.");
        }
        font->red = font->green = font->blue = 1.0f;
        // The white text stands on the dark block, not on the page.
        DrawPictureScaled(device, textBackground, ox + TextBoxX, oy + TextBoxY, TextBoxWidth, TextBoxHeight);
        // The box shows the briefing on tab 0 and the intelligence on tab 1.
        if (textBox)
            textBox->Draw(shownTab == 0 ? plan.GetMissionBriefing() : plan.GetEnemyIntelligence(), font, 0.6f, device,
                          cursorX, cursorY);
    }
}

// With a valid route the flow goes straight to the campaign screen and the message goes unused;
// otherwise the reason is shown and the buzzer sounds.
void PlanningScreen::Confirm()
{
    std::string message;
    if (CurrentCampaign(context).GetPlan().CheckRoute(&message)) {
        context.flow.GoTo(ScreenId::CampaignScreen);
        return;
    }
    ShowRouteMessage(context.application, message);
    context.buzzer.Play();
}

// Return confirms exactly as the confirm button does and is reported as handled; other keys are
// left unhandled.
bool PlanningScreen::ScreenKeyDown(int code)
{
    if (code == platform::os::VK_RETURN) {
        Confirm();
        return true;
    }
    return false;
}

// Wheel down resets to zoom 1 and wheel up sets zoom 2, centred on the map point under the cursor,
// so repeated turns zoom no further; off the map the wheel does nothing.
void PlanningScreen::MouseWheel(bool down, int x, int y)
{
    if (!view.Contains(x, y))
        return;
    const MapPoint2 at = view.ScreenToMap(x, y);
    view.SetZoom(down ? 1.0f : 2.0f, at.x, at.y);
}

void PlanningScreen::MouseDown(int button, int x, int y, bool)
{
    // A new press of the button means its swallowed release was lost (let go outside the window).
    if (button == swallowButton)
        swallowButton = -1;
    // A second button while one is held on the map waits for nothing and changes nothing.
    if (pressed && button != pressedButton)
        return;
    // A press off the map or on a widget starts nothing and leaves pressed false, so MouseUp
    // treats its release as a plain click.
    if (!view.Contains(x, y) || context.application.FindWidgetAt(x, y, 0))
        return;
    CampaignPlan& plan = CurrentCampaign(context).GetPlan();
    // Hit testing goes through ShownAt, so it follows the current zoom and scroll.
    const int point = plan.FindWaypointAt(x, y, false, ShownAt());
    // The press point and the last position both start at the cursor, so the first ScreenUpdate
    // pans by nothing.
    pressX = lastX = x;
    pressY = lastY = y;
    moved = false;
    pressed = true;
    pressedButton = button;
    dragging = -1;
    panning = false;
    // A right press on a route point deletes it at once. The press ends here and its release is
    // swallowed, so it cannot act on whatever now lies under the cursor.
    if (button == 1 && point >= 0) {
        plan.RemoveWaypoint(point);
        swallowButton = button;
        pressed = false;
        pressedButton = -1;
        return;
    }
    // A left press on a route point drags it. Any other press pans only when zoomed in; at zoom 1
    // it just waits for its release.
    if (button == 0 && point >= 0)
        dragging = point;
    else if (view.GetZoom() > 1.0f)
        panning = true;
}

void PlanningScreen::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Application* application = &context.application;
    CampaignModel& campaign = CurrentCampaign(context);
    CampaignPlan& plan = campaign.GetPlan();
    // The release of a deletion's button is consumed and does nothing else.
    if (button == swallowButton) {
        swallowButton = -1;
        return;
    }
    // The release of another button than the one held on the map leaves that press alone.
    if (pressed && button != pressedButton)
        return;
    // A press carried more than 2 pixels off a route point is a pan at any zoom: it places nothing.
    const bool wasPan = moved && dragging < 0;
    // The drag state is copied and then cleared, so every return below leaves no press open.
    const bool wasMoved = moved;
    const int dropped = dragging;
    pressed = panning = moved = false;
    pressedButton = -1;
    dragging = -1;
    // A release over a widget acts on that widget, matched by pointer, and never edits the map,
    // whatever the press was.
    Widget* widget = application->FindWidgetAt(x, y, 0);
    if (widget) {
        if (widget == saveButton) {
            context.flow.GoTo(ScreenId::Save);
        } else if (widget == loadButton) {
            // The in-game load screen, whose Cancel comes back here with the campaign as it stands.
            context.flow.GoTo(ScreenId::Load);
        } else if (widget == mainMenuButton) {
            // The quit save is written before leaving for the main menu.
            WriteQuitSave(context);
            context.flow.GoTo(ScreenId::MainMenu);
        } else if (widget == briefingTab) {
            shownTab = 0;
        } else if (widget == intelligenceTab) {
            shownTab = 1;
        } else if (widget == compassButton) {
            plan.ClearRoute();
        } else if (widget == magnifyButton) {
            // Magnify toggles between zoom 1 and 2, centred on the squad's position rather than on
            // the cursor.
            view.SetZoom(view.GetZoom() > 1.0f ? 1.0f : 2.0f, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
        } else if (widget == confirmButton) {
            Confirm();
        }
        return;
    }
    // Only a left release on the map that was not a pan edits the route.
    if (button != 0 || !view.Contains(x, y) || wasPan)
        return;
    const MapPoint2 at = view.ScreenToMap(x, y);
    const int eventIndex = plan.FindEventAt(x, y, false, ShownAt());
    // A moved drag snaps the dropped point onto an event it was released over, or leaves it where
    // ScreenUpdate put it; either way nothing is added. A click on route point 0 falls through and
    // acts like a click on the map.
    if (dropped >= 0) {
        if (wasMoved) {
            if (eventIndex >= 0 && dropped < int(plan.GetRoute().size())) {
                const MapPoint& event = plan.GetEvents()[std::size_t(eventIndex)];
                plan.GetRoute()[std::size_t(dropped)].x = event.x;
                plan.GetRoute()[std::size_t(dropped)].y = event.y;
            }
            return;
        }
        // A click on a route point other than the first places nothing.
        if (dropped > 0)
            return;
    }
    // A click on no event adds a waypoint at the truncated map position. AddWaypoint receives true
    // here and false for an event, with the squad's position in both cases.
    if (eventIndex < 0) {
        plan.AddWaypoint(int(at.x), int(at.y), true, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
        return;
    }
    const MapPoint& event = plan.GetEvents()[std::size_t(eventIndex)];
    // Sets the start: with an empty route and the squad standing on an LZ, clicking an LZ makes it
    // the origin by its ordinal and moves the squad onto it instead of adding a waypoint.
    if (event.type == MapPoint::LZ && plan.GetRoute().empty() &&
        plan.IsAtLZ(int(campaign.Travel().GetSquadX()), int(campaign.Travel().GetSquadY()))) {
        plan.SetOrigin(plan.GetLZOrdinal(eventIndex));
        campaign.Travel().SetSquadPosition(float(event.x), float(event.y));
        return;
    }
    // Any other event gets a waypoint on its exact coordinates.
    plan.AddWaypoint(event.x, event.y, false, campaign.Travel().GetSquadX(), campaign.Travel().GetSquadY());
}
