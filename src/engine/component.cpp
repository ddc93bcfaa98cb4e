/*
 * Turns enable and remove calls into paired show and hide callbacks, and forwards routines and
 * delayed calls to the engine. The engine is reached through the node, so initComponent must come
 * first. visible_ marks an onShow that still needs its onHide.
 */
#include "engine/component.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/registry.h"

namespace eng {

// Whoever still shares the token can see that this component is gone.
Component::~Component() { token_->alive = false; }

void initComponent(Component& c, Node& n, const TypeInfo* type, std::uint32_t caps) {
    c.node_ = &n;
    c.type_ = type;
    c.caps_ = caps;
}

Engine& Component::engine() const { return node_->engine(); }

const std::string& Component::typeName() const {
    static const std::string none;
    return type_ ? type_->name : none;
}

void Component::setEnabled(bool on) {
    // Cleared even when nothing changes; disableUntilShown sets it again after this call.
    enableOnShow_ = false;
    if (enabled_ == on) return;
    enabled_ = on;
    Engine& e = engine();
    if (caps_) e.markDirty();  // only components with per-frame work or a physics role are listed
    if (removed_ || e.building()) return;
    if (!on) {
        if (visible_) {
            visible_ = false;
            onHide();
        }
    } else if (node_->activeInTree() && created_ && !visible_) {
        visible_ = true;
        onShow();
        // onShow may have disabled or removed this component, so visible_ is checked again.
        if (visible_ && !started_) e.queueStart(this);
    }
}

void Component::remove() {
    if (removed_) return;
    Engine& e = engine();
    if (visible_) {
        visible_ = false;
        onHide();
    }
    // Set after onHide, so delayed calls made there are accepted, then cancelled below.
    removed_ = true;
    e.stopRoutinesOf(this);
    e.cancelCalls(this, {});
    e.requestRemove(this);
    e.markDirty();
}

RoutineHandle Component::startRoutine(Routine r) { return engine().startRoutine(this, std::move(r)); }
void Component::stopRoutine(RoutineHandle h) { engine().stopRoutine(h); }
void Component::stopAllRoutines() { engine().stopRoutinesOf(this); }
bool Component::routineRunning(RoutineHandle h) const { return engine().routineRunning(h); }

void Component::callLater(std::string_view op, double seconds) {
    if (removed_) return;
    engine().scheduleCall(this, std::string(op), seconds);
}

void Component::cancelCalls(std::string_view op) { engine().cancelCalls(this, op); }

}  // namespace eng
