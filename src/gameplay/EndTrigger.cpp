/*
 * Turns a spot's colour into the state of a per-frame containment test. A collider tagged Player
 * paints it red on entry and starts a coroutine, which polls until the spot's bounds contain that
 * collider's bounds. The stored handle keeps the watchers to one at a time, and the coroutine
 * clears it on both ways out.
 */
#include "gameplay/EndTrigger.h"

#include "gameplay/Boundsxtension.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

namespace game {

void EndTrigger::paint(eng::Color c) {
    if (!ParkingMat) return eng::logMissing("EndTrigger.ParkingMat");
    ParkingMat->color = c;
    ParkingMat->setColor("_EmissionColor", c);
}

void EndTrigger::onFirstFrame() {
    spotPosition = get<eng::Collider>();
    paint(eng::Color::white());
}

void EndTrigger::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    paint(eng::Color::red());
    if (!boundsRoutine || !routineRunning(boundsRoutine)) boundsRoutine = startRoutine(WatchBody(&other));
}

void EndTrigger::DisableParkingSymbol() { eng::Log::info("Disabling Parking Event"); }

eng::Routine EndTrigger::WatchBody(eng::Ref<eng::Collider> body) {
    for (;;) {
        // Both references are resolved anew after each wait, because either collider can vanish
        // while the coroutine is suspended. A missing one ends the watch, with the handle cleared
        // so a later entry can start another.
        eng::Collider* spot = eng::need(spotPosition, "EndTrigger.spotPosition");
        eng::Collider* b = eng::need(body, "EndTrigger: the watched body's collider");
        if (!spot || !b) {
            boundsRoutine = {};
            co_return;
        }
        if (Boundsxtension::ContainBounds(spot->bounds(), b->bounds())) break;
        eng::Log::info("Not in Bounds");
        co_await eng::WaitFrame{};
    }
    eng::Log::info("Disabling Parking Event");
    paint(eng::Color::green());
    co_await eng::WaitSeconds{2.2};
    co_await eng::WaitSeconds{5};
    boundsRoutine = {};
}

REGISTER_COMPONENT(EndTrigger) {
    t.field("ParkingMat", &EndTrigger::ParkingMat);
    t.field("spotPosition", &EndTrigger::spotPosition);
    t.op("DisableParkingSymbol", &EndTrigger::DisableParkingSymbol);
}

}  // namespace game
