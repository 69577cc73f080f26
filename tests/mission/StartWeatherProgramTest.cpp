// The weather of a mission started from the command line: the demo map has a weather file beside
// it, but nothing asked for rain, so the level stays dry and the AI sees no rain on it.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/level/RunningLevel.h"
#include "characters/ai/AILevelView.h"
#include "world/environment/Weather.h"

#include <filesystem>

namespace {

class StartWeatherProgramTest : public DemoProgramFixture {};

} // namespace

TEST_F(StartWeatherProgramTest, ACommandLineStartOnAMapWithAWeatherFileIsDry)
{
    ASSERT_TRUE(std::filesystem::exists("Maps/Demo/area.wfx")) << "the map's weather file";
    MissionState* mission = play.mission;
    ASSERT_TRUE(mission->IsLevelLoaded());
    EXPECT_EQ(mission->level.weather, nullptr);
    play.Turn(30);
    EXPECT_EQ(mission->level.weather, nullptr);
    EXPECT_EQ(RunningLevel::AI().PrecipitationKind(), int(Weather::None));
}
