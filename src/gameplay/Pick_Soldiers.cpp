/*
 * Boards soldiers in a cutaway that starts the moment the bus arrives, with no gauge and no
 * parking pose. PickWait freezes the bus, hands the view to the camera kept by Bus_Colliders and
 * sets the soldiers walking; Soldiers_Picked later starts PickedWait, which hides them and returns
 * bus and view. Bus_Iteration links the coin payment to the arrival: once CoinsShown has set it, a
 * further arrival also raises the "Pick2" flags. Both routines rely on the Bus_Colliders instance
 * for the camera.
 */
#include "gameplay/Pick_Soldiers.h"

#include "gameplay/Bus_Colliders.h"
#include "gameplay/CareerStop.h"
#include "progress/UnlockRule.h"
#include "engine/registry.h"

namespace game {

using namespace career;

void Pick_Soldiers::onFirstFrame() {
    // The bus is the node that carries Bus_Colliders, whatever the scene assigned; without an
    // instance the assigned node is kept.
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) Player_Bus = &bc->node();
}

void Pick_Soldiers::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    // The checkpoint is optional: a stop without one logs nothing.
    if (eng::Node* c = CheckPoint.get()) c->hide();
    narrate(2, 1);
    startRoutine(PickWait());
    // CoinsShown sets Bus_Iteration only at its end, so an arrival within about 3 seconds of the
    // payment still counts as a first one.
    if (Bus_Iteration >= 1) {  // a repeated arrival after the coins were paid
        if (auto* a = eng::need(Bus_anim, "Pick_Soldiers.Bus_anim")) a->setFlag("Pick2", true);
        setFlag(Player_Bus.get(), "Pick2", "Pick_Soldiers.Player_Bus");
    }
    narrate(9, 0);
    // The children's stops pass false here to keep their marker drawn; this one passes true.
    switchOffStop(*this, true);
}

eng::Routine Pick_Soldiers::PickWait() {
    freezeBus(Player_Bus, true, "Pick_Soldiers.Player_Bus");
    eng::show(Fade, "Pick_Soldiers.Fade");
    if (auto* a = eng::need(Bus_anim, "Pick_Soldiers.Bus_anim")) a->setEnabled(true);
    setCamera(MainCam, false, "Pick_Soldiers.MainCam");
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) setCamera(bc->Cam2, true, "Bus_Colliders.Cam2");
    for (auto& s : Soldiers) {
        eng::Node* n = s.get();
        if (!n) {
            eng::logMissing("Pick_Soldiers.Soldiers entry");
            continue;
        }
        // With its capsule off, a walking soldier cannot collide with the bus or the others on the
        // way.
        if (auto* c = part<eng::CapsuleCollider>(n, "soldier capsule collider")) c->setEnabled(false);
        if (auto* a = part<eng::Animator>(n, "soldier animator")) {
            a->setEnabled(true);
            a->setFlag("Walk", true);
        }
        if (auto* m = part<eng::PathMover>(n, "soldier path mover")) m->setEnabled(true);
    }
    // The fade object stays up for one second over the camera change and the soldiers' first
    // steps.
    co_await eng::WaitSeconds{1};
    eng::hide(Fade, "Pick_Soldiers.Fade");
}

void Pick_Soldiers::Soldiers_Picked() { startRoutine(PickedWait()); }

eng::Routine Pick_Soldiers::PickedWait() {
    eng::show(Fade, "Pick_Soldiers.Fade");
    co_await eng::WaitSeconds{0};
    // The soldiers are hidden while the bus is still frozen, so it cannot drive off with them
    // standing outside.
    for (auto& s : Soldiers) eng::hide(s, "Pick_Soldiers.Soldiers entry");
    freezeBus(Player_Bus, false, "Pick_Soldiers.Player_Bus");
    narrate(3, 2);
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) setCamera(bc->Cam2, false, "Bus_Colliders.Cam2");
    setCamera(MainCam, true, "Pick_Soldiers.MainCam");
    eng::hide(Fade, "Pick_Soldiers.Fade");
    // The drop point comes last, once the bus is free, whereas the children's stops show theirs
    // before the door closes.
    eng::show(Drop_Point, "Pick_Soldiers.Drop_Point");
}

// No guard: each call pays again.
void Pick_Soldiers::GetcOins() { startRoutine(CoinsShown()); }

eng::Routine Pick_Soldiers::CoinsShown() {
    // The 499 goes into "TotalCoins", a different stored value from the "coins" that the
    // children's stops pay into.
    addStoredInt("TotalCoins", 499);
    eng::show(coinsText, "Pick_Soldiers.coinsText");
    eng::show(get_Coins, "Pick_Soldiers.get_Coins");
    co_await eng::WaitSeconds{1};
    eng::hide(get_Coins, "Pick_Soldiers.get_Coins");
    co_await eng::WaitSeconds{2};
    eng::hide(coinsText, "Pick_Soldiers.coinsText");
    Bus_Iteration = 1;
}

// The Bus_Iteration given by the scene decides whether the very first arrival already counts as a
// repeated one.
REGISTER_COMPONENT(Pick_Soldiers) {
    t.field("Bus_anim", &Pick_Soldiers::Bus_anim);
    t.field("Soldiers", &Pick_Soldiers::Soldiers);
    t.field("MainCam", &Pick_Soldiers::MainCam);
    t.field("Player_Bus", &Pick_Soldiers::Player_Bus);
    t.field("Fade", &Pick_Soldiers::Fade);
    t.field("coinsText", &Pick_Soldiers::coinsText);
    t.field("get_Coins", &Pick_Soldiers::get_Coins);
    t.field("Drop_Point", &Pick_Soldiers::Drop_Point);
    t.field("CheckPoint", &Pick_Soldiers::CheckPoint);
    t.field("Bus_Iteration", &Pick_Soldiers::Bus_Iteration);
    t.op("Soldiers_Picked", &Pick_Soldiers::Soldiers_Picked);
    t.op("GetcOins", &Pick_Soldiers::GetcOins);
}

}  // namespace game
