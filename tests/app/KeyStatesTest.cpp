// The keys held as the events say: a key a screen has acted on reads as up until it is let go,
// and pressed again it reads as down once more.
#include "app/framework/KeyStates.h"

#include <gtest/gtest.h>

TEST(KeyStatesTest, AConsumedKeyReadsAsUpUntilItIsLetGo)
{
    KeyStates keys;
    constexpr int S = 'S', W = 'W';
    keys.Press(S);
    keys.Press(W);
    ASSERT_TRUE(keys.IsDown(S));
    keys.Consume(S);
    EXPECT_FALSE(keys.IsDown(S));
    EXPECT_TRUE(keys.IsDown(W)) << "only the key acted on";
    // The key's own repeats while it stays down change nothing.
    keys.Press(S);
    EXPECT_FALSE(keys.IsDown(S));
    keys.Release(S);
    EXPECT_FALSE(keys.IsDown(S));
    keys.Press(S);
    EXPECT_TRUE(keys.IsDown(S));
    // A key not held is not kept consumed for its next press.
    keys.Release(S);
    keys.Consume(S);
    keys.Press(S);
    EXPECT_TRUE(keys.IsDown(S));
    // Losing the focus forgets what was consumed.
    keys.Consume(S);
    keys.ReleaseAll();
    keys.Press(S);
    EXPECT_TRUE(keys.IsDown(S));
}
