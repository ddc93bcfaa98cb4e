/*
 * Turns this object around the vehicle by `x` each frame and eases the main camera's field of
 * view. A single moving finger steers the turn and narrows the view towards 50; with no finger or
 * several, a slow drift and a view of 60 return.
 */
#include "frontend/CameraMove2.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/registry.h"
#include "engine/render.h"

namespace game {

namespace {
// Interpolation by a fraction that is kept within 0..1, so a long frame
// never overshoots the target.
float approach(float from, float to, float t) { return eng::lerpf(from, to, eng::clamp01(t)); }
}  // namespace

void CameraMove2::onFrame() {
    eng::Engine& e = eng::engine();
    const float dt = e.time().deltaTime;
    const auto& touches = e.input().touches();
    eng::Camera* cam = eng::Camera::main();
    if (touches.size() == 1) {
        const eng::Touch& t = touches.front();
        // One finger held still changes neither value, so the turn goes on at its last rate.
        if (t.phase == eng::TouchPhase::Moved) {
            // With speed 10, a delta of 5 is limited to 2, making the target 20; at dt 0.02, x
            // goes from 0 to 1.2.
            x = approach(x, std::clamp(t.delta.x, -2.0f, 2.0f) * cameraRotateSpeed, 3 * dt);
            if (cam) {
                cam->fieldOfView = std::clamp(cam->fieldOfView, 50.0f, 60.0f);
                cam->fieldOfView = approach(cam->fieldOfView, 50, dt);
            }
        }
    } else {
        x = approach(x, cameraRotateSpeed * 0.02f, 3 * dt);
        if (cam) cam->fieldOfView = approach(cam->fieldOfView, 60, dt);
    }
    eng::Node* root = vehicleRoot.get();
    if (!root) {
        // Logged once per component, not every frame.
        if (!reportedRoot_) eng::logMissing("CameraMove2.vehicleRoot");
        reportedRoot_ = true;
        return;
    }
    node().turnAround(root->position(), eng::Vec3::up(), x);
}

REGISTER_COMPONENT(CameraMove2) {
    t.field("cameraRotateSpeed", &CameraMove2::cameraRotateSpeed);
    t.field("vehicleRoot", &CameraMove2::vehicleRoot);
    t.field("x", &CameraMove2::x);
}

}  // namespace game
