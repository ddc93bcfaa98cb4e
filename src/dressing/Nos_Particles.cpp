#include "dressing/Nos_Particles.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace game {

void Nos_Particles::onFrame() {
    if (eng::engine().input().keyHeld(eng::Key::N)) eng::Log::info("N Pressed");
}

REGISTER_COMPONENT(Nos_Particles) {}

}  // namespace game
