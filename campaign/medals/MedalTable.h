#pragma once

#include <string>

// The campaign medals' data: bitmap, captions, how each is earned, what it affects and its
// master bonus at three awards. The debriefing and the roster screens draw and describe medals
// from it; the awards themselves are the campaign model's.
struct MedalInfo {
    const char* bitmap;
    const char* caption;       // for one or two awards
    const char* captionAtThree;
    const char* nameAtThree;   // one line
    const char* toGet;
    const char* affect;
    const char* masterBonus;   // empty when the medal has none
};

namespace MedalTable {

constexpr int AwardedMedals = 11; // medals 0 to 10 can be awarded
constexpr int Count = 14;         // with the two bars and the star

const MedalInfo& Get(int medal);
// The caption shown under a medal awarded that often: none for 0, the caption at three from three.
const char* GetCaption(int medal, int timesAwarded);
// (factor - 1) x 100: the percentage one award adds.
float GetAffectPercent(int medal);

// The debriefing's tooltip ("To get: ...", with "(Max 3)" for medals 3 to 10) and the roster
// screen's ("Name: ..." first); both add "\nMaster Bonus: %s" at three awards when there is one.
std::string DescribeForDebriefing(int medal, int timesAwarded);
std::string DescribeForRoster(int medal, int timesAwarded);

} // namespace MedalTable
