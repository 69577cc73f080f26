// The cheat words on the running demo mission: each switch typed on and off again, and what it
// does to the level seen where the level shows it (the soldier's health under a hit, the rifle's
// magazine, the soldier's height in the air, what a comrade's senses take of him, the AI's
// messages and debug drawing, the display switches, the world's light, where the camera hangs).
#include "tests/mission/WeaponPlayFixture.h"

#include "characters/ai/AI.h"
#include "characters/ai/AILevelView.h"
#include "characters/level/RunningLevel.h"
#include "items/WeaponItem.h"
#include "mission/MissionState.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CheatSwitchesPlayTest : public WeaponPlayFixture {
protected:
    void SetUp() override
    {
        WeaponPlayFixture::SetUp();
        ASSERT_NE(leader, nullptr);
        comrade = dynamic_cast<AI*>(mission->roster.localSquad->GetMember(1));
        ASSERT_NE(comrade, nullptr);
    }

    void TearDown() override
    {
        mission->commands.cheats = {};
        mission->session.cheats = false;
        WeaponPlayFixture::TearDown();
    }

public:
    bool Type(const char* line) { return mission->ExecuteCommand(line); }

    std::string LastNotice() const
    {
        const auto& notices = Application::Instance()->GetNotices();
        return notices.empty() ? "" : notices.back().text;
    }

    // --- what each switch does, true while it acts ---

    // A 30-point hit leaves the soldier whole.
    bool HitLeavesHimWhole()
    {
        leader->health = 100;
        leader->TakeDamage(30, leader->position, Vector3(0.0f, 0.0f, 1.0f), nullptr, -1, -1, false);
        const bool whole = leader->health == 100;
        leader->health = 100;
        return whole;
    }

    // A second of the trigger held leaves the magazine full.
    bool FiringKeepsTheMagazineFull()
    {
        auto* rifle = dynamic_cast<WeaponItem*>(leader->GetHeldItem());
        if (!rifle) {
            TapAction(SelectPrimary);
            FramesUntil(120, [this] { return dynamic_cast<WeaponItem*>(leader->GetHeldItem()) != nullptr; });
            rifle = dynamic_cast<WeaponItem*>(leader->GetHeldItem());
        }
        EXPECT_NE(rifle, nullptr);
        if (!rifle)
            return false;
        FramesUntil(300, [rifle] { return !rifle->IsInUse() && !rifle->IsReloading(); });
        rifle->SetCartridges(rifle->GetMagazineCapacity());
        const int full = rifle->GetCartridges();
        PressAction(PrimaryAction);
        Frames(30);
        ReleaseAction(PrimaryAction);
        Frames(1);
        const bool kept = rifle->GetCartridges() == full;
        FramesUntil(300, [rifle] { return !rifle->IsInUse() && !rifle->IsReloading(); });
        return kept;
    }

    // Lifted 20 units over the ground, he stays up for a second.
    bool HeStaysInTheAir()
    {
        const Vector3 start = leader->position;
        leader->SetPosition(start.x, start.y + 20.0f, start.z);
        Frames(30);
        const bool up = leader->position.y > start.y + 19.0f;
        leader->SetPosition(start.x, start.y, start.z);
        Frames(2);
        return up;
    }

    // A comrade ten units ahead, facing him, neither sees nor hears him.
    bool HisComradeTakesNothingOfHim()
    {
        Vector3 ahead(leader->rotation.m[6], 0.0f, leader->rotation.m[8]);
        ahead.Normalize();
        const Vector3 at = leader->position + ahead * 10.0f;
        comrade->SetPosition(at.x, at.y, at.z);
        comrade->SetYaw(leader->GetYaw() + 3.14159265f);
        Frames(2);
        StimulusSource record;
        record.position = leader->eyePosition;
        record.visibility = leader->visibility;
        record.noise = std::max(leader->noise, 1.0f);
        record.size = leader->size;
        SenseResult result;
        comrade->Sense(leader, record, (leader->position - comrade->position).LengthSquared(), 0.0f, result);
        return result.sight == 0.0f && result.sound == 0.0f && result.third == 0.0f;
    }

    bool EveryAIReports()
    {
        bool all = true, any = false;
        for (Character* character : mission->level.characters)
            if (auto* ai = dynamic_cast<AI*>(character)) {
                all = all && ai->debugOutput;
                any = true;
            }
        return any && all;
    }

    // The comrade six units ahead, in the crosshair's line, his body posed there at once.
    void PutComradeOnCrosshair()
    {
        Vector3 ahead(leader->rotation.m[6], 0.0f, leader->rotation.m[8]);
        ahead.Normalize();
        const Vector3 at = leader->position + ahead * 6.0f;
        comrade->SetPosition(at.x, at.y, at.z);
        comrade->Update(0.0f);
    }

    // The AI's formation markers and the developer's camera keys.
    bool TheAIDrawsItsDebugMarks() { return RunningLevel::AI().IsDebugDraw(); }

    // The switches the in-game drawing reads (the drawing test looks at what they draw).
    bool SpawnPointsDrawn() { return mission->commands.cheats.spawnPoints; }
    bool WaypointLinksDrawn() { return mission->commands.cheats.waypointConnections; }
    bool CoverPointsDrawn() { return mission->commands.cheats.coverNodes; }
    bool WaypointsDrawn() { return mission->hud.pathGraphShown; }

    AI* comrade = nullptr;
};

TEST_F(CheatSwitchesPlayTest, EachSwitchActsOnTheLevelWhileOnAndStopsWhenOff)
{
    const struct Case {
        const char* word;
        const char* onNotice; // "" where the notice is not this case's point, null for none
        std::function<bool(CheatSwitchesPlayTest&)> acts;
    } cases[] = {
        {"bristle", "God mode enabled", &CheatSwitchesPlayTest::HitLeavesHimWhole},
        {"flib", "Unlimited ammo on", &CheatSwitchesPlayTest::FiringKeepsTheMagazineFull},
        {"zop", "Fly mode on", &CheatSwitchesPlayTest::HeStaysInTheAir},
        {"mezzo", "Invisible Mode On", &CheatSwitchesPlayTest::HisComradeTakesNothingOfHim},
        {"fennelcask", "showAIMessages enabled for all characters", &CheatSwitchesPlayTest::EveryAIReports},
        {"ulmar", nullptr, &CheatSwitchesPlayTest::HisComradeTakesNothingOfHim},
        {"crumpletoe", "Developer mode on", &CheatSwitchesPlayTest::TheAIDrawsItsDebugMarks},
        {"gatepost", "Showing spawn points", &CheatSwitchesPlayTest::SpawnPointsDrawn},
        {"gantry", "Rendering waypoints", &CheatSwitchesPlayTest::WaypointsDrawn},
        {"treblejig", "Rendering waypoint connections", &CheatSwitchesPlayTest::WaypointLinksDrawn},
        {"mungle", "Rendering cover nodes", &CheatSwitchesPlayTest::CoverPointsDrawn},
    };
    // Before the first word every switch is only a word.
    for (const Case& c : cases) {
        EXPECT_FALSE(Type(c.word)) << c.word;
        EXPECT_FALSE(c.acts(*this)) << c.word << " acts with cheats off";
    }
    ASSERT_TRUE(Type("plumbquart"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_FALSE(c.acts(*this)) << "acts before it is typed";
        const std::size_t notices = Application::Instance()->GetNotices().size();
        const std::string last = LastNotice();
        ASSERT_TRUE(Type(c.word));
        if (c.onNotice)
            EXPECT_EQ(LastNotice(), c.onNotice);
        else
            EXPECT_TRUE(LastNotice() == last && Application::Instance()->GetNotices().size() == notices)
                << "a silent switch told";
        EXPECT_TRUE(c.acts(*this)) << "does not act once typed";
        ASSERT_TRUE(Type(c.word));
        EXPECT_FALSE(c.acts(*this)) << "still acts once typed again";
    }
    // The three together, and each off again with its own word.
    ASSERT_TRUE(Type("qj"));
    EXPECT_TRUE(HitLeavesHimWhole());
    EXPECT_TRUE(FiringKeepsTheMagazineFull());
    EXPECT_TRUE(HeStaysInTheAir());
    for (const char* word : {"bristle", "flib", "zop"})
        ASSERT_TRUE(Type(word));
    EXPECT_FALSE(HitLeavesHimWhole());
    EXPECT_FALSE(HeStaysInTheAir());
}

TEST_F(CheatSwitchesPlayTest, TheCrosshairsCharacterTimeOfDayAndTheCameraFollowTheirWords)
{
    ASSERT_TRUE(Type("plumbquart"));

    // The messages of the character under the crosshair: on, off, and nobody there.
    ASSERT_FALSE(comrade->debugOutput);
    PutComradeOnCrosshair();
    ASSERT_TRUE(Type("gobbets"));
    EXPECT_EQ(LastNotice(), "showAIMessages enabled for that dude");
    EXPECT_TRUE(comrade->debugOutput);
    EXPECT_FALSE(leader->debugOutput);
    PutComradeOnCrosshair();
    ASSERT_TRUE(Type("gobbets"));
    EXPECT_EQ(LastNotice(), "Disabling showAIMessages for that dude");
    EXPECT_FALSE(comrade->debugOutput);
    leader->SetPitch(1.4f); // at the sky
    Frames(1);
    ASSERT_TRUE(Type("gobbets"));
    EXPECT_EQ(LastNotice(), "No characters under cursor");
    leader->SetPitch(0.0f);

    // The world's light set each of the five ways, and refused past them.
    World* world = mission->level.world;
    ASSERT_NE(world, nullptr);
    const struct {
        const char* line;
        int set;
    } times[] = {{"vix 1", 1}, {"vix 3", 3}, {"vix 9", 3}, {"vix 4", 4}, {"vix 0", 0}};
    for (const auto& t : times) {
        ASSERT_TRUE(Type(t.line));
        EXPECT_EQ(world->timeOfDay, t.set) << t.line;
        EXPECT_EQ(mission->commands.cheats.timeOfDay, t.set) << t.line;
    }

    // The camera goes along the character list and comes back round to the soldier.
    const auto holder = [this]() -> Character* {
        for (Character* character : mission->level.characters)
            if (mission->level.camera->GetParent() == &character->GetAttachNode())
                return character;
        return nullptr;
    };
    ASSERT_EQ(holder(), leader);
    const auto& list = mission->level.characters;
    const std::size_t start = std::size_t(std::find(list.begin(), list.end(), leader) - list.begin());
    for (std::size_t step = 1; step <= list.size(); ++step) {
        ASSERT_TRUE(Type("wq"));
        EXPECT_EQ(holder(), list[(start + step) % list.size()]) << "step " << step;
    }
    EXPECT_EQ(holder(), leader);
}

} // namespace
