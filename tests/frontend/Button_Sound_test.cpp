/*
 * Sends presses and releases to a button and counts the plays of an audio source on a separate
 * object. A press adds one play and a release none; with that object hidden, a press plays nothing
 * and leaves one log line.
 */
#include "frontend/Button_Sound.h"

#include <gtest/gtest.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using namespace eng;

TEST(Button_SoundTest, PressPlaysTheSharedClickReleaseDoesNothing) {
    Engine e;
    Node* button = nullptr;
    AudioSource* click = nullptr;
    e.openScene("menu", [&](Engine& en) {
        click = en.createNode("Button_Sound")->add<AudioSource>();
        button = en.createNode("Play");
        button->add<UiButton>();
        button->add<game::Button_Sound>();
    });
    pointerDownOn(*button);
    EXPECT_EQ(click->playCount(), 1);
    pointerUpOn(*button);
    EXPECT_EQ(click->playCount(), 1);
    pointerDownOn(*button);
    EXPECT_EQ(click->playCount(), 2);

    // Empties the log so that the single line counted below comes from the press that follows.
    Log::clear();
    click->node().hide();  // the shared sound object is not found while hidden
    pointerDownOn(*button);
    EXPECT_EQ(click->playCount(), 2);
    EXPECT_EQ(Log::lines().size(), 1u);
}
