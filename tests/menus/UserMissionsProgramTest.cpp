// A user mission started through the real program's menus: the time and weather set on the
// User Missions screen are the light and weather the mission starts in, and those it starts in
// again after TRY AGAIN.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "app/framework/ImageButton.h"
#include "app/framework/TextLabel.h"
#include "menus/flow/Briefing.h"
#include "menus/flow/EscMenu.h"
#include "menus/front/MainMenu.h"
#include "menus/front/UserMissions.h"
#include "mission/MissionState.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// From the main menu through User Missions, the time and weather labels clicked from day and
// clear, the demo mission chosen and its briefing continued, until its level runs.
void StartDemoMission(CampaignProgram& program, int timeClicks, int weatherClicks, const char* timeText,
                      const char* weatherText)
{
    ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound -nodinput")) << programrun::ReadFile("q3D.log");
    ASSERT_TRUE(program.ReachMainMenu());
    MainMenu* menu = program.Screens().Get<MainMenu>();
    ASSERT_TRUE(program.ClickWidget(menu->GetButton(MainMenu::SingleMissionButton)));
    UserMissions* missions = program.Screens().Get<UserMissions>();
    ASSERT_EQ(program.State(), missions);
    for (int i = 0; i < timeClicks; ++i)
        ASSERT_TRUE(program.ClickWidget(missions->GetTimeLabel()));
    for (int i = 0; i < weatherClicks; ++i)
        ASSERT_TRUE(program.ClickWidget(missions->GetWeatherLabel()));
    EXPECT_STREQ(missions->GetTimeLabel()->GetText(), timeText);
    EXPECT_STREQ(missions->GetWeatherLabel()->GetText(), weatherText);
    const auto& entries = missions->GetEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == "Maps/Demo/mission.mis")
            missions->Select(int(i));
    ASSERT_GE(missions->GetSelectedIndex(), 0);
    program.Key(SDL_SCANCODE_RETURN);
    Briefing* briefing = program.Screens().Get<Briefing>();
    ASSERT_TRUE(program.RunUntil([&] { return program.State() == briefing; }, 300));
    ASSERT_TRUE(program.ClickWidget(briefing->GetContinueButton()));
    MissionState* mission = MissionState::Instance();
    ASSERT_TRUE(program.RunUntil([&] { return program.State() == mission && mission->IsLevelLoaded(); }, 300))
        << programrun::ReadFile("q3D.log");
    ASSERT_NE(mission->level.world, nullptr);
}

// The mission starts in the screen's time and weather, and TRY AGAIN from the escape menu
// restarts it from its start save in them again, not in the map's first light.
TEST(UserMissionsProgramTest, TheMissionStartsAndTriesAgainWithTheScreensTimeAndWeather)
{
    struct Case {
        int timeClicks, weatherClicks; // from day and clear
        const char* timeText;
        const char* weatherText;
        int timeOfDay;
        bool raining;
    };
    const Case cases[] = {
        {1, 0, "SET TIME: NIGHT", "SET WEATHER: CLEAR", 1, false},
        {1, 1, "SET TIME: NIGHT", "SET WEATHER: RAINING", 4, true},
        {2, 0, "SET TIME: DUSK", "SET WEATHER: CLEAR", 2, false},
        {0, 1, "SET TIME: DAY", "SET WEATHER: RAINING", 3, true},
        {0, 0, "SET TIME: DAY", "SET WEATHER: CLEAR", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timeText) + ", " + c.weatherText);
        CampaignProgram program;
        StartDemoMission(program, c.timeClicks, c.weatherClicks, c.timeText, c.weatherText);
        if (HasFatalFailure())
            return;
        MissionState* mission = MissionState::Instance();
        EXPECT_EQ(mission->level.world->timeOfDay, c.timeOfDay);
        EXPECT_EQ(mission->level.weather != nullptr, c.raining);
        program.Turn(10);
        EXPECT_EQ(mission->level.world->timeOfDay, c.timeOfDay);

        program.Key(SDL_SCANCODE_ESCAPE);
        EscMenu* menu = program.Screens().Get<EscMenu>();
        ASSERT_EQ(program.State(), menu);
        ASSERT_TRUE(program.ClickWidget(menu->GetButton(EscMenu::TryAgain)));
        ASSERT_TRUE(program.RunUntil([&] { return program.State() == mission && mission->IsLevelLoaded(); }, 300))
            << programrun::ReadFile("q3D.log");
        EXPECT_EQ(programrun::ReadFile("q3D.log").find("Error Loading"), std::string::npos)
            << programrun::ReadFile("q3D.log");
        ASSERT_NE(mission->level.world, nullptr);
        EXPECT_EQ(mission->level.world->timeOfDay, c.timeOfDay) << "after TRY AGAIN";
        EXPECT_EQ(mission->level.weather != nullptr, c.raining) << "after TRY AGAIN";
        program.Turn(10);
        EXPECT_EQ(mission->level.world->timeOfDay, c.timeOfDay) << "after TRY AGAIN";
        EXPECT_EQ(program.ShutDown(), 0);
    }
}

} // namespace
