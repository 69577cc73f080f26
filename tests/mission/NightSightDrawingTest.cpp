// Seeing in the dark as the enemy sees: on the campaign's night battle map a rifleman stands at a
// distance at which the AI statistics let him make out the player's squad by night, and the
// picture the player gets shows him against the ground and sky behind him. The level is the real
// one, drawn headless through the in-game drawing and read back; the rifleman's own pixels are
// those that change when he is taken out of the picture.
#include "tests/mission/DemoLevelFixture.h"
#include "tests/mission/InjectedFrameClock.h"
#include "tests/support/FramePixels.h"

#include "characters/player/Player.h"
#include "mission/rules/Squad.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class NightSightDrawingTest : public DemoLevelTest {
protected:
    std::vector<std::uint32_t> Picture(MissionState* mission)
    {
        std::vector<std::uint32_t> frame;
        Application* application = Application::Instance();
        for (int i = 0; i < 3; ++i) {
            mission->hud.screenFade = 0.0f;
            application->Update();
            application->Draw();
            frame = ReadFrame(device);
        }
        return frame;
    }

    // How far apart two colours lie: the sum of the differences of their channels.
    static int Difference(std::uint32_t a, std::uint32_t b)
    {
        int sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return sum;
    }
};

struct SightCase {
    const char* name;
    int timeOfDay;   // 0 day, 1 night
    float distance;  // within which the rifleman makes the squad out (the night fight's case)
};

constexpr SightCase kSightCases[] = {
    {"night", 1, 45.0f},
    {"day", 0, 45.0f},
};

} // namespace

TEST_F(NightSightDrawingTest, TheRiflemanWhoCanSeeTheSquadStandsOutInThePlayersPicture)
{
    for (const SightCase& c : kSightCases) {
        SCOPED_TRACE(c.name);
        seedMT(7);
        MissionState* mission = StartMission("Maps/Campaign1/Objective.mis");
        ASSERT_TRUE(mission->HasLoadedLevel()) << Log();
        mission->hud.hudShown = false;
        mission->level.world->SetTimeOfDay(c.timeOfDay);
        Squad* squad = mission->roster.localSquad;
        ASSERT_NE(squad, nullptr);

        // The rifleman by the farmhouse alone; the squad's leader faces him at the distance, the
        // others behind the leader, all holding fire.
        Enemy* rifleman = LoneEnemy(mission, 165.0f, 222.0f);
        ASSERT_NE(rifleman, nullptr);
        Vector3 ahead(rifleman->rotation.m[6], 0.0f, rifleman->rotation.m[8]);
        ahead.Normalize();
        // A step to the side, so that the leader the camera follows does not hide him.
        const Vector3 across(ahead.z, 0.0f, -ahead.x);
        for (int i = 0; i < squad->GetMemberCount(); ++i)
            PlaceHoldingFire(mission, squad->GetMember(i),
                             rifleman->position + across * 8.0f +
                                 ahead * (c.distance + (i == 0 ? 0.0f : 15.0f + 4.0f * float(i))),
                             rifleman->GetYaw() + 3.1415927f);

        // Time stands still while the pictures are taken, so that only he changes between them.
        injectedclock::Inject(mission, [] { return 0.0f; });
        const std::vector<std::uint32_t> with = Picture(mission);
        rifleman->roles |= Character::Inactive;
        const std::vector<std::uint32_t> without = Picture(mission);
        rifleman->roles &= ~Character::Inactive;
        injectedclock::Release(mission);
        ASSERT_EQ(with.size(), without.size());
        ASSERT_FALSE(with.empty());

        // His figure: the pixels he changes. At least a small figure's worth of them must differ
        // from what lies behind him by a step of colour the eye makes out in the dark.
        int figure = 0, distinct = 0;
        for (std::size_t i = 0; i < with.size(); ++i) {
            if (with[i] == without[i])
                continue;
            ++figure;
            distinct += Difference(with[i], without[i]) >= 30 ? 1 : 0;
        }
        EXPECT_GT(figure, 40) << "the rifleman is not in the picture";
        EXPECT_GT(distinct, figure / 3) << distinct << " of " << figure << " pixels of him stand out";
        mission->UnloadLevel();
    }
}
