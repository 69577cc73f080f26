// The patrol path file's text as the path editor writes it, byte for byte, in any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "mission/loading/PatrolPaths.h"

namespace {

std::vector<PatrolPathRecord> TwoCharacters()
{
    PatrolPathRecord lone;
    lone.start = Vector3(0.0f, 12.0f, -3.5f);
    PatrolPathPoint point;
    point.position = Vector3(1.25f, 12.0f, 1.0f);
    point.minimumIdle = 2.0f;
    point.maximumIdle = 4.0f;
    point.firstAngle = -45.0f;
    point.secondAngle = 30.0f;
    point.talker = true;
    lone.waypoints.push_back(point);
    PatrolPathRecord follower;
    follower.start = Vector3(20.0f, 12.0f, 0.0f);
    follower.hasLeader = true;
    follower.leader = Vector3(0.0f, 10.0f, -1234567.0f);
    return {lone, follower};
}

const char* const kGolden = "0.000000,12.000000,-3.500000\n"
                            "1.250000,12.000000,1.000000,2.000000,4.000000,-45.000000,30.000000,1\n"
                            "*\n"
                            "20.000000,12.000000,0.000000,0.000000,10.000000,-1234567.000000\n"
                            "*\n";

// Restores the program's numeric locale when the test ends.
struct NumericLocale {
    NumericLocale() : saved(std::setlocale(LC_NUMERIC, nullptr)) {}
    ~NumericLocale() { std::setlocale(LC_NUMERIC, saved.c_str()); }
    std::string saved;
};

} // namespace

TEST(PatrolPathFileText, IsTheSameInEveryLocale)
{
    NumericLocale restore;
    // A locale with a decimal comma where the machine has one; the C locale always.
    const char* const locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE"};
    for (const char* name : locales) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(FormatPatrolPathFile(TwoCharacters()), kGolden) << name;
    }
}
