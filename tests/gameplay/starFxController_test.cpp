/*
 * Checks the timed reveal of a row of stars: a countdown shows one star per interval until ea
 * stars are up, and one more interval sets the end flag and returns the counter to zero. Frames
 * are stepped by hand, so a test can name the exact frame on which a star appears.
 */
#include <gtest/gtest.h>

#include "gameplay/starFxController.h"
#include "engine/engine.h"
#include "engine/log.h"

using namespace eng;
using game::starFxController;

namespace {
struct starFxControllerTest : ::testing::Test {
    Engine e;
    std::vector<Node*> stars;
    starFxController* fx = nullptr;

    // Frames of 1/8 s keep the countdown exact in floating point.
    void open(int count, int ea, float firstWait = 0.5f, float delay = 0.25f) {
        e.openScene("Complete", [&](Engine& en) {
            // Stars are appended and not cleared, so a test calls this once.
            for (int i = 0; i < count; ++i) stars.push_back(en.createNode("Star" + std::to_string(i)));
            fx = en.createNode("Stars")->add<starFxController>([&](starFxController& c) {
                for (Node* s : stars) c.starFX.push_back(s);
                c.ea = ea;
                c.delay = delay;
                c.currentDelay = firstWait;
            });
        });
    }
    int shown() const {
        int n = 0;
        for (Node* s : stars) n += s->shown();
        return n;
    }
    void frame() { e.step(0.125); }
};
}  // namespace

TEST_F(starFxControllerTest, StarsAppearOneIntervalApartThenTheRunEnds) {
    open(3, 3);
    EXPECT_EQ(starFxController::myStarFxController.get(), fx);
    EXPECT_EQ(shown(), 0);
    std::vector<int> seen;
    // The first wait is four frames, so the first star shows up in seen[3] and the others two
    // frames apart, in seen[5] and seen[7]. The end falls on the tenth frame, after the loop.
    for (int i = 0; i < 9; ++i) {
        frame();
        seen.push_back(shown());
    }
    // first star after 0.5 s, then every 0.25 s; the run ends 0.25 s after the last
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_FALSE(fx->isEnd);
    frame();
    EXPECT_TRUE(fx->isEnd);
    EXPECT_EQ(fx->currentEa, 0);
}

TEST_F(starFxControllerTest, NoStarsWhenEaIsZero) {
    open(3, 0);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(fx->isEnd);
    EXPECT_EQ(shown(), 0);
}

TEST_F(starFxControllerTest, StandsStillWhilePaused) {
    open(3, 3);
    e.setTimeScale(0.00001f);
    for (int i = 0; i < 50; ++i) frame();
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(fx->isEnd);
}

TEST_F(starFxControllerTest, DownArrowRestartsMidRunAndLeavesLaterStarsShown) {
    open(5, 5, 0.125f, 0.125f);
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(shown(), 5);
    e.input().tapKey(Key::Down);
    frame();
    EXPECT_FALSE(fx->isEnd);
    EXPECT_EQ(fx->currentEa, 0);
    // The restart hides just the first three stars, so with five in the list the last two stay up.
    EXPECT_FALSE(stars[0]->shown());
    EXPECT_FALSE(stars[2]->shown());
    EXPECT_TRUE(stars[3]->shown());
    EXPECT_TRUE(stars[4]->shown());
    frame();
    EXPECT_TRUE(stars[0]->shown());  // the new run starts one interval later
}

TEST_F(starFxControllerTest, ShortStarListsAreNeverReadPast) {
    Log::clear();
    open(2, 4, 0.125f, 0.125f);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(shown(), 2);
    EXPECT_TRUE(fx->isEnd);
    EXPECT_EQ(Log::count("starFxController: ea = 4 but starFX holds 2 star(s)"), 1);

    // Reset hides up to three stars, so with two it has to stop at the end of the list.
    fx->Reset();  // fewer than three stars
    EXPECT_EQ(shown(), 0);
    EXPECT_FALSE(fx->isEnd);
}
