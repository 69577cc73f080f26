// Right and left clicks on the campaign's planning map in the real program.
#include "app/program/ScreenTable.h"
#include "tests/menus/CampaignProgram.h"

#include "menus/campaign/CampaignAccess.h"
#include "menus/campaign/PlanningScreen.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class PlanningClicksPlayTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.Start("-win -w 800 -h 600 -nosound")) << programrun::ReadFile("q3D.log"); }
    void TearDown() override { EXPECT_EQ(program.ShutDown(), 0); }

    CampaignProgram program;
};

// On the planning map a right-click deletes the waypoint under it and nothing more: the next left
// click places its waypoint, even when the right button's release never came (let go outside the
// window), and a left click made while the right button is still down counts too.
TEST_F(PlanningClicksPlayTest, ARightClickDeletionLeavesTheNextLeftClickItsWaypoint)
{
    ASSERT_TRUE(program.BeginCampaign());
    const PlanningMapView& view = program.Screens().Get<PlanningScreen>()->GetView();
    const CampaignPlan& plan = program.Campaign().GetModel().GetPlan();
    SDL_Window* window = program.window->GetSdlWindow();
    // Open ground of the demo map, clear of its landing zones and objective.
    const int ax = 120, ay = 200, bx = 150, by = 380, cx = 300, cy = 400, dx = 80, dy = 120;
    auto lastIsAt = [&](int x, int y) {
        if (plan.GetRoute().empty())
            return false;
        const MapPoint2 at = view.ScreenToMap(x, y);
        const ::MapPoint& last = plan.GetRoute().back();
        return std::abs(last.x - int(at.x)) <= 1 && std::abs(last.y - int(at.y)) <= 1;
    };
    program.Click(ax, ay);
    program.Click(bx, by);
    ASSERT_EQ(plan.GetRoute().size(), 2u);
    ASSERT_TRUE(lastIsAt(bx, by));

    program.Click(bx, by, SDL_BUTTON_RIGHT);
    ASSERT_EQ(plan.GetRoute().size(), 1u);
    program.Click(cx, cy);
    ASSERT_EQ(plan.GetRoute().size(), 2u);
    EXPECT_TRUE(lastIsAt(cx, cy));

    // Deleted, its release lost.
    program.MoveTo(cx, cy);
    scriptedinput::PushButton(window, SDL_BUTTON_RIGHT, true, cx, cy);
    program.Turn();
    ASSERT_EQ(plan.GetRoute().size(), 1u);
    program.Click(dx, dy);
    ASSERT_EQ(plan.GetRoute().size(), 2u);
    EXPECT_TRUE(lastIsAt(dx, dy));

    // Deleted, the right button still down while the left one clicks.
    program.MoveTo(dx, dy);
    scriptedinput::PushButton(window, SDL_BUTTON_RIGHT, true, dx, dy);
    program.Turn();
    ASSERT_EQ(plan.GetRoute().size(), 1u);
    program.MoveTo(bx, by);
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, true, bx, by);
    program.Turn();
    scriptedinput::PushButton(window, SDL_BUTTON_RIGHT, false, bx, by);
    program.Turn();
    scriptedinput::PushButton(window, SDL_BUTTON_LEFT, false, bx, by);
    program.Turn();
    ASSERT_EQ(plan.GetRoute().size(), 2u);
    EXPECT_TRUE(lastIsAt(bx, by));
    EXPECT_EQ(program.State(), program.Screens().Get<PlanningScreen>());
}

} // namespace
