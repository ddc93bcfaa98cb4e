/*
 * Checks when one box counts as lying inside another, using plain values and no engine. The first
 * argument of ContainBounds is the container and the second the box to test; touching faces count
 * as inside.
 */
#include <gtest/gtest.h>

#include "gameplay/Boundsxtension.h"

using eng::Bounds;
using game::Boundsxtension;

TEST(BoundsxtensionContainBounds, InsideAndFlushCountOverhangDoesNot) {
    // The spot runs from its low corner to its high corner, so x may go from -2 to 2: a left edge
    // at -2 passes and one at -2.001 fails.
    const Bounds spot{{-2, 0, -5}, {2, 3, 5}};
    struct Case {
        const char* what;
        Bounds target;
        bool inside;
    };
    const Case cases[] = {
        {"well inside", {{-1, 0.5f, -4}, {1, 2, 4}}, true},
        {"the same box", spot, true},
        {"flush on the left", {{-2, 0.5f, -4}, {0, 2, 4}}, true},
        {"flush on the far end", {{-1, 0.5f, 1}, {1, 2, 5}}, true},
        {"flush on the floor", {{-1, 0, -4}, {1, 2, 4}}, true},
        {"overhangs the left by a hair", {{-2.001f, 0.5f, -4}, {0, 2, 4}}, false},
        {"overhangs the right", {{-1, 0.5f, -4}, {2.5f, 2, 4}}, false},
        {"overhangs the near end", {{-1, 0.5f, -5.001f}, {1, 2, 4}}, false},
        {"pokes through the roof", {{-1, 0.5f, -4}, {1, 3.001f, 4}}, false},
        {"larger than the spot", {{-3, -1, -6}, {3, 4, 6}}, false},
        {"elsewhere", {{10, 0, 10}, {11, 1, 11}}, false},
    };
    // The description is printed on failure, as the loop would otherwise not tell which box went
    // wrong.
    for (const Case& c : cases) EXPECT_EQ(Boundsxtension::ContainBounds(spot, c.target), c.inside) << c.what;
}

TEST(BoundsxtensionContainBounds, OnlyTheCornersAreTested) {
    // The target's own corners decide, whichever box is larger.
    const Bounds small{{0, 0, 0}, {1, 1, 1}};
    // Reaches one unit beyond the small box on every side, so swapping the arguments must flip the
    // answer.
    const Bounds big{{-1, -1, -1}, {2, 2, 2}};
    EXPECT_TRUE(Boundsxtension::ContainBounds(big, small));
    EXPECT_FALSE(Boundsxtension::ContainBounds(small, big));
}
