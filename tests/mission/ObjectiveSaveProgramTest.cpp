// The objectives' automatic saves in the real program: the demo played to its third objective
// with the lamp's trigger already fired, the game saved as the fuel tank went up (the secondary
// objective then current) is loaded back with the quick-load key. The level loads anew (the tank
// lies destroyed), the done objectives stay done, the lamp completes at once and the compass
// points to the exit.
#include "tests/mission/DemoProgramFixture.h"

#include "mission/drawing/OverheadMap.h"
#include "mission/props/TriggerProps.h"
#include "mission/props/destruction/DestroyableProp.h"
#include "world/map/MapObject.h"

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

class ObjectiveSaveProgramTest : public DemoProgramFixture {
protected:
    bool RunUntil(const std::function<bool()>& condition, int frames)
    {
        for (int i = 0; i < frames && !condition(); ++i)
            play.Turn();
        return condition();
    }

    static bool Done(int objective)
    {
        return MissionState::Instance()->level.definition.objectives[std::size_t(objective)].completed != 0;
    }
};

TEST_F(ObjectiveSaveProgramTest, TheSaveMadeAsTheThirdObjectiveIsDoneLoadsWithTheSecondaryOneToComplete)
{
    MissionState* mission = play.mission;
    ASSERT_EQ(mission->level.definition.objectives.size(), 4u);
    play.Turn(10);
    // The house, the intelligence, and the lamp before the fuel tank.
    for (std::int32_t id : {1, 3, 2}) {
        TriggerProp* trigger = FindTrigger(id);
        ASSERT_NE(trigger, nullptr) << id;
        trigger->SetTriggered(true, false);
    }
    ASSERT_TRUE(RunUntil([] { return Done(0) && Done(1); }, 60));
    EXPECT_EQ(mission->GetCurrentObjective(), 2);
    TriggerProp* tank = FindTrigger(4);
    ASSERT_NE(tank, nullptr);
    auto* destroyable = static_cast<DestroyableProp*>(tank->object->FindProp(&DestroyablePropFactory));
    ASSERT_NE(destroyable, nullptr);
    destroyable->TakeDamage(1000, -1, false);
    ASSERT_TRUE(RunUntil([] { return fs::exists("Saves/DemoObj3-Auto.sav"); }, 60));
    ASSERT_TRUE(fs::exists("Saves/DemoObj2-Auto.sav"));
    EXPECT_EQ(mission->GetCurrentObjective(), INT_MAX);

    // Loaded as the player loads it: the quick-load key on the file in the quick save's place.
    fs::remove("Saves/DemoObj3-Auto.sav");
    fs::copy_file("Saves/DemoObj2-Auto.sav", "Saves/QuickSave.sav", fs::copy_options::overwrite_existing);
    play.Tap(SDL_SCANCODE_F9);
    const std::string log = programrun::ReadFile("q3D.log");
    ASSERT_EQ(log.find("Error Loading"), std::string::npos) << log;
    EXPECT_TRUE(Done(0) && Done(1) && Done(2));
    // The secondary objective, its trigger fired, completes at once and is saved again.
    ASSERT_TRUE(RunUntil([] { return MissionState::Instance()->GetCurrentObjective() == INT_MAX; }, 30))
        << "the current objective stays " << mission->GetCurrentObjective();
    EXPECT_TRUE(Done(3));
    EXPECT_TRUE(fs::exists("Saves/DemoObj3-Auto.sav"));
    Vector3 target;
    EXPECT_TRUE(mission->GetCompassTarget(mission->GetCurrentObjective(), target)) << "the compass points to the exit";
    EXPECT_EQ(mission->GetMissionResult(), MissionResult::Running);
}

} // namespace
