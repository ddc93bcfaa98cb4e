/*
 * Runs a stop in two halves with an open gap between them. The bus's arrival starts PickWait,
 * which freezes and places the bus, changes the camera and sends the children walking, then ends
 * with the bus still frozen. Only Child_Picked, through PickedWait, gives back the camera, the HUD
 * and the driving buttons, so whatever the first half switches the second has to switch back. The
 * coin payment runs as a separate routine and waits for neither half.
 */
#include "gameplay/Pick_Children.h"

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

// The gauge has to be emptied here because PickWait only steps it onward and never resets it.
void Pick_Children::onFirstFrame() {
    if (auto* g = eng::need(ParkingImage, "Pick_Children.ParkingImage")) g->fillAmount = 0;
}

void Pick_Children::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    setHud(false);
    eng::hide(parking, "Pick_Children.parking");
    startRoutine(PickWait());
    switchOffStop(*this, false);  // the marker stays drawn
}

eng::Routine Pick_Children::PickWait() {
    eng::show(Fade, "Pick_Children.Fade");
    freezeBus(Player_Bus, true, "Pick_Children.Player_Bus");
    eng::UiImage* gauge = eng::need(ParkingImage, "Pick_Children.ParkingImage");
    if (gauge) {
        gauge->node().show();
        // The gauge is held through a Ref and tested again each frame, so the wait ends if the
        // image disappears meanwhile. Without a gauge there is no wait at all.
        eng::Ref<eng::UiImage> g(gauge);
        while (g && gaugeStep(*g)) co_await eng::WaitFrame{};
    }

    eng::show(ZoomIn, "Pick_Children.ZoomIn");
    parkLights(true);
    eng::Node* pose = eng::need(Bus_Parking_Pos, "Pick_Children.Bus_Parking_Pos");
    // The pose is taken out of its parent before it is read below, so later moves of that parent
    // leave it alone.
    if (pose) pose->setParent(nullptr);
    // ParkingImage is tested afresh because the raw gauge pointer may have gone stale during the
    // wait; gauge itself only tells that the image was shown.
    if (gauge && ParkingImage) ParkingImage->node().hide();
    setCamera(MainCam, false, "Pick_Children.MainCam");
    eng::show(Bus_Cam2, "Pick_Children.Bus_Cam2");
    // The bus is moved only if both it and the pose exist; otherwise it stays where it was frozen
    // and the boarding goes on.
    if (eng::Node* bus = eng::need(Player_Bus, "Pick_Children.Player_Bus"); bus && pose)
        bus->setPose(pose->position(), pose->rotation());
    eng::show(Fade, "Pick_Children.Fade");
    setDrivingButtons(false);
    playDoor(Bus_door_anim, "BusDoorOpen", "Pick_Children.Bus_door_anim");
    // The door gets two seconds to open before the first child starts to walk.
    co_await eng::WaitSeconds{2};

    // A missing entry is logged and skipped, so one gap in the list does not keep the other
    // children from boarding.
    for (auto& c : Childs) {
        eng::Node* n = c.get();
        if (!n) {
            eng::logMissing("Pick_Children.Childs entry");
            continue;
        }
        if (IsDrop) n->show();
        if (auto* m = part<eng::PathMover>(n, "child path mover")) m->setEnabled(true);
        setFlag(n, "Walk", "child");
    }
}

// The drop point appears at once, while the bus stays frozen for another second until PickedWait
// releases it.
void Pick_Children::Child_Picked() {
    eng::show(Drop_Point, "Pick_Children.Drop_Point");
    startRoutine(PickedWait());
}

eng::Routine Pick_Children::PickedWait() {
    playDoor(Bus_door_anim, "BusDoorClose", "Pick_Children.Bus_door_anim");
    for (auto& c : Childs) {
        eng::Node* n = c.get();
        if (!n) {
            eng::logMissing("Pick_Children.Childs entry");
            continue;
        }
        if (IsDrop) {  // they stay where they are, still
            if (auto* m = part<eng::PathMover>(n, "child path mover")) m->setEnabled(false);
            if (auto* a = part<eng::Animator>(n, "child animator")) a->setEnabled(false);
        } else {
            n->hide();
        }
    }
    co_await eng::WaitSeconds{1};

    // From here on PickWait's changes are undone without a further wait, so the driver gets the
    // bus, buttons and view back together.
    parkLights(false);
    eng::show(Fade, "Pick_Children.Fade");
    freezeBus(Player_Bus, false, "Pick_Children.Player_Bus");
    setDrivingButtons(true);
    eng::hide(Bus_Cam2, "Pick_Children.Bus_Cam2");
    eng::hide(ZoomIn, "Pick_Children.ZoomIn");
    setCamera(MainCam, true, "Pick_Children.MainCam");
    setHud(true);
}

// No guard: each call pays again.
void Pick_Children::GetcOins() { startRoutine(CoinsShown()); }

// The coins are stored before the first wait, so a routine cut short has still paid. get_Coins
// disappears after 1 second and coinsText after 1 + 2 = 3 seconds.
eng::Routine Pick_Children::CoinsShown() {
    addStoredInt("coins", 30);
    eng::show(coinsText, "Pick_Children.coinsText");
    eng::show(get_Coins, "Pick_Children.get_Coins");
    co_await eng::WaitSeconds{1};
    eng::hide(get_Coins, "Pick_Children.get_Coins");
    co_await eng::WaitSeconds{2};
    eng::hide(coinsText, "Pick_Children.coinsText");
    Bus_Iteration = 1;
}

// Child_Picked and GetcOins are registered as operations because the scene calls them; renaming
// either string breaks those calls.
REGISTER_COMPONENT(Pick_Children) {
    t.field("Bus_door_anim", &Pick_Children::Bus_door_anim);
    t.field("Childs", &Pick_Children::Childs);
    t.field("MainCam", &Pick_Children::MainCam);
    t.field("Bus_Cam2", &Pick_Children::Bus_Cam2);
    t.field("Player_Bus", &Pick_Children::Player_Bus);
    t.field("Fade", &Pick_Children::Fade);
    t.field("coinsText", &Pick_Children::coinsText);
    t.field("get_Coins", &Pick_Children::get_Coins);
    t.field("Drop_Point", &Pick_Children::Drop_Point);
    t.field("parking", &Pick_Children::parking);
    t.field("ZoomIn", &Pick_Children::ZoomIn);
    t.field("ParkingImage", &Pick_Children::ParkingImage);
    t.field("Bus_Parking_Pos", &Pick_Children::Bus_Parking_Pos);
    t.field("Bus_Iteration", &Pick_Children::Bus_Iteration);
    t.field("IsDrop", &Pick_Children::IsDrop);
    t.op("Child_Picked", &Pick_Children::Child_Picked);
    t.op("GetcOins", &Pick_Children::GetcOins);
}

}  // namespace game
