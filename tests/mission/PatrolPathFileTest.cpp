// The patrol path file's text as the path editor writes it, byte for byte, in any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include <unistd.h>

#include "engine/filesystem/PackFile.h"
#include "mission/loading/PatrolPaths.h"

namespace {

// Builds the two record shapes the file holds: a character with a start and one waypoint that
// carries idle times, two angles and the talker flag, and a character with no waypoints whose
// leader position is set. The seven-digit leader z checks that large values print in fixed
// notation.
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

// Each record is its start line, with the leader's three coordinates appended when it has one,
// then one line per waypoint (position, minimum and maximum idle, two angles, talker as 0 or 1),
// closed by a "*" line; every number has six decimals and a period.
const char* const kGolden = "0.000000,12.000000,-3.500000\n"
                            "1.250000,12.000000,1.000000,2.000000,4.000000,-45.000000,30.000000,1\n"
                            "*\n"
                            "20.000000,12.000000,0.000000,0.000000,10.000000,-1234567.000000\n"
                            "*\n";

// Restores the program's numeric locale when the test ends.
struct NumericLocale {
    // Copies the locale name into a string, because the pointer setlocale returns can be
    // overwritten by the next setlocale call.
    NumericLocale() : saved(std::setlocale(LC_NUMERIC, nullptr)) {}
    // Restoring in the destructor means later tests in the process do not run under a
    // decimal-comma locale, even when an expectation fails.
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
        // setlocale returns null for a locale the machine lacks, so it is skipped; with none
        // installed, only "C" is checked.
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        // Streaming the name makes a failure report which locale produced the differing text.
        EXPECT_EQ(FormatPatrolPathFile(TwoCharacters()), kGolden) << name;
    }
}

TEST(PatrolPathFileText, ReadsBackAsWritten)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps parallel runs from sharing one file.
    const fs::path path = fs::temp_directory_path() / ("patrol-round-trip-" + std::to_string(::getpid()) + ".pth");
    // Within the reach of a map, which the reader holds every number to.
    std::vector<PatrolPathRecord> expected = TwoCharacters();
    // -123.5 and every other value here print exactly with six decimals and convert back to the
    // same float, so the exact comparisons below can hold.
    expected[1].leader.z = -123.5f;
    std::string error;
    ASSERT_TRUE(WritePatrolPathFile(path.string().c_str(), expected, error)) << error;
    // Binary mode reads the bytes with no newline translation, so the file must equal the
    // formatted text exactly.
    std::ifstream written(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, FormatPatrolPathFile(expected));

    std::vector<PatrolPathRecord> records;
    {
        // The inner scope closes the handle before the file is removed.
        PackFileHandle file(PackFileOpen(path.string().c_str(), "rt"));
        ASSERT_TRUE(file);
        ASSERT_TRUE(ReadPatrolPathFile(file.get(), records, error)) << error;
    }
    fs::remove(path);
    // Asserting the counts first keeps the indexed loops within both vectors.
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].start, expected[i].start);
        EXPECT_EQ(records[i].hasLeader, expected[i].hasLeader);
        // The leader is compared only when set, because a record without one writes no leader
        // coordinates.
        if (expected[i].hasLeader) {
            EXPECT_EQ(records[i].leader, expected[i].leader);
        }
        ASSERT_EQ(records[i].waypoints.size(), expected[i].waypoints.size());
        for (std::size_t k = 0; k < records[i].waypoints.size(); ++k) {
            const PatrolPathPoint& got = records[i].waypoints[k];
            const PatrolPathPoint& want = expected[i].waypoints[k];
            EXPECT_EQ(got.position, want.position);
            EXPECT_EQ(got.minimumIdle, want.minimumIdle);
            EXPECT_EQ(got.maximumIdle, want.maximumIdle);
            EXPECT_EQ(got.firstAngle, want.firstAngle);
            EXPECT_EQ(got.secondAngle, want.secondAngle);
            EXPECT_EQ(got.talker, want.talker);
        }
    }
}
