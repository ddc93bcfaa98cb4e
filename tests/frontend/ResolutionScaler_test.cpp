/*
 * Checks that the resolution is stored and reduced by the first scaler in a run, and left alone by
 * a second one in the next scene.
 */
#include "frontend/ResolutionScaler.h"

#include <gtest/gtest.h>

#include "engine/engine.h"

using namespace eng;
using game::ResolutionScaler;

TEST(ResolutionScalerTest, ScalesOncePerRunAndKeepsEveryCopy) {
    Engine e;
    e.app().setCurrentResolution({1366, 768, 75});
    auto scene = [](Engine& en) {
        en.createNode("Scaler")->add<ResolutionScaler>([](ResolutionScaler& r) { r.resolutionScale = 0.7f; });
    };
    e.addScene("Menu", scene);
    e.addScene("Level", scene);
    e.openScene("Menu");
    EXPECT_EQ(e.store().readInt("ScreenWidth"), 1366);
    EXPECT_EQ(e.store().readInt("ScreenHeight"), 768);
    EXPECT_EQ(e.app().currentResolution().width, 956);  // 956.2 truncated
    // 768 × 0.7 = 537.6, also truncated.
    EXPECT_EQ(e.app().currentResolution().height, 537);
    EXPECT_TRUE(e.app().fullScreen());
    EXPECT_EQ(e.app().targetFrameRate(), 75);
    ResolutionScaler* first = ResolutionScaler::instance.get();
    ASSERT_NE(first, nullptr);

    e.loadScene("Level");
    e.step(1.0 / 60);
    EXPECT_EQ(ResolutionScaler::instance.get(), first);
    // Scaling again would give 956 × 0.7 = 669.
    EXPECT_EQ(e.app().currentResolution().width, 956);  // not scaled again
    EXPECT_EQ(e.store().readInt("ScreenWidth"), 1366);
    // The second scaler's node is kept across loads too, although instance still points to the
    // first.
    EXPECT_EQ(e.keptRoots().size(), 2u);
}
