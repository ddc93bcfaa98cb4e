/*
 * Collects the wheel spinners whenever the object is shown, and on parking stops the mover, the
 * wheels and then works the two sets of barriers, in that order. PauseSpline only pauses the
 * mover.
 */
#include "gameplay/AI_Crossing_Vehicle_Parking.h"

#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "packages/animation.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/registry.h"

namespace game {

// The latest vehicle created replaces any earlier one here.
void AI_Crossing_Vehicle_Parking::onCreate() { _instance = this; }

void AI_Crossing_Vehicle_Parking::onShow() {
    // Emptied first, or each showing would add the same wheels again.
    Tyres.clear();
    for (AI_Vehicle_Tyre_Rotate* t : node().getInTree<AI_Vehicle_Tyre_Rotate>()) Tyres.emplace_back(t);
}

void AI_Crossing_Vehicle_Parking::PauseSpline() {
    if (auto* m = get<eng::PathMover>())
        m->Pause(0);
    else
        eng::logMissing("AI_Crossing_Vehicle_Parking: path mover");
}

// A missing piece is a scene fault: the rest of the operation is skipped.
void AI_Crossing_Vehicle_Parking::vehicle_Parked() {
    auto* mover = get<eng::PathMover>();
    if (!mover) return eng::logMissing("AI_Crossing_Vehicle_Parking: path mover");
    mover->Stop();
    for (auto& t : Tyres) {
        // Leaves the whole operation, not just the loop: the mover and the earlier wheels are
        // already stopped, but no barrier is touched.
        if (!t) return eng::logMissing("AI_Crossing_Vehicle_Parking.Tyres entry");
        t->setEnabled(false);
    }
    for (auto& a : GateOpen) {
        if (!a) return eng::logMissing("AI_Crossing_Vehicle_Parking.GateOpen entry");
        eng::Node& n = a->node();
        n.hide();
        n.show();  // restarts the barrier's animator
        // Played after the hide and show, so that the animation starts on the restarted animator.
        a->play("Barrier");
    }
    for (auto& a : GeteClose) {
        if (!a) return eng::logMissing("AI_Crossing_Vehicle_Parking.GeteClose entry");
        // Enabled before play, since these animators may be switched off until a vehicle parks.
        a->setEnabled(true);
        a->play("BerrierClose");
    }
}

REGISTER_COMPONENT(AI_Crossing_Vehicle_Parking) {
    t.field("GateOpen", &AI_Crossing_Vehicle_Parking::GateOpen);
    t.field("GeteClose", &AI_Crossing_Vehicle_Parking::GeteClose);
    t.field("StartMove", &AI_Crossing_Vehicle_Parking::StartMove);
    t.field("PauseMove", &AI_Crossing_Vehicle_Parking::PauseMove);
    t.field("Tyres", &AI_Crossing_Vehicle_Parking::Tyres);  // taken afresh whenever shown
    t.op("PauseSpline", &AI_Crossing_Vehicle_Parking::PauseSpline);
    t.op("vehicle_Parked", &AI_Crossing_Vehicle_Parking::vehicle_Parked);
}

}  // namespace game
