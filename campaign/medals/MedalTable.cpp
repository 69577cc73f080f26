/*
 * Holds a fixed table of fourteen medal entries and builds the text shown for them. Get is the way
 * into the table and returns an all-empty entry for an index outside 0 to 13, so the other
 * functions can read any index without their own bounds check. Captions and names switch to their
 * at-three forms from three awards. The descriptions combine an entry's text with the percentage
 * one award adds, taken from GetMedalEffect, and append the master bonus line when it applies.
 */
#include "campaign/medals/MedalTable.h"

#include <cstdio>

#include "campaign/roster/SoldierRecord.h"

namespace MedalTable {
namespace {

// Indexed by medal number. Entries 11 to 13, the two bars and the star, carry only a bitmap, so
// every text of theirs is empty.
constexpr MedalInfo medals[Count] = {
    {"GameData/Campaign/Medals/Bronze.tga", "Bronze", "Bronze", "Bronze", "Achieve a good campaign score",
     "All Stats +", ""},
    {"GameData/Campaign/Medals/Silver.tga", "Silver", "Silver", "Silver", "Achieve a high campaign score",
     "All Stats +", ""},
    {"GameData/Campaign/Medals/Gold.tga", "Gold", "Gold", "Gold", "Achieve an excellent campaign score",
     "All Stats +", ""},
    {"GameData/Campaign/Medals/WoundMedal.tga", "Wound Medal", "Wound Medal", "Wound Medal",
     "Become injured or disabled", "Toughness +", ""},
    {"GameData/Campaign/Medals/Infiltrator.tga", "Infiltrator", "Infiltrator", "Infiltrator",
     "Avoid many enemy patrols", "Infiltration +", ""},
    {"GameData/Campaign/Medals/Melee.tga", "Blade\nSpecialist", "Blade\nMaster", "Master Assassin",
     "Kill an enemy with a melee weapon", "Blades +", "Melee weapons have longer reach"},
    {"GameData/Campaign/Medals/Tactician.tga", "Tactician", "Master\nTactician", "Master Tactician",
     "Kill an enemy with a mine or explosive", "Explosives +", "Double mine explosive radius"},
    {"GameData/Campaign/Medals/Commander.tga", "Commander", "Master\nCommander", "Master Commander",
     "No squad members killed", "Medicine +", "First Aid Kits heal more"},
    {"GameData/Campaign/Medals/OldSoldier.tga", "Old Soldier", "Ancient\nSoldier", "Ancient Soldier",
     "Player doesn't get damaged", "Toughness +", "Training speed increased"},
    {"GameData/Campaign/Medals/BornLeader.tga", "Born Leader", "Born Leader", "Born Leader",
     "No squad members get damaged", "Toughness +", ""},
    {"GameData/Campaign/Medals/Bad.tga", "Medal Of\nMud", "Medal Of\nMud", "Medal Of Mud",
     "Less than zero campaign score", "Nothing +", ""},
    {"GameData/Campaign/Medals/Bar1.tga", "", "", "", "", "", ""},
    {"GameData/Campaign/Medals/Bar2.tga", "", "", "", "", "", ""},
    {"GameData/Campaign/Medals/Star.tga", "", "", "", "", "", ""},
};

std::string MasterBonus(int medal, int timesAwarded)
{
    const MedalInfo& info = Get(medal);
    // Returns empty below three awards or when the entry has no bonus, so Gold never gets the
    // line.
    if (timesAwarded < 3 || !info.masterBonus[0])
        return {};
    return std::string("\nMaster Bonus: ") + info.masterBonus;
}

} // namespace

const MedalInfo& Get(int medal)
{
    // Static, so the reference returned for a bad index stays valid after the call.
    static constexpr MedalInfo none{"", "", "", "", "", "", ""};
    return medal >= 0 && medal < Count ? medals[medal] : none;
}

const char* GetCaption(int medal, int timesAwarded)
{
    if (timesAwarded <= 0)
        return "";
    return timesAwarded >= 3 ? Get(medal).captionAtThree : Get(medal).caption;
}

float GetAffectPercent(int medal)
{
    // Only awardable medals 0 to 10 reach GetMedalEffect; the bars and star give 0.
    if (medal < 0 || medal >= AwardedMedals)
        return 0.0f;
    // Rounded to whole percents: the factors are 1.02, 1.05 ... as floats.
    return float(int((GetMedalEffect(medal).factor - 1.0f) * 100.0f + 0.5f));
}

std::string DescribeForDebriefing(int medal, int timesAwarded)
{
    const MedalInfo& info = Get(medal);
    const float percent = GetAffectPercent(medal);
    char text[512];
    // The test uses 3 and above, not the awardable range, so medals 3 to 13 show "(Max 3)" and
    // medals 0 to 2 do not.
    if (medal >= 3)
        std::snprintf(text, sizeof text, "To get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d (Max 3)\nTotal Affect: %s%.0f%%",
                      info.toGet, info.affect, double(percent), timesAwarded, info.affect,
                      double(percent * float(timesAwarded)));
    else
        std::snprintf(text, sizeof text, "To get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d\nTotal Affect: %s%.0f%%",
                      info.toGet, info.affect, double(percent), timesAwarded, info.affect,
                      double(percent * float(timesAwarded)));
    // snprintf cuts the text to 511 characters; the master bonus line is appended after that cut.
    return text + MasterBonus(medal, timesAwarded);
}

std::string DescribeForRoster(int medal, int timesAwarded)
{
    const MedalInfo& info = Get(medal);
    const float percent = GetAffectPercent(medal);
    char text[512];
    std::snprintf(text, sizeof text, "Name: %s\nTo get: %s\nAffect: %s%.0f%%\nTimes Awarded: %d\nTotal Affect: %s%.0f%%",
                  timesAwarded >= 3 ? info.nameAtThree : info.caption, info.toGet, info.affect, double(percent),
                  timesAwarded, info.affect, double(percent * float(timesAwarded)));
    return text + MasterBonus(medal, timesAwarded);
}

} // namespace MedalTable
