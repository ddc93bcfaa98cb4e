/*
 * Aims a shared arrow at this node each frame until a collider tagged Player enters. Then this
 * node is destroyed and the next one shown, so the chain advances one link at a time; without a
 * next node the arrow is destroyed too.
 */
#include "gameplay/GetCheckPointPosition.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

void GetCheckPointPosition::onFrame() {
    if (eng::Node* a = DirectionArrow.get()) {
        a->lookAt(node().position());
    } else if (!reported_) {
        reported_ = true;
        eng::logMissing("GetCheckPointPosition.DirectionArrow");
    }
}

void GetCheckPointPosition::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    if (eng::Node* next = NextCheck.get()) {
        // From here on the local pointer is used, not a field of the component being destroyed.
        node().destroy();
        next->show();
        return;
    }
    if (eng::Node* a = eng::need(DirectionArrow, "GetCheckPointPosition.DirectionArrow")) a->destroy();
    node().destroy();
}

REGISTER_COMPONENT(GetCheckPointPosition) {
    t.field("DirectionArrow", &GetCheckPointPosition::DirectionArrow);
    t.field("NextCheck", &GetCheckPointPosition::NextCheck);
}

}  // namespace game
