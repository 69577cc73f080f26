// Between two maps of a network game the ready list stands at the top of the screen; the
// scoreboard, when the player asks for it, takes the list's place instead of lying over it, and
// only the list's hint stays.
#include "tests/mission/HudFixture.h"

#include "app/framework/Application.h"
#include "mission/MissionState.h"
#include "mission/drawing/IntermissionList.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class IntermissionScoreboardTest : public HudFixture, public testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override { SetUpAt(GetParam().first, GetParam().second); }
};

} // namespace

TEST_P(IntermissionScoreboardTest, TheScoreboardTakesTheReadyListsPlace)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    mission->session.SetRole(NetworkRole::Host);
    mission->match.SetMapChangeTime(1);
    // The list's column rule before "Status" runs down from its heading.
    const int ruleX = frameWidth / 2 - IntermissionList::Width / 2 + IntermissionList::StatusColumn - 6;
    auto ruleDrawn = [&](const std::vector<std::uint32_t>& frame) {
        int lit = 0;
        for (int y = 62; y < 72; ++y)
            lit += Near(At(frame, ruleX, y), 0xC0C0C0u, 24);
        return lit >= 8;
    };
    const std::vector<std::uint32_t> list = DrawFlat([&] { mission->DrawHUD(); });
    mission->controls.scoreboardShown = true;
    const std::vector<std::uint32_t> board = DrawFlat([&] { mission->DrawHUD(); });
    mission->controls.scoreboardShown = false;
    mission->match.SetMapChangeTime(0);
    mission->session.SetRole(NetworkRole::SinglePlayer);
    EXPECT_TRUE(ruleDrawn(list));
    EXPECT_FALSE(ruleDrawn(board));
}

INSTANTIATE_TEST_SUITE_P(Modes, IntermissionScoreboardTest, testing::Values(std::pair{800, 600}, std::pair{1024, 768}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
