/*
 * Runs one table of names through both cleaners. CleanPlayerName returns a std::string, and
 * CleanPlayerNameInto writes into a field of PlayerNameLength + 1 bytes. The rows cover the
 * control bytes shown turning into spaces, bytes above 127 kept, a cut at 24 characters with
 * nothing after it kept, and a zero byte ending the name.
 */
#include "engine/core/PlayerName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct PlayerNameCase {
    const char* what;
    std::string given;
    std::string kept;
};

} // namespace

TEST(PlayerNameTest, ControlBytesBecomeSpacesAndTheNameKeeps24Characters)
{
    const PlayerNameCase cases[] = {
        {"a plain name", "Sgt. Rock", "Sgt. Rock"},
        {"a newline and a return", "Ev\nHost: fake\r", "Ev Host: fake "},
        {"escape, bell, tab and delete", "\x1B[31mA\x07\t\x7F", " [31mA   "},
        {"letters above 127 stay", "J\xC3\xBCrgen", "J\xC3\xBCrgen"},
        {"cut to 24", std::string(30, 'n'), std::string(24, 'n')},
        {"control bytes past 24 are cut, not kept", std::string(24, 'n') + "\n\n", std::string(24, 'n')},
        {"a zero byte ends the name", std::string("Ab\0\ncd", 6), "Ab"},
        {"empty", "", ""},
    };
    for (const PlayerNameCase& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(CleanPlayerName(row.given), row.kept);
        char field[PlayerNameLength + 1];
        // Prefilling with 'x' means a field written without its own terminator makes
        // std::string(field) run into the x bytes and fail the comparison.
        std::memset(field, 'x', sizeof field);
        CleanPlayerNameInto(field, row.given);
        EXPECT_EQ(std::string(field), row.kept);
    }
    // A smaller field keeps what fits, terminated.
    char small[4];
    // The four-byte field holds three characters and the terminator: the newline becomes a space,
    // and "CDE" is cut down to "B" before it.
    CleanPlayerNameInto(small, "A\nBCDE");
    EXPECT_STREQ(small, "A B");
}
