/*
 * Checks campaign scoring in two tests. The first covers the static difficulty multiplier over a
 * table of cases. The second covers a model's scoring object after a restart, where weighted stat
 * counters, bonus flags and kill counts feed ComputeScore and SumScoreBonuses. The order of calls
 * matters: the restart sets the flags, ClearBonusFlags drops them, and kills counted afterwards
 * raise the bonus sum.
 */
#include <gtest/gtest.h>

#include "campaign/model/CampaignModel.h"
#include "campaign/model/CampaignScore.h"
#include "tests/campaign/CampaignTestSupport.h"

// Whole-number arithmetic: 1000 at Medium is 1200, never 1201 from a float just above 1.2.
TEST(CampaignScore, DifficultyMultiplier)
{
    // Expected values round upward, never toward zero: 1001 at difficulty 1 is 1201.2 and expects
    // 1202, while -1001 at difficulty 2 is -1501.5 and expects -1501. Difficulty 7 turns 3 into 5,
    // as the difficulty 2 factor would.
    struct Case {
        std::int64_t score;
        int difficulty;
        std::int64_t expected;
    } cases[] = {
        {1000, 0, 1000}, {1000, 1, 1200}, {1001, 1, 1202}, {1000, 2, 1500}, {1001, 2, 1502},
        {5, 1, 6},       {0, 2, 0},       {-1000, 1, -1200}, {-1001, 2, -1501}, {3, 7, 5},
    };
    for (const Case& c : cases) {
        // Names the failing score and difficulty, since one loop checks every case.
        SCOPED_TRACE(testing::Message() << c.score << " at " << c.difficulty);
        EXPECT_EQ(CampaignScore::ApplyDifficultyMultiplier(c.score, c.difficulty), c.expected);
    }
    EXPECT_STREQ(CampaignScore::GetDifficultyName(1), "Medium");
}

TEST(CampaignScore, CountersAndBonuses)
{
    CampaignModel model(SeededRandom(3));
    model.RestartMission();
    model.Scoring().AddStat(CampaignScore::MissionsCompleted, 2.0f);
    model.Scoring().AddStat(CampaignScore::EnemiesKilled, 3.0f);
    model.Scoring().AddStat(CampaignScore::HealthLost, 45.0f);
    model.Scoring().AddStat(13, 5.0f); // no such counter: ignored
    // The counters are weighted 500, 100 and -1: 1000 + 300 - 45 = 1255.
    EXPECT_EQ(model.Scoring().ComputeScore(), 2 * 500 + 3 * 100 - 45);
    int count = 0;
    // With index 13 the call returns the same 1255 and writes 50, the sum 2 + 3 + 45 of the counts
    // added.
    EXPECT_EQ(model.Scoring().GetCounterScore(13, &count), 1255);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(model.Scoring().CountNonZeroCounters(), 3);

    // All three flags are set after a restart: 100 + 50 + 500.
    EXPECT_EQ(model.Scoring().SumScoreBonuses(), 650);
    model.Scoring().ClearBonusFlags();
    // Clearing the flags leaves 100 of the 650.
    EXPECT_EQ(model.Scoring().SumScoreBonuses(), 100);
    model.Scoring().CountMeleeKill(1);
    model.Scoring().CountMeleeKill(1);
    model.Scoring().CountExplosiveKill(2);
    std::int64_t points = 0;
    // Two melee kills with argument 1 earn 2000 points under AssassinKills.
    EXPECT_TRUE(model.Scoring().GetScoreBonus(CampaignScore::AssassinKills, 1, &count, &points));
    EXPECT_EQ(points, 2000);
    EXPECT_FALSE(model.Scoring().GetScoreBonus(CampaignScore::AssassinKills, 0, &count, &points));
    // The explosive kill adds the remaining 1500.
    EXPECT_EQ(model.Scoring().SumScoreBonuses(), 100 + 2000 + 1500);
    // The member overload uses the stored difficulty, so 1000 at Medium gives 1200 as in the
    // static table.
    model.Scoring().SetDifficulty(1);
    EXPECT_EQ(model.Scoring().ApplyDifficultyMultiplier(1000), 1200);
}
