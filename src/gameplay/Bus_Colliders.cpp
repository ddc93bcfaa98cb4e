/*
 * Publishes itself as the shared instance, attaches the path to the bus at a marker's pose and
 * requests the first narration. The instance is set before the early return, so others can find it
 * even if the path cannot be placed.
 */
#include "gameplay/Bus_Colliders.h"

#include "gameplay/GamePlay_Sound_Manager.h"
#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void Bus_Colliders::onCreate() {
    instance = this;
    eng::Node* path = eng::need(BusPath, "Bus_Colliders.BusPath");
    eng::Node* at = eng::need(BusPathPosition, "Bus_Colliders.BusPathPosition");
    if (!path || !at) return;
    // The pose is set after the parent, so reparenting cannot disturb it.
    path->setParent(&node());
    path->setRotation(at->rotation());
    path->setPosition(at->position());
}

void Bus_Colliders::onFirstFrame() {
    if (auto* narrator = eng::need(GamePlay_Sound_Manager::instance, "GamePlay_Sound_Manager.instance"))
        narrator->PlaySound(1, 2);  // the opening narration
}

REGISTER_COMPONENT(Bus_Colliders) {
    t.field("BusPath", &Bus_Colliders::BusPath);
    t.field("BusPathPosition", &Bus_Colliders::BusPathPosition);
    t.field("Cam2", &Bus_Colliders::Cam2);
}

}  // namespace game
