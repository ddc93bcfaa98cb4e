// Each shake's strength is magnitude x envelope, the envelope rising linearly
// over fade-in and falling linearly over fade-out; the direction follows a
// smooth pseudo-noise whose speed is the roughness. The offset applied in the
// previous frame is taken back before the new one is added, so the camera's
// own motion (the follow camera moves it every frame) is never disturbed.

#include "packages/camshake.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/registry.h"

namespace eng {

namespace {
float noise(float x) {
    // Sum of incommensurate sines: smooth, bounded, cheap.
    return (std::sin(x * 1.0f) + std::sin(x * 2.3f + 1.7f) * 0.5f + std::sin(x * 4.1f + 0.3f) * 0.25f) / 1.75f;
}
}  // namespace

void CameraShaker::ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime) {
    Shake s{magnitude, roughness, fadeInTime < 0 ? 0 : fadeInTime, fadeOutTime < 0 ? 0 : fadeOutTime, 0};
    active_.push_back(s);
    last_ = s;
    ++count_;
}

void CameraShaker::onLateFrame() {
    Node& n = node();
    n.setLocalPosition(n.localPosition() - offset_);
    n.setLocalRotation(n.localRotation() * Quat::euler(rotOffset_).inverse());
    offset_ = {};
    rotOffset_ = {};
    float dt = engine().time().deltaTime;
    seed_ += dt;
    for (auto it = active_.begin(); it != active_.end();) {
        it->t += dt;
        float env;
        if (it->t < it->fadeIn)
            env = it->fadeIn > 0 ? it->t / it->fadeIn : 1;
        else if (it->t < it->fadeIn + it->fadeOut)
            env = it->fadeOut > 0 ? 1 - (it->t - it->fadeIn) / it->fadeOut : 0;
        else
            env = 0;
        if (env <= 0 && it->t >= it->fadeIn) {
            it = active_.erase(it);
            continue;
        }
        float k = it->magnitude * env;
        float x = seed_ * it->roughness;
        Vec3 dir{noise(x), noise(x + 31.7f), noise(x + 71.3f)};
        offset_ += Vec3{dir.x * positionInfluence.x, dir.y * positionInfluence.y, dir.z * positionInfluence.z} * k;
        rotOffset_ += Vec3{dir.y * rotationInfluence.x, dir.z * rotationInfluence.y, dir.x * rotationInfluence.z} * k;
        ++it;
    }
    n.setLocalPosition(n.localPosition() + offset_);
    n.setLocalRotation(n.localRotation() * Quat::euler(rotOffset_));
}

void CameraShaker::onHide() {
    Node& n = node();
    n.setLocalPosition(n.localPosition() - offset_);
    n.setLocalRotation(n.localRotation() * Quat::euler(rotOffset_).inverse());
    offset_ = {};
    rotOffset_ = {};
    active_.clear();
}

REGISTER_COMPONENT(CameraShaker) {
    t.field("positionInfluence", &CameraShaker::positionInfluence);
    t.field("rotationInfluence", &CameraShaker::rotationInfluence);
}

}  // namespace eng
