#pragma once
// The camera-shake package: a component on a camera object that adds a
// fading, noisy offset to the object's local pose. Each shake rises over its
// fade-in, then dies out over its fade-out; several shakes add up.

#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace eng {

struct Shake {
    float magnitude = 1;
    float roughness = 1;  // noise frequency
    float fadeIn = 0;
    float fadeOut = 1;
    float t = 0;  // seconds since the shake started
};

class CameraShaker : public Component {
public:
    // Offsets are in units of position and degrees of rotation per unit of magnitude.
    Vec3 positionInfluence{0.15f, 0.15f, 0.15f};
    Vec3 rotationInfluence{1, 1, 1};

    // Starts one shake (game time).
    void ShakeOnce(float magnitude, float roughness, float fadeInTime, float fadeOutTime);
    // Shakes started so far, and the last one (tests read them).
    int shakeCount() const { return count_; }
    const Shake& lastShake() const { return last_; }
    bool shaking() const { return !active_.empty(); }
    Vec3 currentOffset() const { return offset_; }

    void onLateFrame() override;
    void onHide() override;

private:
    std::vector<Shake> active_;
    Shake last_;
    int count_ = 0;
    Vec3 offset_{};
    Vec3 rotOffset_{};
    float seed_ = 0;
};

}  // namespace eng
