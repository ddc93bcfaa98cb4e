/*
 * Moves a camera towards its goals by a share of the remaining way per frame, so it slows down as
 * it gets near and needs a stop distance to finish. Both routines use approach for the step. Rate
 * and stop distance are references, so a change made by the owner during the flight counts from
 * the next step.
 */
#include "gameplay/CameraFlight.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"

namespace game::flight {

namespace {
void approach(eng::Node& cam, eng::Vec3 target, float fraction, const eng::Ref<eng::Node>& lookAt) {
    // With rate 2 and a frame of 0.02 seconds the share is 0.04, so a camera 10 units away moves
    // 0.4. Without the clamp a long frame could carry it past the target.
    const float f = eng::clamp01(fraction);
    cam.setPosition(cam.position() + (target - cam.position()) * f);
    if (eng::Node* bus = lookAt.get()) cam.lookAt(bus->position());
}
}  // namespace

void switchCamera(eng::Node* n, bool on, const char* what) {
    eng::Camera* cam = n ? n->get<eng::Camera>() : nullptr;
    if (cam)
        cam->setEnabled(on);
    else
        eng::Log::error(std::string("Missing camera: ") + what);
}

eng::Routine flyWaypoints(eng::Node& cam, const std::vector<eng::Ref<eng::Node>>& waypoints, const float& rate,
                          const eng::Ref<eng::Node>& lookAt, const float& stopDistance) {
    std::size_t node = 0;
    while (node < waypoints.size()) {
        if (eng::Node* target = waypoints[node].get()) {
            approach(cam, target->position(), rate * eng::engine().time().realDeltaTime, lookAt);
            if (eng::Vec3::distance(cam.position(), target->position()) <= stopDistance) ++node;
        } else {
            eng::Log::error("Missing reference: waypoints[" + std::to_string(node) + "]");
            // An empty entry costs one frame and is passed over, so the flight goes on to the next
            // one.
            ++node;
        }
        co_await eng::WaitFrame{};
    }
}

eng::Routine closeIn(eng::Node& cam, const eng::Ref<eng::Node>& goal, const float& rate,
                     const eng::Ref<eng::Node>& lookAt, const float& stopDistance) {
    co_await eng::WaitFrame{};
    while (true) {
        eng::Node* g = goal.get();
        if (!g) {
            eng::Log::error("Missing reference: finalPosition");
            co_return;
        }
        // The comparison is strict, so stopDistance must be above 0 for the loop to end here. The
        // goal's position is read anew each frame, so a moving goal is followed.
        if (eng::Vec3::distance(cam.position(), g->position()) < stopDistance) break;
        approach(cam, g->position(), rate * eng::engine().time().deltaTime, lookAt);
        co_await eng::WaitFrame{};
    }
    co_await eng::WaitFrame{};
}

}  // namespace game::flight
