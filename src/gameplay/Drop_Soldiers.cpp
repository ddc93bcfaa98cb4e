/*
 * Runs a soldier drop and the end of the level that follows. Entry starts DropWait, which freezes
 * the bus, changes to its close-up camera and sets the soldiers moving; Soldiers_Droped starts
 * DropedWait, which stops them, frees the bus and brings up the completion panel. GetcOins pays
 * and shows the coins independently of both. The bus and its camera come from
 * Bus_Colliders::instance, which has to be set before the first frame here.
 */
#include "gameplay/Drop_Soldiers.h"

#include "gameplay/Bus_Colliders.h"
#include "gameplay/CareerStop.h"
#include "gameplay/Game_Manager.h"
#include "engine/registry.h"
#include "progress/UnlockRule.h"

namespace game {

using namespace career;

void Drop_Soldiers::onFirstFrame() {
    // Replaces a bus set in the scene; if there is no instance, the scene's own reference stays in
    // use.
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) Player_Bus = &bc->node();
}

void Drop_Soldiers::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    narrate(4, 1);
    startRoutine(DropWait());
    // Keeps a later entry from starting a second DropWait, while the node stays active for the
    // routines.
    switchOffStop(*this, true);
}

eng::Routine Drop_Soldiers::DropWait() {
    freezeBus(Player_Bus, true, "Drop_Soldiers.Player_Bus");
    eng::show(Fade, "Drop_Soldiers.Fade");
    setCamera(MainCam, false, "Drop_Soldiers.MainCam");
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) setCamera(bc->Cam2, true, "Bus_Colliders.Cam2");
    for (auto& s : Soldiers) {
        eng::Node* n = s.get();
        if (!n) {
            eng::logMissing("Drop_Soldiers.Soldiers entry");
            continue;
        }
        n->show();
        // The capsule is off while the soldier follows the path; DropedWait switches it on again.
        if (auto* c = part<eng::CapsuleCollider>(n, "soldier capsule collider")) c->setEnabled(false);
        if (auto* m = part<eng::PathMover>(n, "soldier path mover")) m->setEnabled(true);
    }
    narrate(9, 0);
    co_await eng::WaitSeconds{1};
    eng::hide(Fade, "Drop_Soldiers.Fade");
}

void Drop_Soldiers::Soldiers_Droped() { startRoutine(DropedWait()); }

eng::Routine Drop_Soldiers::DropedWait() {
    eng::show(Fade, "Drop_Soldiers.Fade");
    co_await eng::WaitSeconds{0};
    for (auto& s : Soldiers) {
        eng::Node* n = s.get();
        if (!n) {
            eng::logMissing("Drop_Soldiers.Soldiers entry");
            continue;
        }
        // Undoes what DropWait did to each soldier: the capsule comes back, the mover stops and
        // the Idle flag is set.
        if (auto* c = part<eng::CapsuleCollider>(n, "soldier capsule collider")) c->setEnabled(true);
        if (auto* m = part<eng::PathMover>(n, "soldier path mover")) m->Stop();
        setFlag(n, "Idle", "soldier");
    }
    freezeBus(Player_Bus, false, "Drop_Soldiers.Player_Bus");
    narrate(5, 1);
    if (auto* bc = eng::need(Bus_Colliders::instance, "Bus_Colliders instance")) setCamera(bc->Cam2, false, "Bus_Colliders.Cam2");
    eng::Node* cam = eng::need(DestroyCam, "Drop_Soldiers.DestroyCam");
    eng::Node* bus = eng::need(Player_Bus, "Drop_Soldiers.Player_Bus");
    // Both references are looked up before this test, so if both are absent each gets its own
    // error line. The copy is placed at the bus but does not take over its rotation.
    if (cam && bus) eng::engine().copy(*cam, bus->position(), eng::Quat::identity());
    eng::hide(Fade, "Drop_Soldiers.Fade");
    // Drop_Point is this class's own field here, not the class of the same name.
    eng::hide(Drop_Point, "Drop_Soldiers.Drop_Point");
    if (auto* gm = eng::need(Game_Manager::instance, "Game_Manager instance")) gm->calculateScoreOnMissionComlplete();
    co_await eng::WaitSeconds{3};
    // Raised before the panel appears, so a choice made there already finds the counter updated.
    raiseUnlockCounter(3, "CareerUnlock");
    completionBanners();
    eng::show(CompletePenal, "Drop_Soldiers.CompletePenal");
}

// No guard: each call pays again.
void Drop_Soldiers::GetcOins() { startRoutine(CoinsShown()); }

eng::Routine Drop_Soldiers::CoinsShown() {
    // The coins are added before anything is shown; the rest is display. get_Coins stays up for 1
    // second and coinsText for 1 + 2 = 3 seconds.
    addStoredInt("TotalCoins", 499);
    eng::show(coinsText, "Drop_Soldiers.coinsText");
    eng::show(get_Coins, "Drop_Soldiers.get_Coins");
    co_await eng::WaitSeconds{1};
    eng::hide(get_Coins, "Drop_Soldiers.get_Coins");
    co_await eng::WaitSeconds{2};
    eng::hide(coinsText, "Drop_Soldiers.coinsText");
}

REGISTER_COMPONENT(Drop_Soldiers) {
    t.field("Soldiers", &Drop_Soldiers::Soldiers);
    t.field("MainCam", &Drop_Soldiers::MainCam);
    t.field("DestroyCam", &Drop_Soldiers::DestroyCam);
    t.field("Player_Bus", &Drop_Soldiers::Player_Bus);
    t.field("Fade", &Drop_Soldiers::Fade);
    t.field("coinsText", &Drop_Soldiers::coinsText);
    t.field("get_Coins", &Drop_Soldiers::get_Coins);
    t.field("Drop_Point", &Drop_Soldiers::Drop_Point);
    t.field("CompletePenal", &Drop_Soldiers::CompletePenal);
    t.op("Soldiers_Droped", &Drop_Soldiers::Soldiers_Droped);
    t.op("GetcOins", &Drop_Soldiers::GetcOins);
}

}  // namespace game
