// The query port's budget of answer bytes per address: a burst, then a steady rate, and a bounded
// table of addresses that never lets a flood of new addresses reset a spent one.
#include "multiplayer/query/AnswerBudget.h"

#include <gtest/gtest.h>

namespace {

using query::AnswerBudget;

TEST(AnswerBudget, AnAddressHasABurstThenTheSteadyRate)
{
    struct Case {
        const char* what;
        std::uint32_t waitMs; // after the burst was spent
        std::size_t spend;    // then spent at once
        bool answered;        // then asked again
    };
    const Case cases[] = {
        {"no wait", 0, 0, false},
        {"a millisecond refills a byte and a half", 1, 0, true},
        {"a second, then a second's bytes spent", 1000, AnswerBudget::BytesPerSecond, false},
        {"a second, then less than its bytes spent", 1000, AnswerBudget::BytesPerSecond - 1, true},
        {"long enough for more than a burst, which is all it gets", 60000, AnswerBudget::BurstBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerBudget budget;
        const std::uint32_t start = 0xFFFFF000u; // the clock wraps on the way
        ASSERT_TRUE(budget.MayAnswer(7, start));
        budget.Spend(7, AnswerBudget::BurstBytes - 1);
        EXPECT_TRUE(budget.MayAnswer(7, start));
        budget.Spend(7, 1);
        EXPECT_FALSE(budget.MayAnswer(7, start));
        EXPECT_TRUE(budget.MayAnswer(8, start)) << "another address";
        const std::uint32_t later = start + c.waitMs;
        EXPECT_EQ(budget.MayAnswer(7, later), c.waitMs > 0);
        budget.Spend(7, c.spend);
        EXPECT_EQ(budget.MayAnswer(7, later), c.answered);
    }
}

TEST(AnswerBudget, NewAddressesTakeOnlyTheRoomOfIdleOnes)
{
    AnswerBudget budget;
    for (std::uint32_t address = 1; address <= AnswerBudget::MaxAddresses; ++address) {
        ASSERT_TRUE(budget.MayAnswer(address, 0));
        budget.Spend(address, AnswerBudget::BurstBytes);
    }
    // The table is full of spent addresses: a newcomer waits rather than pushing one out.
    EXPECT_FALSE(budget.MayAnswer(5000, 0));
    EXPECT_FALSE(budget.MayAnswer(1, 0));
    // Once every address has its burst back, a newcomer takes the room of one.
    const std::uint32_t refilled = AnswerBudget::BurstBytes * 1000 / AnswerBudget::BytesPerSecond;
    EXPECT_TRUE(budget.MayAnswer(5000, refilled));
    budget.Spend(5000, AnswerBudget::BurstBytes);
    EXPECT_FALSE(budget.MayAnswer(5000, refilled));
}

} // namespace
