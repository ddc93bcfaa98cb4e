// The parking watcher starts on the first "Parking" volume the bus enters and
// keeps testing that spot every frame, even after the bus has left the
// volume again; the first frame in which the bus's box lies inside the spot's
// box ends it. From that frame the closing sequence takes two seconds of game
// time before the end-of-level camera is shown.

#include "gameplay/Player_Bus_Script.h"

#include "gameplay/Boundsxtension.h"
#include "gameplay/Global_Game_Objects.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "packages/vehicle.h"

namespace game {

namespace {
// Sets one state on a whole lamp list; `what` is the label passed along with each entry, and an
// empty list does nothing.
void setAll(const std::vector<eng::Ref<eng::Node>>& lamps, bool on, const char* what) {
    for (auto& l : lamps) eng::setShown(l, on, what);
}
}  // namespace

void Player_Bus_Script::ParkLightOn() {
    setAll(LeftIndicatorLights, true, "Player_Bus_Script.LeftIndicatorLights entry");
    setAll(RightIndicatorLights, true, "Player_Bus_Script.RightIndicatorLights entry");
}

void Player_Bus_Script::ParkLightOff() {
    setAll(LeftIndicatorLights, false, "Player_Bus_Script.LeftIndicatorLights entry");
    setAll(RightIndicatorLights, false, "Player_Bus_Script.RightIndicatorLights entry");
}

// Publishes the bus for other components and replaces any BusCollider set earlier with the box
// found on this object, the one WatchParking measures.
void Player_Bus_Script::onFirstFrame() {
    instance = this;
    BusCollider = get<eng::BoxCollider>();
    startRoutine(FindParkingLogo());
}

// The field keeps its earlier value for the first second and is then overwritten by the search
// result, even when nothing carries the tag. WatchParking hides whatever it holds when the bus is
// parked.
eng::Routine Player_Bus_Script::FindParkingLogo() {
    co_await eng::WaitSeconds{1};
    BusParkingLogo = engine().findByTag("BusParkingLogo");
}

// Sorts contacts by the tag of the object that was hit. A tag matches one branch at most, and an
// object with some other tag is ignored.
void Player_Bus_Script::onBodyEnter(eng::Collider& other) {
    eng::Node& obj = other.node();
    const std::string& tag = obj.tag();
    if (tag == "Destroy") {
        obj.destroy();
    } else if (tag == "Parking" && !boundsRoutine) {
        // With a watcher handle already held, a later "Parking" volume falls through to no action:
        // a bus that enters spot A and then spot B is still tested against A alone.
        boundsRoutine = startRoutine(WatchParking(&other));
    } else if (tag == "Hurdle") {
        obj.setTag("Untagged");  // each obstacle counts once
        engine().app().vibrate();
        if (auto* shaker = eng::need(_shakeInstance, "Player_Bus_Script._shakeInstance"))
            shaker->ShakeOnce(3, 4, 0.4f, 2);
        if (auto* level = eng::need(Global_Game_Objects::instance, "Global_Game_Objects.instance"))
            level->BusHitObject();
    }
}

// Takes the spot as a Ref and reads both it and the bus's box afresh on each pass, since either
// may be gone after a wait. A vanished spot ends the watcher for good, while a missing bus
// collider only keeps it waiting, so a collider assigned later is still picked up.
eng::Routine Player_Bus_Script::WatchParking(eng::Ref<eng::Collider> spot) {
    // Limits the missing-collider message to one, where the loop would otherwise log it every
    // frame.
    bool reported = false;
    for (;;) {
        eng::Collider* s = spot.get();
        if (!s) {
            eng::logMissing("Player_Bus_Script: the watched parking spot");
            co_return;
        }
        eng::BoxCollider* bus = BusCollider.get();
        // The argument order matters: the spot is the container and the bus the content. Leaving
        // the loop here skips the wait below, so the bus is frozen in the frame that passes the
        // test.
        if (bus && Boundsxtension::ContainBounds(s->bounds(), bus->bounds())) break;
        if (!bus && !reported) {
            eng::logMissing("Player_Bus_Script.BusCollider");
            reported = true;
        }
        co_await eng::WaitFrame{};
    }
    // A kinematic body is no longer moved by forces, so the bus cannot roll out of the spot during
    // the closing sequence. A missing body or vehicle controller is logged and the remaining steps
    // still run.
    if (auto* body = get<eng::RigidBody>())
        body->setKinematic(true);
    else
        eng::logMissing("Player_Bus_Script: RigidBody on the bus");
    if (auto* vehicle = get<eng::VehicleController>())
        vehicle->SwitchOnAllIndicators();
    else
        eng::logMissing("Player_Bus_Script: VehicleController on the bus");
    eng::hide(BusParkingLogo, "Player_Bus_Script.BusParkingLogo");
    startRoutine(ParkingMissionComplete());
}

// At 0 s the brake is held and the brake lamps light; at 1 s the lamps go out and the parking logo
// appears; at 2 s the logo gives way to the fade and the end camera. A missing brake button does
// not stop the sequence.
eng::Routine Player_Bus_Script::ParkingMissionComplete() {
    if (eng::Node* btn = eng::need(BrakeBtn, "Player_Bus_Script.BrakeBtn")) {
        if (auto* brake = btn->get<eng::BrakeButton>())
            brake->HoldPressed();
        else
            eng::logMissing("Player_Bus_Script: BrakeButton on BrakeBtn");
    }
    setAll(BreakeLights, true, "Player_Bus_Script.BreakeLights entry");
    co_await eng::WaitSeconds{1};

    setAll(BreakeLights, false, "Player_Bus_Script.BreakeLights entry");
    eng::show(LogoParking, "Player_Bus_Script.LogoParking");
    co_await eng::WaitSeconds{1};

    // Applied a second time so that the bus is held here even if other code released it during the
    // two seconds. No message is needed for a missing body, as WatchParking has already logged it.
    if (auto* body = get<eng::RigidBody>()) body->setKinematic(true);
    eng::hide(LogoParking, "Player_Bus_Script.LogoParking");
    // Without the level controller the fade and the follow camera are left alone, but the end
    // camera below is still shown.
    if (auto* level = eng::need(Global_Game_Objects::instance, "Global_Game_Objects.instance")) {
        eng::show(level->CameraFade, "Global_Game_Objects.CameraFade");
        if (auto* cam = eng::need(level->FollowCam, "Global_Game_Objects.FollowCam")) cam->setEnabled(false);
    }
    eng::show(EndAnimCam, "Player_Bus_Script.EndAnimCam");
}

// The methods above do not switch ReverseLights; Press_Brake_Lights reaches that list through
// `instance`. The watcher handle is runtime state and is not registered.
REGISTER_COMPONENT(Player_Bus_Script) {
    t.field("_shakeInstance", &Player_Bus_Script::_shakeInstance);
    t.field("LeftIndicatorLights", &Player_Bus_Script::LeftIndicatorLights);
    t.field("RightIndicatorLights", &Player_Bus_Script::RightIndicatorLights);
    t.field("BreakeLights", &Player_Bus_Script::BreakeLights);
    t.field("ReverseLights", &Player_Bus_Script::ReverseLights);
    t.field("EndAnimCam", &Player_Bus_Script::EndAnimCam);
    t.field("LogoParking", &Player_Bus_Script::LogoParking);
    t.field("BrakeBtn", &Player_Bus_Script::BrakeBtn);
    t.field("BusParkingLogo", &Player_Bus_Script::BusParkingLogo);
    t.field("BusCollider", &Player_Bus_Script::BusCollider);
    t.op("ParkLightOn", &Player_Bus_Script::ParkLightOn);
    t.op("ParkLightOff", &Player_Bus_Script::ParkLightOff);
}

}  // namespace game
