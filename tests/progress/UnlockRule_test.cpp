/*
 * Checks two rules on stored integers: an unlock counter rises to one past the level played, only
 * in its own mode and never downwards, and stored sums stop at the limits of int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/engine.h"
#include "progress/UnlockRule.h"

using namespace eng;

namespace {

TEST(UnlockRuleTest, RaisesOnlyInItsModeAndOnlyUpwards) {
    struct Case {
        int storedMode, ruleMode, counter, level, after;
        bool raised;
    };
    // At level 2 a counter of 1 or 2 becomes 3 while 5 stays. At level INT_MAX one more does not
    // fit, so the counter stops at INT_MAX and still counts as raised.
    const Case cases[] = {
        {1, 1, 5, 2, 5, false},  {1, 1, 2, 2, 3, true},   {1, 1, 1, 2, 3, true},
        {0, 1, 0, 0, 0, false},  {2, 1, 0, 4, 0, false},  {3, 3, 0, 0, 1, true},
        {1, 1, 0, INT_MAX, INT_MAX, true},
    };
    for (const auto& c : cases) {
        Engine e;
        e.store().writeInt("Mode", c.storedMode);
        e.store().writeInt("Level", c.level);
        e.store().writeInt("NightPUnlock", c.counter);
        EXPECT_EQ(game::raiseUnlockCounter(c.ruleMode, "NightPUnlock"), c.raised);
        EXPECT_EQ(e.store().readInt("NightPUnlock"), c.after) << c.counter << " at level " << c.level;
    }
}

TEST(UnlockRuleTest, StoredSumsSaturateInsteadOfWrapping) {
    Engine e;
    EXPECT_EQ(game::addStoredInt("TotalCoins", 550), 550);
    e.store().writeInt("TotalCoins", INT_MAX - 100);
    EXPECT_EQ(game::addStoredInt("TotalCoins", 5500), INT_MAX);
    // INT_MAX plus LLONG_MAX would overflow even a 64-bit sum.
    EXPECT_EQ(game::addStoredInt("TotalCoins", LLONG_MAX), INT_MAX);
    e.store().writeInt("TotalCoins", INT_MIN + 3);
    EXPECT_EQ(game::addStoredInt("TotalCoins", -10), INT_MIN);
    EXPECT_EQ(game::addStoredInt("TotalCoins", LLONG_MIN), INT_MIN);
}

}  // namespace
