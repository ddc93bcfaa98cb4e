/*
 * Checks that the back key opens the quit prompt and a second press leaves it open, that No closes
 * it without quitting, and that Yes asks the app to quit.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "progress/QuitScript.h"

using namespace eng;

TEST(QuitScriptTest, BackKeyOpensThePromptAndButtonsAnswerIt) {
    Engine e;
    Node* prompt = nullptr;
    game::QuitScript* q = nullptr;
    e.openScene("menu", [&](Engine& en) {
        prompt = en.createNode("QuitPanel");
        // The prompt is created first, so its pointer is ready to be handed over here.
        q = en.createNode("Quit")->add<game::QuitScript>([&](game::QuitScript& s) { s.quit = prompt; });
    });
    e.step(1.0 / 60);
    EXPECT_FALSE(prompt->shown());

    e.input().tapKey(Key::Escape);
    e.step(1.0 / 60);
    EXPECT_TRUE(prompt->shown());
    e.input().tapKey(Key::Escape);  // pressed again while shown: stays
    e.step(1.0 / 60);
    EXPECT_TRUE(prompt->shown());

    q->NoClick();
    EXPECT_FALSE(prompt->shown());
    EXPECT_FALSE(e.app().quitRequested());
    q->YesClick();
    EXPECT_TRUE(e.app().quitRequested());
}
