/*
 * Sets the follow camera's height to 4 when a body tagged "Player" enters and to 10 when it
 * leaves. Both numbers are fixed: the height in use before the entry is not remembered.
 */
#include "gameplay/Bridge_Cam_Height.h"

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/registry.h"
#include "packages/vehicle.h"

namespace game {

void Bridge_Cam_Height::onBodyEnter(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    if (auto* c = eng::need(followCamera, "Bridge_Cam_Height.followCamera")) c->height = 4;
}

void Bridge_Cam_Height::onBodyLeave(eng::Collider& other) {
    if (other.node().tag() != "Player") return;
    if (auto* c = eng::need(followCamera, "Bridge_Cam_Height.followCamera")) c->height = 10;
}

REGISTER_COMPONENT(Bridge_Cam_Height) { t.field("followCamera", &Bridge_Cam_Height::followCamera); }

}  // namespace game
