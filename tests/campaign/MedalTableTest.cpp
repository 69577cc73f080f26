/*
 * Checks the static medal table by index. It covers captions that change with the number of
 * awards, bitmap paths with an empty one past the table, each awarded medal's affect percentage,
 * and the debriefing and roster tooltip texts built from them.
 */
#include <gtest/gtest.h>

#include "campaign/medals/MedalTable.h"

TEST(MedalTable, CaptionsByAwards)
{
    // Medal 5's caption depends on awards: three give Master, two Specialist, none an empty
    // string.
    EXPECT_STREQ(MedalTable::GetCaption(5, 3), "Blade\nMaster");
    EXPECT_STREQ(MedalTable::GetCaption(5, 2), "Blade\nSpecialist");
    EXPECT_STREQ(MedalTable::GetCaption(5, 0), "");
    EXPECT_STREQ(MedalTable::Get(13).bitmap, "GameData/Campaign/Medals/Star.tga");
    // Index 99 lies past the table and reads an empty bitmap.
    EXPECT_STREQ(MedalTable::Get(99).bitmap, "");
}

TEST(MedalTable, AffectPercentsAndTooltips)
{
    const float percents[] = {2, 4, 6, 1, 5, 10, 5, 5, 5, 5, 0};
    for (int medal = 0; medal < MedalTable::AwardedMedals; ++medal)
        EXPECT_FLOAT_EQ(MedalTable::GetAffectPercent(medal), percents[medal]) << medal;
    // The total affect is percent times awards, 5 × 3 = 15; medal 6 at three awards also shows
    // "Max 3" and a Master Bonus line, which medal 1 at two does not.
    EXPECT_EQ(MedalTable::DescribeForDebriefing(6, 3),
              "To get: Kill an enemy with a mine or explosive\nAffect: Explosives +5%\nTimes Awarded: 3 (Max 3)\n"
              "Total Affect: Explosives +15%\nMaster Bonus: Double mine explosive radius");
    EXPECT_EQ(MedalTable::DescribeForDebriefing(1, 2),
              "To get: Achieve a high campaign score\nAffect: All Stats +4%\nTimes Awarded: 2\nTotal Affect: All Stats +8%");
    EXPECT_EQ(MedalTable::DescribeForRoster(9, 3),
              "Name: Born Leader\nTo get: No squad members get damaged\nAffect: Toughness +5%\nTimes Awarded: 3\n"
              "Total Affect: Toughness +15%");
    // The roster text puts the caption after "Name: ", so its line break lands inside the name.
    EXPECT_EQ(MedalTable::DescribeForRoster(5, 1).substr(0, 24), "Name: Blade\nSpecialist\nT");
}
