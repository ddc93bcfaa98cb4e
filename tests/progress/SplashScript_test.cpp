/*
 * Checks a splash screen that loads the menu in the background and then holds it back until the
 * player taps. Taps before the prompt are ignored, and without a tap the splash stays. An accepted
 * tap allows the switch, which takes place at the start of the following frame.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"
#include "progress/SplashScript.h"

using namespace eng;

namespace {
struct SplashScriptTest : ::testing::Test {
    Engine e;
    UiText* prompt = nullptr;

    void SetUp() override {
        e.addScene("Splash", [this](Engine& en) {
            prompt = en.createNode("Prompt")->add<UiText>([](UiText& t) { t.setText("Loading..."); });
            en.createNode("Splash")->add<game::SplashScript>([this](game::SplashScript& s) {
                s.TimeToLoadScene = 1;
                s.m_Text = prompt;
            });
        });
        e.addScene("Main Menu", [](Engine&) {});
        // Set to half before the scene opens, so that finding 1 later proves the splash component
        // reset it.
        e.setTimeScale(0.5f);
        e.openScene(0);
    }
};
}  // namespace

TEST_F(SplashScriptTest, TapsBeforeTheLoadIsReadyAreIgnored) {
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);  // set when created
    // Taps on each frame up to the prompt. TimeToLoadScene is 1 second, or 60 frames of 1/60 s,
    // and 600 frames is the limit if the prompt never comes.
    int frames = 0;
    while (prompt->text() != "Click to continue" && frames < 600) {
        e.input().tap();
        e.step(1.0 / 60);
        ++frames;
        ASSERT_EQ(e.sceneName(), "Splash");
    }
    ASSERT_EQ(prompt->text(), "Click to continue");
    EXPECT_GE(frames, 60);  // not before TimeToLoadScene
    // The tap of the frame that showed the prompt counts.
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "Main Menu");
}

TEST_F(SplashScriptTest, LoadWaitsAtThePromptForATap) {
    e.stepSeconds(2);
    ASSERT_EQ(prompt->text(), "Click to continue");
    e.stepSeconds(2);
    EXPECT_EQ(e.sceneName(), "Splash");

    e.input().tap();
    e.step(1.0 / 60);  // the tap allows activation
    EXPECT_EQ(e.sceneName(), "Splash");
    e.step(1.0 / 60);  // the switch happens at the start of the next frame
    EXPECT_EQ(e.sceneHistory(), (std::vector<std::string>{"Splash", "Main Menu"}));
}
