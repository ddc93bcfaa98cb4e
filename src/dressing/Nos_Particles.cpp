/*
 * Only polls the key and writes a log line; it registers no fields or operations.
 */
#include "dressing/Nos_Particles.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void Nos_Particles::onFrame() {
    if (eng::engine().input().keyHeld(eng::Key::N)) eng::Log::info("N Pressed");
}

REGISTER_COMPONENT(Nos_Particles) {}

}  // namespace game
