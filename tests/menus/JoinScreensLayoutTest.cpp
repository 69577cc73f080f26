// The join screens' windows as a player sees them on the demo data, at the menus' size and in a
// larger window: the server-info window, its text and scroll bar where the join screen lays them
// out, the address field taking clicks on its edges, and the waiting screen's rules window over
// the left of the server's row, its whole lines shown from the scroll position on.
#include "app/framework/ImageButton.h"
#include "app/framework/ScrollBar.h"
#include "app/framework/TextLabel.h"
#include "app/program/ScreenTable.h"
#include "engine/font/BitmapFont.h"
#include "menus/common/ScreenBox.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "menus/multiplayer/ServerList.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/MissionState.h"
#include "tests/menus/FrontEndFixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// The demo windows' frame colour, as the back buffer holds it.
bool IsGold(std::uint32_t pixel)
{
    auto near = [](std::uint32_t value, int wanted) { return std::abs(int(value & 0xFF) - wanted) <= 8; };
    return near(pixel >> 16, 0xC8) && near(pixel >> 8, 0xB4) && near(pixel, 0x5A);
}

std::string Lines(int from, int to)
{
    std::string text;
    for (int line = from; line <= to; ++line)
        text += "line " + std::to_string(line) + (line < to ? "\n" : "");
    return text;
}

} // namespace

TEST_F(FrontEndTest, TheServerInfoWindowStandsWhereTheJoinScreenLaysItOut)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        ServerList* list = Screens().Get<ServerList>();
        application->SetState(list);
        application->Draw();

        const ScreenBox window = list->InfoWindowBox();
        EXPECT_EQ(window.x, placement.x0 + 277);
        EXPECT_EQ(window.y, placement.y0 + 72);
        EXPECT_EQ(list->GetInfoText()->x, placement.x0 + 280);
        EXPECT_EQ(list->GetInfoText()->y, placement.y0 + 90);
        EXPECT_EQ(list->GetInfoScrollBar()->x, placement.x0 + 567);
        EXPECT_EQ(list->GetInfoScrollBar()->y, placement.y0 + 89);
        // The demo window holds its text and its bar.
        EXPECT_TRUE(window.Contains(list->InfoTextBox()));
        EXPECT_TRUE(window.Contains(
            {list->GetInfoScrollBar()->x, list->GetInfoScrollBar()->y, list->GetInfoScrollBar()->width, 385}));
        TearDown();
    }
}

// The address field takes a click from x 283 to 452 and from y 62 to 78 (from the menus'
// corner), edges included; each click there starts or ends typing.
TEST_F(FrontEndTest, TheAddressFieldTakesClicksOnItsEdges)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        ServerList* list = Screens().Get<ServerList>();
        application->SetState(list);
        Turn();
        const struct {
            int x, y;
            bool inside;
        } clicks[] = {{283, 62, true},  {452, 78, true},  {283, 78, true},   {452, 62, true}, {282, 70, false},
                      {453, 70, false}, {368, 61, false}, {368, 79, false}, {368, 70, true}};
        for (const auto& click : clicks) {
            SCOPED_TRACE(std::to_string(click.x) + ", " + std::to_string(click.y));
            const bool before = list->IsEditingAddress();
            PushClickAt(placement.x0 + click.x, placement.y0 + click.y);
            EXPECT_EQ(list->IsEditingAddress(), click.inside ? !before : before);
        }
        TearDown();
    }
}

// The windows show whole lines: a text of 45 lines shows lines 1 to 30 from position 0 and 11 to
// 40 from position 10, each as long as it is, up to the line feed that closes the last.
TEST(ServerInfoWindowTextTest, AWindowShowsWholeLinesFromItsPosition)
{
    const std::string wide(300, 'W');
    const std::string text = Lines(1, 45) + "\n";
    const std::string withWide = "first\n" + wide + "\nthird\n";
    const struct {
        const std::string* text;
        int first, lines;
        std::string shown;
    } cases[] = {{&text, 0, 30, Lines(1, 30)},       {&text, 10, 30, Lines(11, 40)},
                 {&text, 40, 30, Lines(41, 45) + "\n"}, {&text, 45, 30, ""},
                 {&text, 60, 30, ""},                   {&withWide, 1, 20, wide + "\nthird\n"},
                 {&withWide, 0, 2, "first\n" + wide}};
    for (const auto& c : cases)
        EXPECT_EQ(ServerInfoDisplay::WindowText(*c.text, c.first, c.lines), c.shown) << c.first << ", " << c.lines;
}

TEST_F(FrontEndTest, TheWaitingScreensRulesWindowCoversTheLeftOfTheServersRow)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        WaitingForHost* screen = Screens().Get<WaitingForHost>();
        application->SetState(screen);
        application->Draw();

        const ScreenBox window = screen->RulesWindowBox();
        EXPECT_EQ(window.x, placement.x0 + 140);
        EXPECT_EQ(window.y, placement.y0 + 50);
        EXPECT_EQ(screen->GetRulesScrollBar()->x, placement.x0 + 524);
        EXPECT_EQ(screen->GetRulesScrollBar()->y, placement.y0 + 50);
        EXPECT_EQ(screen->RulesTextBox().x, placement.x0 + 140);
        EXPECT_EQ(screen->RulesTextBox().y, placement.y0 + 50);
        // The window's frame on the screen: its left edge at x 140, its foot at y 50 + its height.
        const int foot = window.y + window.height - 1;
        EXPECT_TRUE(IsGold(BackBufferPixel(window.x, foot))) << std::hex << BackBufferPixel(window.x, foot);
        EXPECT_FALSE(IsGold(BackBufferPixel(window.x - 1, foot)));
        EXPECT_FALSE(IsGold(BackBufferPixel(window.x, foot + 1)));

        // The window covers the name and map of the row (a host's, put in the row here); the rest of
        // the row stands beside it. A click closes the window and the whole row shows; another
        // opens it again. (Frames without updates: unconnected, the screen would leave.)
        ServerInfoDisplay* display = screen->GetDisplay();
        ASSERT_NE(display, nullptr);
        display->SetServer("A host with a long name", 0, 0, 0, "arena", 0, false, "", false);
        PushClickAt(placement.x0 + 5, placement.y0 + 300, 1, false);
        application->Draw();
        EXPECT_FALSE(screen->IsRulesWindowShown());
        EXPECT_FALSE(IsGold(BackBufferPixel(window.x, foot)));
        for (TextLabel* label : {&display->NameLabel(), &display->MapLabel(), &display->GameTypeLabel()})
            EXPECT_TRUE(label->visible) << label->GetText();
        PushClickAt(placement.x0 + 5, placement.y0 + 300, 1, false);
        EXPECT_TRUE(screen->IsRulesWindowShown());
        EXPECT_FALSE(display->NameLabel().visible);
        EXPECT_FALSE(display->MapLabel().visible);
        EXPECT_TRUE(display->GameTypeLabel().visible);
        EXPECT_TRUE(display->PingLabel().visible);
        // Whole lines from the first, at most 20.
        const std::string shown = screen->GetRulesLabelText();
        EXPECT_EQ(shown, ServerInfoDisplay::WindowText(screen->GetRulesText(), 0, WaitingForHost::RulesLines));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), WaitingForHost::RulesLines - 1) << shown;

        TearDown();
    }
}

// Each column of the list stands under its own head: a row's text begins under the head of its
// column and under no other, and a short text ends before the next column's head.
TEST_F(FrontEndTest, EachColumnOfTheServerListStandsUnderItsHead)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        ServerList* list = Screens().Get<ServerList>();
        application->SetState(list);
        ServerInfoDisplay* row = list->GetRow(0);
        ASSERT_NE(row, nullptr);
        row->SetServer("Host", 45, 2, 8, "arena", 0, true, "127.0.0.1", false);
        row->ApplyHighlight();
        application->Draw();

        const ServerList::Button heads[] = {ServerList::NameHead, ServerList::MapHead, ServerList::TypeHead,
                                            ServerList::PlayersHead, ServerList::PingHead};
        TextLabel* labels[] = {&row->NameLabel(), &row->MapLabel(), &row->GameTypeLabel(), &row->PlayersLabel(),
                               &row->PingLabel()};
        BitmapFont* font = application->GetFont(Application::ArialSmall);
        ASSERT_NE(font, nullptr);
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(labels[column]->GetText());
            const int start = labels[column]->x;
            const int end = start + int(float(font->GetTextWidth(labels[column]->GetText())) * labels[column]->GetScale());
            for (int other = 0; other < 5; ++other) {
                const ImageButton& head = *list->GetButton(heads[other]);
                const bool under = start >= head.x && start < head.x + head.width;
                EXPECT_EQ(under, other == column) << "column " << column << " at " << start << ", head " << other
                                                  << " from " << head.x << " to " << head.x + head.width;
                if (other == column + 1) {
                    EXPECT_LT(end, head.x) << "column " << column << " runs under the next head";
                }
            }
        }
        TearDown();
    }
}
