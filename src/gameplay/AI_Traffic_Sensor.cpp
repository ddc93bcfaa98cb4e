/*
 * Stops a traffic vehicle when a body tagged "Player" enters the trigger and sends it on when that
 * body leaves. Both handlers reach the vehicle through the same reference and use its tyre list
 * and its path mover. On entry the tyres go first and the mover second; on leaving the order is
 * reversed.
 */
#include "gameplay/AI_Traffic_Sensor.h"

#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "gameplay/AI_Crossing_Vehicle_Parking.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

namespace {
// Switches the vehicle's wheels; false (after an error line) when one is gone.
bool setTyres(AI_Crossing_Vehicle_Parking& v, bool on) {
    for (auto& t : v.Tyres) {
        // Tyres ahead of the gap have been switched by now; those behind it keep their state.
        if (!t) {
            eng::logMissing("AI_Traffic_Sensor: a tyre of the vehicle");
            return false;
        }
        t->setEnabled(on);
    }
    return true;
}
}  // namespace

void AI_Traffic_Sensor::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    eng::Log::info("Stop Ai Vehicle");
    auto* v = eng::need(AI_Vehicle, "AI_Traffic_Sensor.AI_Vehicle");
    // The mover is paused only once the whole tyre list has been switched off.
    if (!v || !setTyres(*v, false)) return;
    if (auto* m = v->get<eng::PathMover>())
        m->Pause(0);
    else
        eng::logMissing("AI_Traffic_Sensor: path mover of the vehicle");
}

void AI_Traffic_Sensor::onBodyLeave(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    eng::Log::info("Play Ai Vehicle");
    auto* v = eng::need(AI_Vehicle, "AI_Traffic_Sensor.AI_Vehicle");
    if (!v) return;
    auto* m = v->get<eng::PathMover>();
    if (!m) return eng::logMissing("AI_Traffic_Sensor: path mover of the vehicle");
    m->Resume();
    // The result is ignored because no later step depends on it.
    setTyres(*v, true);
}

REGISTER_COMPONENT(AI_Traffic_Sensor) { t.field("AI_Vehicle", &AI_Traffic_Sensor::AI_Vehicle); }

}  // namespace game
