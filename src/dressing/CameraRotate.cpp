#include "dressing/CameraRotate.h"

#include "platform/engine.h"
#include "platform/registry.h"

namespace game {

void CameraRotate::onFrame() {
    node().turnAround(node().position(), -eng::Vec3::up(), rotateSpeed * eng::engine().time().deltaTime);
}

REGISTER_COMPONENT(CameraRotate) { t.field("rotateSpeed", &CameraRotate::rotateSpeed); }

}  // namespace game
