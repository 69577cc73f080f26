// The client's waiting screen as a joining player sees it at 1024 x 768 on the demo data: the
// server's row at its places, the server's name and message centred as the host set them, and the
// rules of a host whose map list is empty under their heading.
#include "app/framework/TextLabel.h"
#include "app/program/ScreenTable.h"
#include "menus/multiplayer/ServerInfoDisplay.h"
#include "menus/multiplayer/WaitingForHost.h"
#include "multiplayer/ServerSettings.h"
#include "tests/menus/FrontEndFixture.h"

#include <string>

TEST_F(FrontEndTest, TheWaitingScreenPlacesItsRowGreetsAndListsAnEmptyMapList)
{
    Start(1024, 768);
    WaitingForHost* screen = Screens().Get<WaitingForHost>();
    ServerSettings settings;
    WaitingForHost::ReadSettings(Screens().Context().network, settings);
    // These are the defaults: no name, no message, no maps.
    ASSERT_EQ(settings.serverName[0], '\0');
    ASSERT_EQ(settings.mapPlaylist[0], '\0');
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
    // The default settings' game type, 2, reads as the table names it; the name as it is.
    EXPECT_STREQ(display->GameTypeLabel().GetText(), "Undefined");
    EXPECT_STREQ(display->NameLabel().GetText(), "");

    // The name and message as the settings hold them, nothing put in their place.
    EXPECT_STREQ(application->GetCenterMessage(), "\n\n");

    // An empty map list is listed under its heading, as empty.
    const std::string& rules = screen->GetRulesText();
    const std::string rule(33, '-');
    EXPECT_EQ(rules.rfind("\nCurrent map list:\n" + rule + "\n\n\n" + rule + "\n", 0), 0u) << rules;
    EXPECT_EQ(rules.find("Unknown Map List"), std::string::npos);
}
