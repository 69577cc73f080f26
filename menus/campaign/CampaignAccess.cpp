/*
 * Free functions that let the campaign screens reach the campaign model through the ScreenContext
 * they hold, and run a few of its steps. Each one reaches the campaign through CurrentCampaign or
 * context.campaign.Get(). A q3DError raised while loading, saving or starting an event is caught
 * here and shown as a message instead of propagating. HandleSquadLost chains ReloadCampaign,
 * RestartCampaignMission and ShowGameOver in that order.
 */
#include "menus/campaign/CampaignAccess.h"

#include "app/framework/Application.h"
#include "campaign/CampaignHolder.h"
#include "campaign/CampaignState.h"
#include "engine/core/q3DError.h"
#include "items/ItemRegistry.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/PlanningScreen.h"
#include "menus/common/ShowImageState.h"
#include "menus/front/MainMenu.h"
#include "mission/save/GameSaves.h"
#include "renderer/Device.h"

#include <cstdio>

namespace {

constexpr const char* gameOverPath = "GameData/Menus/GameOver/backdrop.tga";
constexpr const char* tapsPath = "Sound/Music/taps.ogg";
constexpr const char* restartedText = "Campaign mission restarted, recruit a new squad to continue.";

} // namespace

CampaignModel& CurrentCampaign(const ScreenContext& context)
{
    return context.campaign.Get().GetModel();
}

void ChooseCampaign(const ScreenContext& context, const char* name)
{
    CampaignModel& campaign = CurrentCampaign(context);
    // A null name is passed on as an empty string.
    campaign.GetPlan().SetCampaign(name ? name : "", campaign.IsActive(), campaign.GetRandom());
}

void ReloadRoster(const ScreenContext& context)
{
    context.campaign.Get().LoadRoster();
}

void TellCampaignLoadFailed(const ScreenContext& context, const char* text)
{
    Application& application = context.application;
    // Logging is skipped when there is no device, but the message is still shown and the plan is
    // still released.
    if (Device* device = application.GetDevice())
        device->Log("%s\n", text);
    application.ShowMessageText(10000, text);
    CurrentCampaign(context).GetPlan().Release();
}

bool ReloadCampaign(const ScreenContext& context)
{
    CampaignModel& campaign = CurrentCampaign(context);
    try {
        campaign.GetPlan().LoadCampaign(campaign.IsActive(), campaign.GetRandom());
    } catch (const q3DError& error) {
        TellCampaignLoadFailed(context, error.GetText());
        // After a failure the main menu becomes current before false is returned, so callers only
        // need to stop.
        context.flow.GoTo(ScreenId::MainMenu);
        return false;
    }
    return true;
}

bool AdvanceCampaign(const ScreenContext& context)
{
    CampaignModel& campaign = CurrentCampaign(context);
    return campaign.GetPlan().AdvanceToNextCampaign(campaign.IsActive(), campaign.GetRandom());
}

void RestartCampaignMission(const ScreenContext& context)
{
    context.campaign.Get().RestartMission();
}

bool SquadHadLosses(const ScreenContext& context)
{
    const CampaignModel& campaign = CurrentCampaign(context);
    return campaign.IsActive() && campaign.Roster().HasSquadLosses();
}

bool HandleSquadLost(const ScreenContext& context)
{
    CampaignModel& campaign = CurrentCampaign(context);
    // While any squad member is available, nothing is reloaded or restarted.
    if (campaign.Roster().HasAvailableSquad())
        return false;
    Application& application = context.application;
    // Captured before the reload and restart run, so the restart cannot change which branch is
    // taken below.
    const bool gameOver = !campaign.Roster().HasAvailableReserves();
    if (!ReloadCampaign(context))
        return true;
    RestartCampaignMission(context);
    application.ShowCenterMessage(1.0f, 1.0f, 1.0f, restartedText, 5000);
    if (!gameOver)
        return false;
    ShowGameOver(context, context.flow.Get<MainMenu>());
    return true;
}

void ShowGameOver(const ScreenContext& context, GameState* next)
{
    ShowImageState* image = context.flow.Get<ShowImageState>();
    // Both paths are copied with snprintf, so they are cut to fit the fixed arrays of
    // ShowImageState.
    std::snprintf(image->imagePath, sizeof image->imagePath, "%s", gameOverPath);
    std::snprintf(image->soundPath, sizeof image->soundPath, "%s", tapsPath);
    image->nextState = next;
    context.application.SetState(image);
}

void BeginPendingEvent(const ScreenContext& context)
{
    try {
        context.campaign.Get().BeginPendingEvent();
    } catch (const q3DError& error) {
        context.application.ShowMessageText(10000, error.GetText());
    }
}

std::string CampaignMenuPath(const ScreenContext& context, const char* screen, const char* file)
{
    // For example, campaign "Alpha", screen "Briefing" and file "bg.tga" give
    // "Maps/Alpha/Menus/Briefing/bg.tga". A null file leaves the path ending in a slash.
    return std::string("Maps/") + CurrentCampaign(context).GetPlan().GetCampaignName() + "/Menus/" + screen + "/" +
           (file ? file : "");
}

bool WriteQuitSave(const ScreenContext& context)
{
    CampaignModel& campaign = CurrentCampaign(context);
    // A campaign that is not running gets no quit save and no message.
    if (!campaign.IsActive())
        return false;
    const std::string path = std::string("Saves/") + campaign.GetPlan().GetCampaignName() + "-Quit.sav";
    try {
        // A false return falls through to the "Can't save" notice. An exception shows its own text
        // instead.
        if (context.mission.saves.Save(path.c_str()))
            return true;
    } catch (const q3DError& error) {
        context.application.ShowMessageText(8000, error.GetText());
        return false;
    }
    context.application.ShowMessage(8000, "Can't save %s", path.c_str());
    return false;
}

void PlaceSoldier(const ScreenContext& context, const SoldierRecord& soldier)
{
    // Passes -1 as the second argument on every call from here.
    context.campaign.Get().PlaceSoldier(soldier, -1);
}

void OpenCampaignScreen(const ScreenContext& context, int kind)
{
    const CampaignModel& campaign = CurrentCampaign(context);
    // A campaign that is not running, or whose plan is not loaded, goes to the main menu whatever
    // the kind. Any kind other than Application::CampaignKind opens the planning screen.
    if (!campaign.IsActive() || !campaign.GetPlan().IsLoaded())
        context.flow.GoTo(ScreenId::MainMenu);
    else if (kind == Application::CampaignKind)
        context.flow.GoTo(ScreenId::CampaignScreen);
    else
        context.flow.GoTo(ScreenId::PlanningScreen);
}

float LoadoutWeight(const ItemRegistry& items, const SoldierRecord& soldier)
{
    // Starts at 0.5 and skips slot 0. Names the registry cannot find add nothing. For example,
    // items of 3.0 and 1.5 give 5.0.
    float pounds = 0.5f;
    for (int slot = 1; slot < SoldierRecord::SlotCount; ++slot)
        if (const ItemDefinition* item = items.Find(soldier.itemNames[slot]))
            pounds += item->totalWeight;
    return pounds;
}
