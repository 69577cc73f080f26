// Who is named over his head: the near ones whatever their side, teammates farther off, and the
// far teammates only while the second HUD display flag is clear.
#include "mission/drawing/NamesOverHeads.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* what;
    float distanceSquared;
    bool teammate;
    bool secondHudFlag;
    bool shown;
};

TEST(NamesOverHeadsTest, ShownByDistanceTeamAndTheSecondHudFlag)
{
    const ShownCase cases[] = {
        {"an enemy close by", 100.0f, false, true, true},
        {"an enemy just at the near distance", 900.0f, false, false, true},
        {"an enemy just beyond it", 900.5f, false, false, false},
        {"a teammate in the middle distance", 10000.0f, true, true, true},
        {"a teammate at the far distance", 40000.0f, true, true, true},
        {"a teammate beyond it, flag clear", 40000.5f, true, false, true},
        {"a teammate beyond it, flag set", 40000.5f, true, true, false},
        {"an enemy beyond it, flag clear", 90000.0f, false, false, false},
    };
    for (const ShownCase& c : cases)
        EXPECT_EQ(namesoverheads::Shown(c.distanceSquared, c.teammate, c.secondHudFlag), c.shown) << c.what;
}

} // namespace
