/*
 * Makes the component that last reached its first frame available globally.
 */
#include "gameplay/Varnok_Bus.h"

#include "engine/registry.h"

namespace game {

void Varnok_Bus::onFirstFrame() { instance = this; }

REGISTER_COMPONENT(Varnok_Bus) { t.field("Cam2", &Varnok_Bus::Cam2); }

}  // namespace game
