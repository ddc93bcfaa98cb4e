/*
 * Takes the bus over on arrival and holds it until the scene reports that boarding is done.
 * PickWait fills the gauge, sets the bus on the parking pose, opens the door and starts the
 * children; it leaves the bus frozen, the HUD off and the close camera on. Child_Picked starts
 * PickedWait, which reverses exactly those changes, so the two routines must be kept in step.
 * GetcOins can be called independently of both.
 */
#include "gameplay/Pick_Children2.h"

#include "gameplay/CareerStop.h"
#include "progress/UnlockRule.h"
#include "engine/registry.h"

namespace game {

using namespace career;

// PickWait continues from whatever fill it finds, so the empty start is set here.
void Pick_Children2::onFirstFrame() {
    if (auto* g = eng::need(ParkingImage, "Pick_Children2.ParkingImage")) g->fillAmount = 0;
}

void Pick_Children2::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    setHud(false);
    eng::hide(parking, "Pick_Children2.parking");
    // PickWait goes on for many frames after this call returns, so the stop's node has to be able
    // to keep running routines after switchOffStop.
    startRoutine(PickWait());
    switchOffStop(*this, false);
}

eng::Routine Pick_Children2::PickWait() {
    eng::show(Fade, "Pick_Children2.Fade");
    freezeBus(Player_Bus, true, "Pick_Children2.Player_Bus");
    eng::UiImage* gauge = eng::need(ParkingImage, "Pick_Children2.ParkingImage");
    if (gauge) {
        gauge->node().show();
        eng::Ref<eng::UiImage> g(gauge);
        // Each pass advances the gauge by one step per frame, not per second, so the length of the
        // wait depends on the frame rate.
        while (g && gaugeStep(*g)) {
            eng::Log::info("Here");
            co_await eng::WaitFrame{};
        }
    }

    eng::show(ZoomIn, "Pick_Children2.ZoomIn");
    eng::Node* pose = eng::need(Bus_Parking_Pos, "Pick_Children2.Bus_Parking_Pos");
    if (pose) pose->setParent(nullptr);
    if (gauge && ParkingImage) ParkingImage->node().hide();
    setCamera(MainCam, false, "Pick_Children2.MainCam");
    eng::show(Bus_Cam2, "Pick_Children2.Bus_Cam2");
    // Without a pose the bus keeps the spot where it was frozen, and the camera change and door
    // still follow.
    if (eng::Node* bus = eng::need(Player_Bus, "Pick_Children2.Player_Bus"); bus && pose)
        bus->setPose(pose->position(), pose->rotation());
    eng::show(Fade, "Pick_Children2.Fade");
    playDoor(Bus_door_anim, "BusDoorOpen", "Pick_Children2.Bus_door_anim");
    // Two seconds for the door to open before the children set off.
    co_await eng::WaitSeconds{2};

    for (auto& c : Childs) {
        eng::Node* n = c.get();
        if (!n) {
            eng::logMissing("Pick_Children2.Childs entry");
            continue;
        }
        if (auto* m = part<eng::PathMover>(n, "child path mover")) m->setEnabled(true);
        // The flag is set even on a child without a path mover, which then gets the walk flag but
        // is not moved along a path.
        setFlag(n, "Walk", "child");
    }
}

void Pick_Children2::Child_Picked() {
    eng::show(Drop_Point, "Pick_Children2.Drop_Point");
    startRoutine(PickedWait());
}

// The children are hidden as the door begins to close, a second before the view returns to the
// main camera.
eng::Routine Pick_Children2::PickedWait() {
    playDoor(Bus_door_anim, "BusDoorClose", "Pick_Children2.Bus_door_anim");
    for (auto& c : Childs) eng::hide(c, "Pick_Children2.Childs entry");
    co_await eng::WaitSeconds{1};

    eng::show(Fade, "Pick_Children2.Fade");
    // The release, the camera change and the HUD follow one another without a wait, so the bus is
    // not drivable while the close camera is still shown.
    freezeBus(Player_Bus, false, "Pick_Children2.Player_Bus");
    eng::hide(Bus_Cam2, "Pick_Children2.Bus_Cam2");
    eng::hide(ZoomIn, "Pick_Children2.ZoomIn");
    setCamera(MainCam, true, "Pick_Children2.MainCam");
    setHud(true);
}

// No guard: each call pays again.
void Pick_Children2::GetcOins() { startRoutine(CoinsShown()); }

// Payment comes first and does not depend on the display. With waits of 1 and 2 seconds,
// Bus_Iteration becomes 1 about 3 seconds after the coins are stored.
eng::Routine Pick_Children2::CoinsShown() {
    addStoredInt("coins", 30);
    eng::show(coinsText, "Pick_Children2.coinsText");
    eng::show(get_Coins, "Pick_Children2.get_Coins");
    co_await eng::WaitSeconds{1};
    eng::hide(get_Coins, "Pick_Children2.get_Coins");
    co_await eng::WaitSeconds{2};
    eng::hide(coinsText, "Pick_Children2.coinsText");
    Bus_Iteration = 1;
}

// Unlike Pick_Children there is no IsDrop field to set, since the children are hidden in every
// case.
REGISTER_COMPONENT(Pick_Children2) {
    t.field("Bus_door_anim", &Pick_Children2::Bus_door_anim);
    t.field("Childs", &Pick_Children2::Childs);
    t.field("MainCam", &Pick_Children2::MainCam);
    t.field("Bus_Cam2", &Pick_Children2::Bus_Cam2);
    t.field("Player_Bus", &Pick_Children2::Player_Bus);
    t.field("Fade", &Pick_Children2::Fade);
    t.field("coinsText", &Pick_Children2::coinsText);
    t.field("get_Coins", &Pick_Children2::get_Coins);
    t.field("Drop_Point", &Pick_Children2::Drop_Point);
    t.field("parking", &Pick_Children2::parking);
    t.field("ZoomIn", &Pick_Children2::ZoomIn);
    t.field("ParkingImage", &Pick_Children2::ParkingImage);
    t.field("Bus_Parking_Pos", &Pick_Children2::Bus_Parking_Pos);
    t.field("Bus_Iteration", &Pick_Children2::Bus_Iteration);
    t.op("Child_Picked", &Pick_Children2::Child_Picked);
    t.op("GetcOins", &Pick_Children2::GetcOins);
}

}  // namespace game
