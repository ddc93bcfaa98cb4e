/*
 * Plays the final stop in two halves. onBodyEnter freezes the bus and starts dropwait, which opens
 * the door, changes cameras and brings out the children after three seconds. Level_Complete pays,
 * mutes the sound and starts CompleteWait, which closes the door and shows the panel three seconds
 * later. Nothing here ties the halves together, so the caller must keep their order and call
 * Level_Complete once: each call pays again.
 */
#include "gameplay/Drop_Point.h"

#include "gameplay/CareerStop.h"
#include "progress/UnlockRule.h"
#include "gameplay/Player_Bus_Script.h"
#include "engine/registry.h"

namespace game {

using namespace career;

namespace {
void parkLights(bool on) {
    if (auto* p = eng::need(Player_Bus_Script::instance, "Player_Bus_Script instance")) on ? p->ParkLightOn() : p->ParkLightOff();
}
}  // namespace

void Drop_Point::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    setHud(false);
    eng::hide(DropParking, "Drop_Point.DropParking");
    eng::show(Fade, "Drop_Point.Fade");
    freezeBus(Player_Bus, true, "Drop_Point.Player_Bus");
    startRoutine(dropwait());
    // Collider and renderer go off but the node stays active, because this component still has its
    // routines and Level_Complete to run.
    switchOffStop(*this, true);
}

eng::Routine Drop_Point::dropwait() {
    playDoor(Bus_Door, "BusDoorOpen", "Drop_Point.Bus_Door");
    parkLights(true);
    eng::show(ZoomIn, "Drop_Point.ZoomIn");
    setDrivingButtons(false);
    setCamera(MainCam, false, "Drop_Point.MainCam");
    eng::show(Bus_Cam2, "Drop_Point.Bus_Cam2");
    co_await eng::WaitSeconds{3};
    for (auto& c : Drop_Childs) {
        eng::Node* n = c.get();
        if (!n) {
            eng::logMissing("Drop_Point.Drop_Childs entry");
            // A gap in the list is skipped so that the remaining children still get out.
            continue;
        }
        n->show();
        setFlag(n, "Walk", "child");
    }
    // Hidden after the loop, so the children are shown and set walking while Fade is still up.
    eng::hide(Fade, "Drop_Point.Fade");
}

// The sound stays off after the level; whatever comes next turns it on again.
void Drop_Point::Level_Complete() {
    // Two separate counters are paid: 30 go to "coins" here, whose result is put in the text, and
    // 833 go to "TotalCoins" in CompleteWait.
    std::int32_t coins = addStoredInt("coins", 30);
    if (auto* t = eng::need(total_Coins_Text, "Drop_Point.total_Coins_Text")) t->setText(std::to_string(coins));
    eng::engine().listener().volume = 0;
    if (auto* g = controller()) g->calculateScoreOnMissionComlplete();
    eng::show(coinsText, "Drop_Point.coinsText");
    eng::show(get_Coins, "Drop_Point.get_Coins");
    startRoutine(CompleteWait());
}

eng::Routine Drop_Point::CompleteWait() {
    playDoor(Bus_Door, "BusDoorClose", "Drop_Point.Bus_Door");
    // Paid ahead of the wait, so a routine cut short during the three seconds has already added
    // the coins.
    addStoredInt("TotalCoins", 833);
    parkLights(false);
    co_await eng::WaitSeconds{3};
    eng::hide(BUS_UI, "Drop_Point.BUS_UI");
    for (auto& c : Drop_Childs) eng::hide(c, "Drop_Point.Drop_Childs entry");
    eng::show(Complete_Penal, "Drop_Point.Complete_Penal");
    completionBanners();
}

REGISTER_COMPONENT(Drop_Point) {
    t.field("Bus_Door", &Drop_Point::Bus_Door);
    t.field("Drop_Childs", &Drop_Point::Drop_Childs);
    t.field("MainCam", &Drop_Point::MainCam);
    t.field("Bus_Cam2", &Drop_Point::Bus_Cam2);
    t.field("Player_Bus", &Drop_Point::Player_Bus);
    t.field("Fade", &Drop_Point::Fade);
    t.field("Complete_Penal", &Drop_Point::Complete_Penal);
    t.field("BUS_UI", &Drop_Point::BUS_UI);
    t.field("coinsText", &Drop_Point::coinsText);
    t.field("get_Coins", &Drop_Point::get_Coins);
    t.field("DropParking", &Drop_Point::DropParking);
    t.field("ZoomIn", &Drop_Point::ZoomIn);
    t.field("total_Coins_Text", &Drop_Point::total_Coins_Text);
    t.op("Level_Complete", &Drop_Point::Level_Complete);
}

}  // namespace game
