/*
 * Toggles sound from the listener's current pause flag, not from the stored value. Each press
 * updates the flag and the store together, so that SoundManager restores the same state when it is
 * next created, and then passes the matching sprite to showSprite.
 */
#include "frontend/SoundOnOffUi.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

void SoundOnOffUi::SoundOnOffSprite() {
    eng::AudioListener& listener = eng::engine().listener();
    // Stores 1 for sound on and 0 for off; SoundManager pauses on anything but 1.
    if (listener.paused) {
        listener.paused = false;
        eng::store().writeInt("SoundOnOrOff", 1);
        showSprite(SoundOnSprite);
    } else {
        eng::store().writeInt("SoundOnOrOff", 0);
        listener.paused = true;
        showSprite(SoundOffSprite);
    }
}

// The setting is switched even when the button's image is missing.
void SoundOnOffUi::showSprite(eng::Sprite* s) {
    eng::Node* button = eng::need(SoundButton, "SoundOnOffUi.SoundButton");
    if (!button) return;
    if (auto* image = button->get<eng::UiImage>())
        image->sprite = s;
    else
        eng::Log::error("SoundOnOffUi.SoundButton has no image");
}

REGISTER_COMPONENT(SoundOnOffUi) {
    t.field("SoundOnSprite", &SoundOnOffUi::SoundOnSprite);
    t.field("SoundOffSprite", &SoundOnOffUi::SoundOffSprite);
    t.field("SoundButton", &SoundOnOffUi::SoundButton);
    t.op("SoundOnOffSprite", &SoundOnOffUi::SoundOnOffSprite);
}

}  // namespace game
