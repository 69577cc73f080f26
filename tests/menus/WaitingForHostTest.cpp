// The client's waiting screen as a joining player sees it at 1024 x 768 on the demo data: the
// server's row on the backdrop's bar, the whole centred message on its plate, and the rules of a
// host that has not said which maps it plays.
#include "app/framework/TextLabel.h"
#include "app/program/ScreenTable.h"
#include "engine/font/BitmapFont.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "mission/MissionState.h"
#include "tests/menus/FrontEndFixture.h"

TEST_F(FrontEndTest, TheWaitingScreenPlacesItsRowAndMessageAndSaysTheMapsAreUnknown)
{
    Start(1024, 768);
    WaitingForHost* screen = Screens().Get<WaitingForHost>();
    // A join reaches this screen with its host's settings; these are the defaults.
    MissionState::Instance()->session.settingsReceived = true;
    application->SetState(screen);
    application->Draw();
    const int x0 = (1024 - 800) / 2, y0 = (768 - 600) / 2;

    // The row's five labels stand at their x positions of the 800 x 600 layout, like the rest of
    // the screen.
    ServerInfoDisplay* display = screen->GetDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->NameLabel().x, x0 + 138);
    EXPECT_EQ(display->MapLabel().x, x0 + 400);
    EXPECT_EQ(display->GameTypeLabel().x, x0 + 582);
    EXPECT_EQ(display->PlayersLabel().x, x0 + 656);
    EXPECT_EQ(display->PingLabel().x, x0 + 728);
    EXPECT_EQ(display->NameLabel().y, y0 + 95);
    // The default settings' game type, 2, reads as the table names it.
    EXPECT_STREQ(display->GameTypeLabel().GetText(), "Undefined");

    // The message "\n<name>\n<message>" has three lines; its plate lies under all of them, not
    // as an empty box over the first.
    BitmapFont* font = application->GetFont(Application::Arial);
    ASSERT_NE(font, nullptr);
    const int lineHeight = font->GetLineHeight();
    const int top = (768 - lineHeight) / 2;
    // Left of the text, on the plate's margin, where no letter lies.
    const int left = (1024 - font->GetTextWidth(application->GetCenterMessage())) / 2 - 4;
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(BackBufferPixel(left, top + line * lineHeight + lineHeight / 2), 0x202020u) << line;

    // A host without a published playlist has not said which maps it plays.
    EXPECT_NE(screen->GetRulesText().find("\nUnknown Map List\n"), std::string::npos) << screen->GetRulesText();
    EXPECT_EQ(screen->GetRulesText().find("Current map list"), std::string::npos);
}

// The host's settings name the server and its message only once they have come, and a server
// without a name or a message is shown as the host's own screen shows it.
TEST_F(FrontEndTest, TheWaitingScreenGreetsWithTheHostsSettingsOnceTheyHaveCome)
{
    Start(800, 600);
    WaitingForHost* screen = Screens().Get<WaitingForHost>();
    MissionState* mission = MissionState::Instance();
    ASSERT_FALSE(mission->session.settingsReceived);
    application->SetState(screen);
    EXPECT_STREQ(application->GetCenterMessage(), "") << "nothing named before the settings come";

    mission->session.settingsReceived = true;
    application->SetState(Screens().Get<MainMenu>());
    application->SetState(screen);
    EXPECT_STREQ(application->GetCenterMessage(), "\nUnnamed Server\nNo message of the day");
    ASSERT_NE(screen->GetDisplay(), nullptr);
    EXPECT_STREQ(screen->GetDisplay()->NameLabel().GetText(), "Unnamed Server");
}
