// The server settings text: the rule lines for the values a server gives (9999: it did not say)
// and the rules text built from them.
#include "menus/multiplayer/ServerInfoDisplay.h"

#include "app/framework/Application.h"
#include "app/framework/Singletons.h"
#include "app/framework/TextLabel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RuleCase {
    int ServerInfoDisplay::Rules::*field;
    int value;
    int line;
    const char* text;
};

class ServerInfoDisplayTest : public ::testing::Test {
protected:
    void TearDown() override { DestroySingletons(); }
};

} // namespace

TEST_F(ServerInfoDisplayTest, EveryRuleLineReadsItsValue)
{
    using R = ServerInfoDisplay::Rules;
    const RuleCase cases[] = {
        {&R::timeLimit, 9999, 0, "Unknown game time"},
        {&R::timeLimit, 0, 0, "Unlimited game time"},
        {&R::timeLimit, 20, 0, "Time limit (minutes): 20"},
        {&R::scoreLimit, 0, 1, "No kill limit"},
        {&R::teamplay, 1, 2, "Teamplay: true"},
        {&R::respawnDelay, 4000, 3, "Respawn delay (seconds): 4"},
        {&R::itemDeletionDelay, 0, 4, "Loose items never deleted"},
        {&R::indiscriminateMines, 0, 5, "Mines only kill hostiles"},
        {&R::difficulty, 1, 6, "Medium difficulty settings"},
        {&R::difficulty, 2, 6, "Hard difficulty settings"},
        {&R::damageRealism, 1, 7, "Realistic mode"},
        {&R::noThirdPerson, 1, 8, "Restricted to first person view"},
        {&R::playerLives, 255, 9, "Unlimited lives per game"},
        {&R::playerLives, 0, 9, "Lives per game: 0"},
        {&R::playerLives, 3, 9, "Lives per game: 3"},
        {&R::enemyLives, 255, 10, "Unlimited enemy lives per game"},
        {&R::friendlyFire, 1, 11, "Guns can harm teammates"},
        {&R::friendlyFireAreaDamage, 0, 12, "Explosives cannot harm teammates"},
        {&R::maxAI, 0, 13, "Maximum AI squadmembers: 0"},
        {&R::intermission, 5, 14, "Pregame planning delay (seconds): 5"},
        {&R::gamesPerMap, 0, 15, "Unlimited games per map"},
        {&R::teams, 0, 16, "Free for all"},
        {&R::teams, 1, 16, "Cooperative"},
        {&R::teams, 4, 16, "Number of teams: 4"},
        {&R::teamBalancing, 1, 17, "Automatic team balancing"},
        {&R::noEnemies, 1, 18, "No enemy AI presence"},
        {&R::noEnemies, 2, 18, "Enemy AI presence allowed"},
        {&R::showNames, 0, 19, "Showing names over heads disallowed"},
        {&R::enemyArrows, 9999, 20, "Unknown arrows to enemies"},
    };
    ServerInfoDisplay display(*Application::Instance());
    for (const RuleCase& c : cases) {
        R rules;
        rules.*c.field = c.value;
        display.SetRules(rules);
        EXPECT_EQ(display.GetRuleLine(c.line), c.text) << c.value;
    }
    // Every value unknown gives the first text of every line.
    display.SetRules(R{});
    EXPECT_EQ(display.GetRuleLine(6), "Unknown difficulty");
    EXPECT_EQ(display.GetRuleLine(13), "Unknown Maximum AI squadmembers");
}

TEST_F(ServerInfoDisplayTest, TheRulesTextNamesTheServerItsMapListItsTypeAndTheLines)
{
    ServerInfoDisplay display(*Application::Instance());
    display.SetServer("Desert", 40, 3, 8, "Maps/Demo/Demo.mis", 1, false, "10.0.0.5", true);
    EXPECT_STREQ(display.NameLabel().GetText(), "(PW) Desert");
    EXPECT_STREQ(display.PlayersLabel().GetText(), "3/8");
    EXPECT_STREQ(display.PingLabel().GetText(), "40");
    EXPECT_STREQ(display.GameTypeLabel().GetText(), "Cooperative");
    display.SetServer("Desert", 40, 3, 8, "", 7, true, "10.0.0.5", false);
    EXPECT_STREQ(display.GameTypeLabel().GetText(), "??");

    ServerInfoDisplay::Rules rules;
    rules.mapList = "Demo\nHills";
    display.SetRules(rules);
    const std::string text = display.GetRulesText();
    EXPECT_EQ(text.rfind("Desert\n10.0.0.5\n\nCurrent map list:\n---------------------------------\nDemo\nHills\n", 0), 0u)
        << text;
    EXPECT_NE(text.find("\n---------------------------------\n\n\n??\nUnknown game time\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Unknown arrows to enemies\n"), std::string::npos);

    rules.mapList = "\nUnknown Map List";
    display.SetRules(rules);
    EXPECT_EQ(display.GetRulesText().find("Current map list"), std::string::npos);
    EXPECT_NE(display.GetRulesText().find("\nUnknown Map List\n"), std::string::npos);
}
