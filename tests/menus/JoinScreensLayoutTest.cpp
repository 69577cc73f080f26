// The join screens' windows as a player sees them on the demo data, at the menus' size and in a
// larger window: the server-info window stands clear of the address line and of everything that
// stays up with it, the waiting screen's rules window clear of the server's row, and each
// window's text lies inside it, its long lines cut at the window's edge.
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

#include <sstream>
#include <string>

namespace {

ScreenBox BoxOf(const Widget& widget)
{
    return {widget.x, widget.y, widget.width, widget.height};
}

std::string Describe(const ScreenBox& box)
{
    std::ostringstream text;
    text << "(" << box.x << ", " << box.y << ") " << box.width << " x " << box.height;
    return text.str();
}

} // namespace

TEST_F(FrontEndTest, TheServerInfoWindowStandsClearOfTheAddressAndHoldsItsText)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        ServerList* list = Screens().Get<ServerList>();
        application->SetState(list);
        application->Draw();

        const ScreenBox window = list->InfoWindowBox();
        const ScreenBox address = list->AddressBox();
        const ScreenBox text = list->InfoTextBox();
        ASSERT_GT(window.height, 0);
        ASSERT_GT(address.height, 0);
        EXPECT_FALSE(window.Overlaps(address)) << "window " << Describe(window) << ", address " << Describe(address);
        EXPECT_TRUE(window.Contains(text)) << "window " << Describe(window) << ", text " << Describe(text);
        EXPECT_TRUE(window.Contains(BoxOf(*list->GetInfoScrollBar())))
            << "window " << Describe(window) << ", scroll bar " << Describe(BoxOf(*list->GetInfoScrollBar()));
        EXPECT_FALSE(text.Overlaps(BoxOf(*list->GetInfoScrollBar())));
        EXPECT_EQ(list->GetInfoText()->x, text.x);
        EXPECT_EQ(list->GetInfoText()->y, text.y);
        // What stays up with the window: the buttons it leaves, the filters and the list's bar.
        for (ServerList::Button button : {ServerList::Cancel, ServerList::Continue, ServerList::NewList,
                                          ServerList::Refresh, ServerList::ServerInfo})
            EXPECT_FALSE(window.Overlaps(BoxOf(*list->GetButton(button)))) << "button " << button;
        for (TextLabel* filter : {list->GetGameTypeLabel(), list->GetShowFullLabel(), list->GetShowEmptyLabel()})
            EXPECT_FALSE(window.Overlaps(BoxOf(*filter))) << filter->GetText();
        EXPECT_FALSE(window.Overlaps(BoxOf(*list->GetListScrollBar())));
        // The whole window on the menus' page.
        EXPECT_TRUE((ScreenBox{placement.x0, placement.y0, 800, 600}.Contains(window)));
        TearDown();
    }
}

TEST_F(FrontEndTest, TheWaitingScreensRulesWindowStandsClearOfTheServersRow)
{
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.width);
        Start(placement.width, placement.height);
        MissionState::Instance()->session.settingsReceived = true;
        WaitingForHost* screen = Screens().Get<WaitingForHost>();
        application->SetState(screen);
        application->Draw();

        const ScreenBox window = screen->RulesWindowBox();
        const ScreenBox row = screen->RowBox();
        const ScreenBox text = screen->RulesTextBox();
        const ScreenBox bar = BoxOf(*screen->GetRulesScrollBar());
        ASSERT_GT(window.height, 0);
        ASSERT_GT(row.width, 0);
        EXPECT_FALSE(window.Overlaps(row)) << "window " << Describe(window) << ", row " << Describe(row);
        EXPECT_FALSE(bar.Overlaps(row)) << "scroll bar " << Describe(bar) << ", row " << Describe(row);
        EXPECT_FALSE(bar.Overlaps(window));
        EXPECT_TRUE(window.Contains(text)) << "window " << Describe(window) << ", text " << Describe(text);
        EXPECT_TRUE((ScreenBox{placement.x0, placement.y0, 800, 600}.Contains(window)));
        EXPECT_TRUE((ScreenBox{placement.x0, placement.y0, 800, 600}.Contains(bar)));
        // The rules shown stay within the text's room.
        BitmapFont* font = application->GetFont(Application::ArialSmall);
        std::istringstream lines(screen->GetRulesLabelText());
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_LE(font->GetTextWidth(line.c_str()), text.width) << line;
        }
        EXPECT_EQ(count, WaitingForHost::RulesLines);
        TearDown();
    }
}

// A line wider than the window is cut with ".." to fit; the window's lines start at the scroll
// position and stop after the count.
TEST_F(FrontEndTest, ARulesWindowCutsItsLinesAtItsEdge)
{
    Start(800, 600);
    BitmapFont* font = application->GetFont(Application::ArialSmall);
    ASSERT_NE(font, nullptr);
    const std::string wide(120, 'W');
    const std::string text = "first\n" + wide + "\nthird\nfourth\n";
    const struct {
        int first, lines, width;
        const char* expectedStart;
        int expectedLines;
    } cases[] = {{0, 30, 200, "first\n", 4}, {1, 2, 200, "WW", 2}, {2, 30, 200, "third\nfourth", 2}, {9, 30, 200, "", 0}};
    for (const auto& c : cases) {
        const std::string shown = ServerInfoDisplay::WindowText(text, c.first, c.lines, font, c.width);
        EXPECT_EQ(shown.rfind(c.expectedStart, 0), 0u) << shown;
        std::istringstream lines(shown);
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            ++count;
            EXPECT_LT(font->GetTextWidth(line.c_str()), c.width) << line;
            if (line.size() > 10) {
                EXPECT_EQ(line.substr(line.size() - 2), "..") << line;
            }
        }
        EXPECT_EQ(count, c.expectedLines) << shown;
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
            const int end = start + int(float(font->GetTextWidth(labels[column]->GetText())) * labels[column]->scale);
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
