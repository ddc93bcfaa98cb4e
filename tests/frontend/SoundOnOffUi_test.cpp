/*
 * Checks that a click on the sound button flips the listener's pause, writes the matching setting
 * and swaps the sprite, and that the first two still happen when the button reference is missing.
 */
#include "frontend/SoundOnOffUi.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

using namespace eng;

TEST(SoundOnOffUiTest, ClicksFlipThePauseStoreAndSprite) {
    Engine e;
    Sprite* on = e.assets().sprite("soundOn");
    Sprite* off = e.assets().sprite("soundOff");
    // A third sprite, so that an untouched image can be told from one set to on or off.
    Sprite* initial = e.assets().sprite("sceneIcon");
    UiImage* image = nullptr;
    game::SoundOnOffUi* ui = nullptr;
    e.openScene("menu", [&](Engine& en) {
        Node* b = en.createNode("SoundButton");
        image = b->add<UiImage>([&](UiImage& i) { i.sprite = initial; });
        ui = b->add<game::SoundOnOffUi>([&](game::SoundOnOffUi& s) {
            s.SoundOnSprite = on;
            s.SoundOffSprite = off;
            s.SoundButton = b;
        });
    });
    e.step(1.0 / 60);
    EXPECT_EQ(image->sprite, initial);  // not set until the first click

    // This click goes through the registry by method name, so it also checks that the method can
    // be found there; the later ones call it directly.
    EXPECT_TRUE(invoke(*ui, "SoundOnOffSprite"));
    EXPECT_TRUE(e.listener().paused);
    EXPECT_EQ(e.store().readInt("SoundOnOrOff"), 0);
    EXPECT_EQ(image->sprite, off);

    ui->SoundOnOffSprite();
    EXPECT_FALSE(e.listener().paused);
    EXPECT_EQ(e.store().readInt("SoundOnOrOff"), 1);
    EXPECT_EQ(image->sprite, on);

    // Without its button the setting still switches.
    Log::clear();
    // With the reference gone there is no image to update, so an error is logged instead.
    ui->SoundButton.reset();
    ui->SoundOnOffSprite();
    EXPECT_TRUE(e.listener().paused);
    EXPECT_EQ(e.store().readInt("SoundOnOrOff"), 0);
    EXPECT_TRUE(Log::has(LogLevel::Error, "Missing reference: SoundOnOffUi.SoundButton"));
}
