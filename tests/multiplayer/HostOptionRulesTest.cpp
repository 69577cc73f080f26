// The host's own choices that every client takes over (difficulty, damage realism, names over
// heads, enemy direction arrows) go into the settings record it publishes, and come out of a
// client's copy of that record as the rules the client plays by; the no-enemies rule comes out
// of it too.
#include "tests/multiplayer/RecordingTransport.h"

#include "app/framework/Options.h"
#include "app/framework/Singletons.h"
#include "mission/MissionState.h"
#include "multiplayer/ServerGameRules.h"
#include "multiplayer/ServerSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kChoices[4] = {Options::Difficulty, Options::DamageRealism, Options::ShowNamesOverHeads,
                             Options::ShowFiringEnemyDirection};

class HostOptionRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        mission = MissionState::Instance();
        for (int i = 0; i < 4; ++i)
            kept[i] = Options::Instance()->GetOption(kChoices[i]);
    }
    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            Options::Instance()->SetOption(kChoices[i], kept[i]);
        mission->match.SetGameRules(nullptr);
        DestroySingletons();
    }

    MissionState* mission = nullptr;
    int kept[4] = {};
};

TEST_F(HostOptionRulesTest, TheHostsChoicesReachTheRecordAndAClientsRules)
{
    struct Case {
        const char* what;
        int options[4];       // difficulty, realism, names, arrows as the host's options hold them
        int record[4];        // the record's difficulty, realism and two flags
    };
    const Case cases[] = {
        {"hard, arcade, no names, arrows", {2, 0, 0, 1}, {2, 0, 0, 1}},
        {"easy, realistic, names, no arrows", {0, 1, 1, 0}, {0, 1, 1, 0}},
        {"medium, realistic, both shown", {1, 1, 1, 1}, {1, 1, 1, 1}},
        // A value the options never hold still makes a record every client accepts.
        {"out of range", {7, 5, 3, -1}, {2, 1, 1, 1}},
        {"below range", {-4, 0, 0, 0}, {0, 0, 0, 0}},
    };
    RecordingTransport hostTransport;
    ServerGameRules hostRules(hostTransport);
    mission->match.SetGameRules(&hostRules);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 4; ++i)
            Options::Instance()->SetOption(kChoices[i], c.options[i]);
        ServerSettings published;
        published.noEnemies = 1;
        mission->joining.FillServerSettingsFromOptions(&published);
        EXPECT_EQ(published.difficulty, c.record[0]);
        EXPECT_EQ(published.damageRealism, c.record[1]);
        EXPECT_EQ(published.permissions[0], c.record[2]);
        EXPECT_EQ(published.permissions[1], c.record[3]);

        // The client reads the published bytes and plays by them.
        const std::vector<std::uint8_t> bytes = published.WriteRecord();
        RecordingTransport clientTransport;
        std::string error;
        ASSERT_TRUE(clientTransport.settings.ReadRecord(bytes.data(), bytes.size(), error)) << error;
        ServerGameRules clientRules(clientTransport);
        const GameRules rules = clientRules.Rules();
        EXPECT_EQ(rules.difficulty, c.record[0]);
        EXPECT_EQ(rules.damageRealism, c.record[1]);
        EXPECT_EQ(rules.namesOverHeads, c.record[2] == 1);
        EXPECT_EQ(rules.enemyDirectionArrows, c.record[3] == 1);
        EXPECT_TRUE(rules.noEnemies);
    }
}

TEST_F(HostOptionRulesTest, WithoutRulesOrARecordNothingIsWritten)
{
    Options::Instance()->SetOption(Options::Difficulty, 2);
    Options::Instance()->SetOption(Options::ShowNamesOverHeads, 0);
    ServerSettings untouched;
    mission->match.SetGameRules(nullptr);
    mission->joining.FillServerSettingsFromOptions(&untouched);
    EXPECT_EQ(untouched.WriteRecord(), ServerSettings().WriteRecord());

    RecordingTransport transport;
    ServerGameRules rules(transport);
    mission->match.SetGameRules(&rules);
    mission->joining.FillServerSettingsFromOptions(nullptr);
    EXPECT_FALSE(rules.Rules().noEnemies) << "a record without the rule keeps the enemies";
}

} // namespace
