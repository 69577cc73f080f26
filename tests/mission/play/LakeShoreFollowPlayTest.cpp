// The squad mate told to follow while her leader walks the lake's shore to the exit zone in the
// west, played through the real program on the demo mission. The shore lies down in the lake's
// bowl, well below the ground round it: she finds her way there as anywhere else, keeps up with
// him, and is not left holding on the shore.
#include "tests/mission/DemoProgramFixture.h"

#include "characters/player/Player.h"
#include "mission/rules/Squad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The farthest the mate may fall behind her walking leader, and how near she stands once he has
// stopped.
constexpr float kWalkingLag = 45.0f;
constexpr float kShoreStandingLag = 30.0f;

class LakeShoreFollowPlayTest : public DemoProgramFixture {
protected:
    void SetUp() override
    {
        DemoProgramFixture::SetUp();
        if (HasFatalFailure())
            return;
        play.Turn(45);
        Squad* squad = play.mission->roster.localSquad;
        ASSERT_EQ(squad->GetMemberCount(), 2);
        mate = squad->GetMember(1);
        play.Tap(SDL_SCANCODE_F);
        ASSERT_EQ(mate->order, OrderFollow);
        // She holds her fire: a mate free to fire stops to fight what she sees on the way, and
        // this walk is about her keeping up.
        play.Tap(SDL_SCANCODE_J);
        ASSERT_EQ(mate->fireMode, HoldFire);
    }

    float Apart() const
    {
        const Vector3 a = play.Leader()->position, b = mate->position;
        return std::hypot(a.x - b.x, a.z - b.z);
    }

    std::string Where() const
    {
        const Vector3 a = play.Leader()->position, b = mate->position;
        char text[200];
        std::snprintf(text, sizeof text, "leader at (%.1f, %.1f, %.1f), mate at (%.1f, %.1f, %.1f), state %d, order %d",
                      double(a.x), double(a.y), double(a.z), double(b.x), double(b.y), double(b.z), mate->state,
                      mate->order);
        return text;
    }

    // The soldier put down on the ground at the point.
    void Put(Character* soldier, float x, float z)
    {
        const float y = play.mission->GetGroundHeight(Vector3(x, 200.0f, z)) + 4.0f;
        soldier->SetPosition(x, y, z);
        soldier->PlaceAt(x, y, z);
    }

    Player* mate = nullptr;
};

// From the start along the north shore, round the west end of the lake and into the exit zone.
TEST_F(LakeShoreFollowPlayTest, TheMateKeepsUpWithHerLeaderAlongTheShoreToTheExitZone)
{
    const float course[][2] = {{-40.0f, -8.0f}, {-130.0f, -8.0f}, {-175.0f, -40.0f}, {-200.0f, -80.0f}};
    float worst = 0.0f;
    std::string worstAt;
    for (const auto& corner : course) {
        play.PushKey(SDL_SCANCODE_W, true);
        for (int i = 0; i < 900; ++i) {
            play.FrameTowards(Vector3(corner[0], 0.0f, corner[1]), false);
            // The first second and a half of each leg she is still getting going.
            if (i > 45 && Apart() > worst) {
                worst = Apart();
                worstAt = Where();
            }
            const Vector3 at = play.Leader()->position;
            if (std::hypot(at.x - corner[0], at.z - corner[1]) < 5.0f)
                break;
        }
        play.PushKey(SDL_SCANCODE_W, false);
        play.Turn(90);
        EXPECT_LT(Apart(), kShoreStandingLag) << "the leader stopped at (" << corner[0] << ", " << corner[1] << "): "
                                         << Where();
    }
    EXPECT_LT(worst, kWalkingLag) << worstAt;
    EXPECT_EQ(mate->order, OrderFollow) << "the mate gave up following";
}

// Left 80 units behind where she was held up on the north shore, with her leader waiting farther
// along it by the water, she comes to him within half a minute.
TEST_F(LakeShoreFollowPlayTest, AMateLeftBehindOnTheShoreComesToHerLeaderWaitingFartherAlongIt)
{
    Put(play.Leader(), -120.0f, -12.0f);
    Put(mate, -39.0f, -13.5f);
    play.Turn();
    ASSERT_GT(Apart(), 75.0f);
    int frames = 0;
    while (frames < 30 * 30 && Apart() >= kShoreStandingLag) {
        play.Turn();
        ++frames;
    }
    EXPECT_LT(Apart(), kShoreStandingLag) << Where();
    EXPECT_EQ(mate->order, OrderFollow) << "the mate gave up following";
}

} // namespace
