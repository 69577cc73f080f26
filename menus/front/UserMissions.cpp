/*
 * Lists single missions from the folders and ".qa" packs under "Maps/". Campaigns beyond the
 * stored progress are left out, and each campaign folder contributes its own mission, a campaign
 * entry and its objective missions. Clicks on the time and weather labels cycle their settings.
 * StartSelected starts a campaign entry through the campaign loader and any other entry as a plain
 * mission.
 */
#include "menus/front/UserMissions.h"

#include "app/framework/Application.h"
#include "app/framework/ImageButton.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "campaign/files/CampaignFile.h"
#include "campaign/files/ConfigText.h"
#include "campaign/route/CampaignPlan.h"
#include "engine/core/q3DError.h"
#include "engine/filesystem/PackFile.h"
#include "menus/campaign/CampaignAccess.h"
#include "menus/flow/Briefing.h"
#include "mission/loading/LevelSetup.h"
#include "platform/os/Directory.h"
#include "platform/os/File.h"
#include "renderer/Device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* folder = "GameData/Menus/UserMissions/";
constexpr float LabelScale = 14.0f / 17.0f;

} // namespace

UserMissions::UserMissions(const ScreenContext& context) : MissionListScreen(context, VisibleRows) {}

std::vector<std::string> UserMissions::MapFolders()
{
    std::vector<std::string> names;
    for (const platform::os::DirectoryEntry& entry : platform::os::ListDirectory("Maps/*.*")) {
        std::string name = entry.name;
        if (entry.isDirectory) {
            // Three shared folders are not missions and are skipped.
            if (name == "tWorld" || name == "SharedObj" || name == "SharedTex")
                continue;
        } else if (name.find(".qa") != std::string::npos && name.size() > 3) {
            // The last three characters are cut, so "Desert.qa" becomes "Desert".
            name.resize(name.size() - 3);
        } else {
            continue;
        }
        names.push_back(name);
    }
    return names;
}

void UserMissions::BuildList(bool includeCampaigns, bool unlockAll)
{
    ClearList();
    // With 255 every campaign number passes; otherwise a folder whose campaign number exceeds the
    // stored progress is skipped.
    const int progress = unlockAll ? 255 : CampaignPlan::ReadProgress();
    for (const std::string& name : MapFolders()) {
        // The cap is checked once per folder, before that folder adds its entries.
        if (entries.size() >= std::size_t(MaxEntries))
            break;
        if (CampaignPlan::CampaignNumber(name.c_str()) > progress)
            continue;
        // Every listed folder offers its "mission.mis", whether or not it is a campaign.
        AddMission("Maps/" + name + "/mission.mis");
        const std::string campaignFile = "Maps/" + name + "/campaign.txt";
        if (!PackFileCanOpen(campaignFile.c_str()))
            continue;
        // The entry's path is the folder name, which StartSelected hands to ChooseCampaign; the
        // third field marks it as a campaign.
        if (includeCampaigns && entries.size() < std::size_t(MaxEntries))
            entries.push_back({name, name, true});
        AddCampaignMissions(campaignFile);
    }
    SortEntries();
}

// A campaign's objective missions, each one a single mission of its own. The file is only read:
// the campaign being played keeps its plan.
void UserMissions::AddCampaignMissions(const std::string& campaignFile)
{
    Device* device = context.application.GetDevice();
    std::string text;
    CampaignFile file;
    try {
        if (!ConfigText::Load(campaignFile.c_str(), text))
            return;
        // Warnings from the parser are discarded; only a thrown error stops the file.
        file = ParseCampaignFile(text, [](const char*) {});
    } catch (const q3DError& error) {
        // A damaged campaign file keeps its missions out of the list, with its reason in the log.
        if (device)
            device->Log("%s: %s", campaignFile.c_str(), error.GetText());
        return;
    }
    for (const MapPoint& event : file.events) {
        // Events other than objectives are skipped, and once the list is full the loop runs on but
        // adds nothing.
        if (event.type != MapPoint::Objective || entries.size() >= std::size_t(MaxEntries))
            continue;
        const std::string path = event.mission;
        // Only missions inside the game's folders are offered.
        if (path.empty() || path.find("..") != std::string::npos || path[0] == '/' || path[0] == '\\' ||
            path.find(':') != std::string::npos) {
            if (device)
                device->Log("%s: objective mission %s refused", campaignFile.c_str(), path.c_str());
            continue;
        }
        AddMission(path);
    }
}

// With no plain flag, rain at night gives 4 and rain otherwise 3; dry weather gives 0 by day, 2 at
// dusk and 1 at night. Plain gives 0 with no rain.
void UserMissions::MissionWeather(int time, int weather, bool plain, int* timeOfDay, bool* raining)
{
    *raining = !plain && weather == Raining;
    if (plain)
        *timeOfDay = 0;
    else if (weather == Raining)
        *timeOfDay = time == Night ? 4 : 3;
    else
        *timeOfDay = time == Dusk ? 2 : time == Night ? 1 : 0;
}

int UserMissions::Enter()
{
    Application* application = &context.application;
    Device* device = application->GetDevice();
    LoadBackdrop("GameData/Menus/UserMissions/backdrop.tga");
    const int ox = X0(), oy = Y0();
    // The scroll bar exists before the list is built and gets its count once the list is known.
    scrollBar = AddWidget(std::make_unique<ScrollBar>(ox + 585, oy + 105, device, 325, 0, false, "GameData/Menus/UserMissions"));
    BuildList(true, false);
    scrollBar->SetCount(int(entries.size()));
    SetBackButton(AddButton(folder, "Cancel", ox + 210, oy + 561));
    SetAcceptButton(AddButton(folder, "Load", ox + 512, oy + 561));
    auto label = [&](int y, const char* text) {
        auto made = std::make_unique<TextLabel>(ox + 315, oy + y, application->GetFont(Application::CourierMedium), text);
        made->SetScale(LabelScale);
        made->normalColour = 0xFF000000;
        made->hoverColour = 0xFFCC2121;
        return AddWidget(std::move(made));
    };
    timeLabel = label(473, "SET TIME: ");
    weatherLabel = label(498, "SET WEATHER: ");
    // Each visit starts from Day and Clear.
    time = Day;
    weather = Clear;
    Update();
    return 0;
}

int UserMissions::Leave()
{
    ReleaseAll();
    // Nulled after ReleaseAll so ScreenUpdate and MouseUp never reach freed widgets.
    scrollBar = nullptr;
    timeLabel = weatherLabel = nullptr;
    return 0;
}

void UserMissions::ScreenUpdate()
{
    if (scrollBar)
        firstVisible = scrollBar->GetPosition();
    static const char* const times[] = {"SET TIME: DUSK", "SET TIME: DAY", "SET TIME: NIGHT"};
    static const char* const weathers[] = {"SET WEATHER: RAINING", "SET WEATHER: CLEAR"};
    // The text arrays are indexed by the stored value; anything outside 0..2 (time) or 0..1
    // (weather) shows UNKNOWN.
    if (timeLabel)
        timeLabel->SetText(time >= 0 && time <= 2 ? times[time] : "SET TIME: UNKNOWN");
    if (weatherLabel)
        weatherLabel->SetText(weather >= 0 && weather <= 1 ? weathers[weather] : "SET WEATHER: UNKNOWN");
}

void UserMissions::MouseUp(int button, int x, int y, float secondsSincePress)
{
    Widget* widget = context.application.FindWidgetAt(x, y, 0);
    if (widget && widget == timeLabel) {
        // Time cycles through 0, 1, 2 and back to 0; weather toggles between 0 and 1.
        time = (time + 1) % 3;
        Update();
    } else if (widget && widget == weatherLabel) {
        weather = (weather + 1) % 2;
        Update();
    } else {
        MissionListScreen::MouseUp(button, x, y, secondsSincePress);
    }
}

void UserMissions::StartSelected()
{
    // selectedIndex is used without a bounds check here.
    const Entry& entry = entries[selectedIndex];
    if (entry.campaign) {
        Application* application = &context.application;
        context.mission.setup.ResetForNewGame();
        try {
            ChooseCampaign(context, entry.path.c_str());
            ReloadRoster(context);
        } catch (const q3DError& error) {
            application->ShowMessageText(8000, error.GetText());
            return;
        }
        // Chosen from this list, the campaign ends on the main menu instead of going on.
        CurrentCampaign(context).continueFlag = true;
        context.flow.GoTo(ScreenId::Briefing);
        return;
    }
    // An entry that is not a campaign runs as a single mission.
    StartMissionEntry(entry);
}
