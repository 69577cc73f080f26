// The rules the campaign's screens apply themselves: training gains, the fit-out's slots and
// weight notes, the campaign screen's night shade, item captions and weather icons, and the
// medals' captions and tooltips.
#include "campaign/medals/MedalTable.h"
#include "menus/campaign/CampaignScreen.h"
#include "menus/campaign/MedalIcons.h"
#include "menus/campaign/RosterTraining.h"
#include "menus/flow/PlayerConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a cleared record that differs only in morale and small-arms skill, so each training case
// below varies just those two inputs.
SoldierRecord RecordOf(float morale, float skill)
{
    SoldierRecord soldier;
    soldier.Clear();
    soldier.morale = morale;
    soldier.skills[SoldierRecord::SmallArms] = skill;
    return soldier;
}

} // namespace

// The cases expect a rate set by morale, 0.23 at 7 or more and 0.17 at 3 or less, times the skill
// still to learn, with a small minimum and a cap at 1. For example, morale 5 and skill 0.5 give
// 0.2 x 0.5 = 0.1, so the skill becomes 0.6.
TEST(RosterTrainingRules, GainDependsOnMoraleAndWhatIsLeftToLearn)
{
    struct Case {
        float morale, skill, expected;
        bool oldSoldierMaster;
    };
    const Case cases[] = {
        {8.0f, 0.9f, 0.93f, false},      // 0.23 x 0.1 = 0.023, raised to the minimum 0.03
        {2.0f, 0.95f, 0.97f, false},     // 0.17 x 0.05 = 0.0085, raised to 0.02
        {5.0f, 0.5f, 0.6f, false},       // 0.2 x 0.5
        {7.0f, 0.0f, 0.23f, false},      // high morale starts at 7
        {3.0f, 0.0f, 0.17f, false},      // low morale ends at 3
        {5.0f, 0.99f, 1.0f, false},      // never above 1
        {5.0f, 0.5f, 0.65f, true},       // a master of the Old Soldier medal trains 1.5 times as fast
    };
    for (const Case& c : cases) {
        SoldierRecord soldier = RecordOf(c.morale, c.skill);
        // Three awards make a master, so the same morale-5 case gains 0.1 x 1.5 = 0.15 and reaches
        // 0.65.
        if (c.oldSoldierMaster)
            soldier.medals[SoldierRecord::OldSoldier] = 3;
        // The tolerance absorbs float rounding in products such as 0.23 x 0.1.
        EXPECT_NEAR(RosterTraining::TrainedSkill(soldier, SoldierRecord::SmallArms, true), c.expected, 1e-5f)
            << "morale " << c.morale << " skill " << c.skill;
    }
    // Outside a running campaign the medal gives nothing.
    SoldierRecord master = RecordOf(5.0f, 0.5f);
    master.medals[SoldierRecord::OldSoldier] = 3;
    // The same record as the master case, and it gets exactly the plain 0.6 gain.
    EXPECT_NEAR(RosterTraining::TrainedSkill(master, SoldierRecord::SmallArms, false), 0.6f, 1e-5f);
}

// A quarter is taken, raised to at least one and held at zero: 8 loses 2 to give 6, 2 loses 1
// rather than 0.5, and 0.5 drops to 0 rather than below it.
TEST(RosterTrainingRules, TraineesLoseAQuarterOfTheirMoraleAtLeastOne)
{
    EXPECT_FLOAT_EQ(RosterTraining::MoraleAfterTraining(8.0f), 6.0f);
    EXPECT_FLOAT_EQ(RosterTraining::MoraleAfterTraining(2.0f), 1.0f);
    EXPECT_FLOAT_EQ(RosterTraining::MoraleAfterTraining(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(RosterTraining::MoraleAfterTraining(0.0f), 0.0f);
}

// Rows are item kinds and columns are loadout slots; a kind past 2 takes any slot.
TEST(PlayerConfigRules, ItemsFitTheirSlotsOnly)
{
    // kind 0 primary weapons, 1 sidearms, 2 equipment; other kinds fit anywhere.
    const bool fits[4][PlayerConfig::LoadoutSlots] = {
        {true, false, false, false, false},
        {false, true, false, false, false},
        {false, false, true, true, true},
        {true, true, true, true, true},
    };
    for (int kind = 0; kind < 4; ++kind)
        for (int slot = 0; slot < PlayerConfig::LoadoutSlots; ++slot)
            EXPECT_EQ(PlayerConfig::FitsSlot(kind, slot), fits[kind][slot]) << "kind " << kind << " slot " << slot;
    // A slot index one past the last is refused even for the kind that fits every slot.
    EXPECT_FALSE(PlayerConfig::FitsSlot(3, PlayerConfig::LoadoutSlots));
}

// Both thresholds are strict: exactly 30 carries no note and exactly 60 only one, while the total
// is printed in whole pounds, so 30.1 shows as 30.
TEST(PlayerConfigRules, WeightNotesStartAboveThirtyAndSixtyPounds)
{
    EXPECT_EQ(PlayerConfig::WeightText(30.0f), "Total: 30 lbs\n");
    EXPECT_EQ(PlayerConfig::WeightText(30.1f), "Total: 30 lbs\n(Accuracy Down)");
    EXPECT_EQ(PlayerConfig::WeightText(60.0f), "Total: 60 lbs\n(Accuracy Down)");
    EXPECT_EQ(PlayerConfig::WeightText(60.1f), "Total: 60 lbs\n(Accuracy Down x2)");
}

// The argument is minutes of the day. The night value 0.6 holds at 03:00 and 19:00. Within the
// hour after 07:00 the shade drops from 0.3 toward 0, so at 07:59 it is (1 - (0.5 + 59/120)) x
// 0.6, about 0.005. Noon is clear, and 18:00 is back at half shade.
TEST(CampaignScreenRules, TheMapDarkensByTheTimeOfDay)
{
    EXPECT_FLOAT_EQ(CampaignScreen::NightShade(3 * 60.0f), 0.6f);
    EXPECT_FLOAT_EQ(CampaignScreen::NightShade(19 * 60.0f), 0.6f);
    EXPECT_FLOAT_EQ(CampaignScreen::NightShade(7 * 60.0f), 0.3f);
    EXPECT_NEAR(CampaignScreen::NightShade(7 * 60.0f + 59.0f), (1.0f - (0.5f + 59.0f / 120.0f)) * 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(CampaignScreen::NightShade(12 * 60.0f), 0.0f);
    EXPECT_FLOAT_EQ(CampaignScreen::NightShade(18 * 60.0f), 0.3f);
}

// With the first ammo count 3 and the second 20 both show; a second of -1 reads Full, and a first
// of 1 shows only the second count. The cleared slot 2 has no name and gives no caption.
TEST(CampaignScreenRules, ItemCaptionsShowTheAmmunition)
{
    SoldierRecord soldier;
    soldier.Clear();
    std::strcpy(soldier.itemNames[1], "Rifle");
    soldier.ammoFirst[1] = 3;
    soldier.ammoSecond[1] = 20;
    EXPECT_EQ(CampaignScreen::ItemCaption(soldier, 1), "Rifle - Ammo: 3/20");
    soldier.ammoSecond[1] = -1;
    EXPECT_EQ(CampaignScreen::ItemCaption(soldier, 1), "Rifle - Ammo: Full");
    soldier.ammoFirst[1] = 1;
    soldier.ammoSecond[1] = 7;
    EXPECT_EQ(CampaignScreen::ItemCaption(soldier, 1), "Rifle - Ammo: 7");
    EXPECT_EQ(CampaignScreen::ItemCaption(soldier, 2), "");
}

// Rain outranks the hour at noon; the third flag picks the sleeping variant of the night icon at
// 02:00.
TEST(CampaignScreenRules, WeatherIconsFollowTheHourAndTheRain)
{
    EXPECT_STREQ(CampaignScreen::WeatherIcon(12, true, false), "GameData/Menus/Campaign/WeatherIconRaining.tga");
    EXPECT_STREQ(CampaignScreen::WeatherIcon(12, false, false), "GameData/Menus/Campaign/WeatherIconDay.tga");
    EXPECT_STREQ(CampaignScreen::WeatherIcon(6, false, false), "GameData/Menus/Campaign/WeatherIconDawn.tga");
    EXPECT_STREQ(CampaignScreen::WeatherIcon(18, false, false), "GameData/Menus/Campaign/WeatherIconDusk.tga");
    EXPECT_STREQ(CampaignScreen::WeatherIcon(23, false, false), "GameData/Menus/Campaign/WeatherIconNight.tga");
    EXPECT_STREQ(CampaignScreen::WeatherIcon(2, false, true), "GameData/Menus/Campaign/WeatherIconNightSleeping.tga");
}

// The empty caption at zero awards may come back as null or as an empty string, and both are
// accepted.
TEST(MedalTexts, CaptionsChangeAtThreeAwards)
{
    EXPECT_STREQ(MedalTable::GetCaption(SoldierRecord::BladeSpecialist, 3), "Blade\nMaster");
    EXPECT_STREQ(MedalTable::GetCaption(SoldierRecord::BladeSpecialist, 2), "Blade\nSpecialist");
    const char* none = MedalTable::GetCaption(SoldierRecord::BladeSpecialist, 0);
    EXPECT_TRUE(!none || !none[0]) << "no caption without an award";
}

// The roster form opens with a Name line that gains Master at three awards, and it adds the master
// bonus there. The total is the per-award effect times the count, 5% x 3 = 15%. The debriefing
// form drops the Name line and marks the wound medal's cap of 3.
TEST(MedalTexts, TooltipsCountTheAwardsAndNameTheMasterBonus)
{
    EXPECT_EQ(MedalTable::DescribeForRoster(SoldierRecord::Tactician, 2),
              "Name: Tactician\nTo get: Kill an enemy with a mine or explosive\nAffect: Explosives +5%\nTimes Awarded: "
              "2\nTotal Affect: Explosives +10%");
    EXPECT_EQ(MedalTable::DescribeForRoster(SoldierRecord::Tactician, 3),
              "Name: Master Tactician\nTo get: Kill an enemy with a mine or explosive\nAffect: Explosives +5%\nTimes "
              "Awarded: 3\nTotal Affect: Explosives +15%\nMaster Bonus: Double mine explosive radius");
    EXPECT_EQ(MedalTable::DescribeForDebriefing(SoldierRecord::Gold, 1),
              "To get: Achieve an excellent campaign score\nAffect: All Stats +6%\nTimes Awarded: 1\nTotal Affect: All "
              "Stats +6%");
    EXPECT_EQ(MedalTable::DescribeForDebriefing(SoldierRecord::WoundMedal, 1),
              "To get: Become injured or disabled\nAffect: Toughness +1%\nTimes Awarded: 1 (Max 3)\nTotal Affect: "
              "Toughness +1%");
}
