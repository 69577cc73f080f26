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

    // A press on open ground carried away before its release is a pan, at the first zoom too: it
    // places nothing; carried 2 pixels it is still a click.
    ASSERT_EQ(view.GetZoom(), 1.0f);
    program.Drag(cx, cy, cx + 20, cy + 10);
    EXPECT_EQ(plan.GetRoute().size(), 2u);
    program.Drag(cx, cy, cx + 2, cy);
    EXPECT_EQ(plan.GetRoute().size(), 3u);
}

// A click takes the waypoint within 15 pixels of the screen, whatever the zoom: 14 pixels beside
// it a right-click deletes it, 17 pixels beside it leaves it.
TEST_F(PlanningClicksPlayTest, AClickTakesTheWaypointWithinFifteenScreenPixelsAtEitherZoom)
{
    ASSERT_TRUE(program.BeginCampaign());
    PlanningScreen* screen = program.Screens().Get<PlanningScreen>();
    const PlanningMapView& view = screen->GetView();
    CampaignPlan& plan = program.Campaign().GetModel().GetPlan();
    const struct {
        bool zoomed;
        int offset;
        bool deleted;
    } cases[] = {{false, 14, true}, {false, 17, false}, {true, 14, true}, {true, 17, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.zoomed ? "zoomed, " : "whole map, ") << c.offset << " pixels");
        if ((view.GetZoom() > 1.0f) != c.zoomed)
            ASSERT_TRUE(program.ClickWidget(screen->GetMagnifyButton()));
        ASSERT_EQ(view.GetZoom() > 1.0f, c.zoomed);
        plan.ClearRoute();
        const CampaignTravel& travel = program.Campaign().GetModel().Travel();
        const MapPoint2 squad = view.MapToScreen(travel.GetSquadX(), travel.GetSquadY());
        int x = int(squad.x) + 60, y = int(squad.y) + 40;
        if (!view.Contains(x + 20, y))
            x = int(squad.x) - 80;
        program.Click(x, y);
        ASSERT_EQ(plan.GetRoute().size(), 1u);
        const MapPoint2 at = view.MapToScreen(float(plan.GetRoute()[0].x), float(plan.GetRoute()[0].y));
        program.Click(int(at.x + 0.5f) + c.offset, int(at.y + 0.5f), SDL_BUTTON_RIGHT);
        EXPECT_EQ(plan.GetRoute().empty(), c.deleted);
    }
}

} // namespace
