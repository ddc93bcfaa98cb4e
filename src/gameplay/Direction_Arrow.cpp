/*
 * Turns the arrow towards this node each frame until a body tagged "Player" arrives. The handler
 * then shows the next target, moves the marker and arrow on to it and hides this node, so the
 * route advances along the Next_Direction links.
 */
#include "gameplay/Direction_Arrow.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace game {

void Direction_Arrow::onFirstFrame() {
    if (eng::Node* l = eng::need(Look, "Direction_Arrow.Look")) l->setPosition(node().position());
}

void Direction_Arrow::onFrame() {
    if (eng::Node* a = Arrow.get()) {
        a->lookAt(node().position());
    } else if (!reported_) {
        // The flag limits a missing arrow to one error line instead of one per frame.
        reported_ = true;
        eng::logMissing("Direction_Arrow.Arrow");
    }
}

void Direction_Arrow::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    if (eng::Node* next = eng::need(Next_Direction, "Direction_Arrow.Next_Direction")) {
        next->show();
        // Done here so that marker and arrow change at once, without waiting for the next target's
        // own first frame.
        if (eng::Node* l = eng::need(Look, "Direction_Arrow.Look")) l->setPosition(next->position());
        if (eng::Node* a = eng::need(Arrow, "Direction_Arrow.Arrow")) a->lookAt(next->position());
    }
    eng::show(Flash_Img, "Direction_Arrow.Flash_Img");
    // The call goes by name, so the string must match the HideFlash entry registered below.
    callLater("HideFlash", 2);
    node().hide();
}

void Direction_Arrow::HideFlash() { eng::hide(Flash_Img, "Direction_Arrow.Flash_Img"); }

REGISTER_COMPONENT(Direction_Arrow) {
    t.field("Arrow", &Direction_Arrow::Arrow);
    t.field("Next_Direction", &Direction_Arrow::Next_Direction);
    t.field("Look", &Direction_Arrow::Look);
    t.field("Flash_Img", &Direction_Arrow::Flash_Img);
    t.op("HideFlash", &Direction_Arrow::HideFlash);
}

}  // namespace game
