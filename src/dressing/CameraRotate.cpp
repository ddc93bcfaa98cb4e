/*
 * Scales the turn by the frame's game time: at rate 20, a 0.05 second frame turns 1 degree.
 */
#include "dressing/CameraRotate.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void CameraRotate::onFrame() {
    node().turnAround(node().position(), -eng::Vec3::up(), rotateSpeed * eng::engine().time().deltaTime);
}

REGISTER_COMPONENT(CameraRotate) { t.field("rotateSpeed", &CameraRotate::rotateSpeed); }

}  // namespace game
