/*
 * Sets a waiting vehicle going once. The first frame switches its tyres off; a body tagged
 * "Player" then enables the path mover and the tyres, and the trigger destroys its own node. The
 * destroy comes last, so a failed lookup on the way leaves the trigger in place for another entry.
 */
#include "gameplay/Active_Object_Spline.h"

#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "gameplay/AI_Crossing_Vehicle_Parking.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/pathfollow.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

namespace {
// Either the node or the component on it can be absent; both cases are reported here, so callers
// just test for null.
AI_Crossing_Vehicle_Parking* vehicleOf(const eng::Ref<eng::Node>& obj) {
    eng::Node* n = eng::need(obj, "Active_Object_Spline.Spline_Object");
    if (!n) return nullptr;
    auto* v = n->get<AI_Crossing_Vehicle_Parking>();
    if (!v) eng::logMissing("Active_Object_Spline: AI_Crossing_Vehicle_Parking on Spline_Object");
    return v;
}
bool setTyres(AI_Crossing_Vehicle_Parking& v, bool on) {
    for (auto& t : v.Tyres) {
        if (!t) {
            eng::logMissing("Active_Object_Spline: a tyre of the vehicle");
            return false;
        }
        t->setEnabled(on);
    }
    return true;
}
}  // namespace

void Active_Object_Spline::onFirstFrame() {
    // The path mover is not touched here, so the vehicle waits only if the scene starts with that
    // mover disabled.
    if (auto* v = vehicleOf(Spline_Object)) setTyres(*v, false);
}

void Active_Object_Spline::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    eng::Node* n = eng::need(Spline_Object, "Active_Object_Spline.Spline_Object");
    if (!n) return;
    auto* m = n->get<eng::PathMover>();
    if (!m) return eng::logMissing("Active_Object_Spline: path mover on Spline_Object");
    m->setEnabled(true);
    auto* v = vehicleOf(Spline_Object);
    if (!v || !setTyres(*v, true)) return;
    node().destroy();  // fires once
}

REGISTER_COMPONENT(Active_Object_Spline) { t.field("Spline_Object", &Active_Object_Spline::Spline_Object); }

}  // namespace game
