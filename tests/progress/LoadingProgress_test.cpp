/*
 * Runs a loading screen that waits, counts a percentage up to a peak and shows it as text and on a
 * slider. Two things act separately: delayed calls do the counting, and the component's frame
 * callback watches for a full bar and asks for the next scene. The tests check the stop below 100,
 * the timing of the scene change and what disabling the component leaves running.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "progress/LoadingProgress.h"

using namespace eng;

namespace {
struct LoadingProgressTest : ::testing::Test {
    Engine e;
    UiText* text = nullptr;
    UiSlider* bar = nullptr;
    game::LoadingProgress* lp = nullptr;

    void open(float peak) {
        e.addScene("Start", [](Engine&) {});
        e.addScene("Target", [](Engine&) {});
        e.addScene("Loading", [this, peak](Engine& en) {
            // The bar is made first because the set-up lambda below stores its pointer in
            // LoadingLine.
            bar = en.createNode("Bar")->add<UiSlider>();
            Node* n = en.createNode("Percent");
            text = n->add<UiText>();
            lp = n->add<game::LoadingProgress>([&, peak](game::LoadingProgress& p) {
                p.PeakValue = peak;
                p.FunWait = 0.5f;
                p.LoadingLine = bar;
                // Position 1 is "Target", as scenes are numbered in the order they were added.
                p.nextScene = 1;
            });
        });
        e.openScene("Loading");
    }
};
}  // namespace

TEST_F(LoadingProgressTest, PeakOf99StopsShort) {
    open(99);
    e.stepSeconds(0.45);
    EXPECT_EQ(text->text(), "");  // still waiting for FunWait
    e.stepSeconds(10);
    EXPECT_EQ(text->text(), "99%");
    EXPECT_FLOAT_EQ(bar->value(), 0.99f);
    // The counter ends one past the peak of 99.
    EXPECT_EQ(lp->loop, 100);
    EXPECT_EQ(e.sceneName(), "Loading");
    EXPECT_FALSE(e.pendingScene());
}

TEST_F(LoadingProgressTest, PeakOf100LoadsTheNextSceneOnceInTheFrameAfterFull) {
    open(100);
    // The limit ends the loop if 100% is never reached; the assertion after it then fails.
    int frames = 0;
    while (text->text() != "100%" && frames < 2000) e.step(1.0 / 60), ++frames;
    ASSERT_EQ(text->text(), "100%");
    EXPECT_FALSE(e.pendingScene());
    e.step(1.0 / 60);
    EXPECT_EQ(e.pendingScene(), "Target");
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "Target");
    e.stepFrames(5);
    EXPECT_EQ(e.sceneHistory(), (std::vector<std::string>{"Loading", "Target"}));
}

TEST_F(LoadingProgressTest, DisablingShowsSceneLoadedAndStopsTheBarFilling) {
    open(100);
    e.stepSeconds(1);
    lp->setEnabled(false);
    EXPECT_EQ(text->text(), "Scene Loaded");
    // The counting goes on through delayed calls, but the disabled component
    // no longer watches the bar, so nothing is loaded.
    e.stepSeconds(8);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    EXPECT_FALSE(e.pendingScene());
    EXPECT_EQ(e.sceneName(), "Loading");
}
