/*
 * Looks the shared sound object up by name at each press, keeping no pointer between presses; if
 * it or its audio source is missing, an error is logged instead.
 */
#include "frontend/Button_Sound.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void Button_Sound::onPointerDown() {
    eng::Node* n = eng::engine().findByName("Button_Sound");
    auto* audio = n ? n->get<eng::AudioSource>() : nullptr;
    if (!audio) {
        eng::Log::error("Button_Sound: no \"Button_Sound\" object with an audio source");
        return;
    }
    audio->play();
}

void Button_Sound::onPointerUp() {}

REGISTER_COMPONENT(Button_Sound) {}

}  // namespace game
