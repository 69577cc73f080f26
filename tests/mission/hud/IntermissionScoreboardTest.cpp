// Between two maps of a network game the ready list stands at the top of the screen; the
// scoreboard, when the player asks for it, stands below the list instead of lying over it.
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

TEST_P(IntermissionScoreboardTest, TheScoreboardStandsBelowTheReadyList)
{
    MissionState* mission = RunDemoMission();
    ASSERT_NE(mission->roster.controlledCharacter, nullptr) << Log();
    mission->session.SetRole(NetworkRole::Host);
    mission->match.SetMapChangeTime(1);
    // The list's column rule before "Status" runs down from its heading to the list's end.
    const int ruleX = frameWidth / 2 - IntermissionList::Width / 2 + IntermissionList::StatusColumn - 6;
    auto ruleEnd = [&](const std::vector<std::uint32_t>& frame) {
        int y = 62;
        while (y < frameHeight && Near(At(frame, ruleX, y), 0xC0C0C0u, 24))
            ++y;
        return y;
    };
    const std::vector<std::uint32_t> list = DrawFlat([&] { mission->DrawHUD(); });
    mission->controls.scoreboardShown = true;
    const std::vector<std::uint32_t> board = DrawFlat([&] { mission->DrawHUD(); });
    mission->controls.scoreboardShown = false;
    mission->match.SetMapChangeTime(0);
    mission->session.SetRole(NetworkRole::SinglePlayer);
    const int listEnd = ruleEnd(list);
    ASSERT_GT(listEnd, 70) << "the list is drawn";
    EXPECT_EQ(ruleEnd(board), listEnd) << "and stays with the scoreboard up";
    // The scoreboard changes the picture only below the list.
    int firstChanged = frameHeight;
    for (int y = 0; y < frameHeight && firstChanged == frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            if (At(list, x, y) != At(board, x, y)) {
                firstChanged = y;
                break;
            }
    EXPECT_LT(firstChanged, frameHeight) << "the scoreboard is drawn";
    EXPECT_GT(firstChanged, listEnd);
}

INSTANTIATE_TEST_SUITE_P(Modes, IntermissionScoreboardTest, testing::Values(std::pair{800, 600}, std::pair{1024, 768}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
