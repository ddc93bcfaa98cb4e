/*
 * Drives two sets of barrier animators and a list of vehicles from one contact with the player.
 * The first frame puts one set into its initial state; the arrival then plays that same state on
 * the other set and the closing state on the first, before the vehicles start.
 */
#include "gameplay/Wait_For_Traffic_Cross.h"

#include "packages/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

namespace {
// Stops at the first missing entry and returns false, with the animators before it already
// playing. An empty list counts as success.
bool playAll(const std::vector<eng::Ref<eng::Animator>>& list, const char* state, const char* what) {
    for (auto& a : list) {
        if (!a) {
            eng::logMissing(what);
            return false;
        }
        // Enabled first, as a disabled animator would not advance the state.
        a->setEnabled(true);
        a->play(state);
    }
    return true;
}
}  // namespace

void Wait_For_Traffic_Cross::onFirstFrame() { playAll(GateClose, "Berrier", "Wait_For_Traffic_Cross.GateClose entry"); }

// A missing piece is a scene fault: the rest of the arrival is skipped.
void Wait_For_Traffic_Cross::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    eng::RigidBody* body = other.body();
    if (!body) return eng::logMissing("Wait_For_Traffic_Cross: rigid body of the bus");
    // Setting and clearing the flag in one step stops the bus dead.
    body->setKinematic(true);
    body->setKinematic(false);
    if (!eng::need(WaitPng, "Wait_For_Traffic_Cross.WaitPng")) return;
    WaitPng->show();
    if (!playAll(GateOpen, "Berrier", "Wait_For_Traffic_Cross.GateOpen entry")) return;
    if (!playAll(GateClose, "BerrierClose", "Wait_For_Traffic_Cross.GateClose entry")) return;
    // Vehicles ahead of a missing entry are already moving when the loop gives up.
    for (auto& m : AIVehicles) {
        if (!m) return eng::logMissing("Wait_For_Traffic_Cross.AIVehicles entry");
        m->setEnabled(true);
        m->StartMove();
    }
    auto* box = get<eng::BoxCollider>();
    if (!box) return eng::logMissing("Wait_For_Traffic_Cross: own box collider");
    // Reached only when every earlier step succeeded; after an early return the box stays on and a
    // new contact runs the arrival again.
    box->setEnabled(false);  // the crossing holds the bus once
}

REGISTER_COMPONENT(Wait_For_Traffic_Cross) {
    t.field("WaitPng", &Wait_For_Traffic_Cross::WaitPng);
    t.field("GateOpen", &Wait_For_Traffic_Cross::GateOpen);
    t.field("GateClose", &Wait_For_Traffic_Cross::GateClose);
    t.field("AIVehicles", &Wait_For_Traffic_Cross::AIVehicles);
}

}  // namespace game
