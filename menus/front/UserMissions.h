#pragma once

#include "menus/common/MissionListScreen.h"
#include "menus/common/ScreenFlow.h"

#include <string>
#include <vector>

class ScrollBar;
class TextLabel;

// The single missions and campaigns found under "Maps/", with a time of day and weather to play
// them in; the chosen one goes to the briefing. Numbered campaigns the player has not reached yet
// ("Saves/Progress.dat") are left out.
class UserMissions : public MissionListScreen {
public:
    static constexpr int VisibleRows = 21;
    enum TimeOfDay { Dusk, Day, Night };
    enum Weather { Raining, Clear };

    static constexpr ScreenId Id = ScreenId::UserMissions;
    explicit UserMissions(const ScreenContext& context);

    int Enter() override;
    int Leave() override;
    void MouseUp(int button, int x, int y, float secondsSincePress) override;

    // Fills the list from "Maps/": mission folders, packed maps and, with includeCampaigns, the
    // campaigns and their missions.
    void BuildList(bool includeCampaigns, bool unlockAll);
    // The map folders and packed maps (".qa" cut off) of "Maps/", without the shared folders.
    static std::vector<std::string> MapFolders();

    // The mission start's time of day (0 day, 1 night, 2 dawn or dusk, 3 rain by day, 4 rain by
    // night) and raining flag for a screen time and weather.
    static void MissionWeather(int time, int weather, bool plain, int* timeOfDay, bool* raining);

    int GetTime() const { return time; }
    int GetWeather() const { return weather; }
    TextLabel* GetTimeLabel() const { return timeLabel; }
    TextLabel* GetWeatherLabel() const { return weatherLabel; }

protected:
    void ScreenUpdate() override;

private:

    void StartSelected() override;
    // The objective missions of the campaign file that load, as single missions.
    void AddCampaignMissions(const std::string& campaignFile);

    int time = Day;
    int weather = Clear;
    ScrollBar* scrollBar = nullptr;
    TextLabel* timeLabel = nullptr;
    TextLabel* weatherLabel = nullptr;
};
