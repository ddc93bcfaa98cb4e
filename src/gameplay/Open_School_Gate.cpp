/*
 * Switches on the gate's own animator when a body tagged "Player" enters, ignores other bodies,
 * and logs the animator as missing if there is none.
 */
#include "gameplay/Open_School_Gate.h"

#include "packages/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

void Open_School_Gate::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    if (auto* a = get<eng::Animator>())
        a->setEnabled(true);
    else
        eng::logMissing("Open_School_Gate: own animator");
}

REGISTER_COMPONENT(Open_School_Gate) {}

}  // namespace game
