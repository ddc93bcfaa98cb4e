/*
 * Contact with the player starts a short routine that shows the sign, waits, then hides it and
 * enables the door's animator.
 */
#include "gameplay/WaitForOpenGate.h"

#include "packages/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

namespace {
void switchOff(eng::Component& self) {
    if (auto* box = self.get<eng::BoxCollider>())
        box->setEnabled(false);
    else
        eng::logMissing("WaitForOpenGate: own box collider");
}
}  // namespace

void WaitForOpenGate::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    // Switched off before the routine starts, so a second contact during the wait cannot start
    // another one.
    switchOff(*this);
    eng::Log::info("OpenGate");
    startRoutine(OpenGate());
}

eng::Routine WaitForOpenGate::OpenGate() {
    eng::show(WaitPng, "WaitForOpenGate.WaitPng");
    co_await eng::WaitSeconds{0.5};
    setEnabled(false);  // the routine goes on
    switchOff(*this);
    eng::hide(WaitPng, "WaitForOpenGate.WaitPng");
    // Comes after the sign is hidden, so a missing animator does not leave the sign up.
    if (auto* a = eng::need(DoorOpen, "WaitForOpenGate.DoorOpen")) a->setEnabled(true);
}

REGISTER_COMPONENT(WaitForOpenGate) {
    t.field("WaitPng", &WaitForOpenGate::WaitPng);
    t.field("DoorOpen", &WaitForOpenGate::DoorOpen);
}

}  // namespace game
