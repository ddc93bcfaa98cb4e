#pragma once
// A slowly turning camera: pivots about its own position around the world's
// downward axis at a rate in degrees per second of game time.

#include "engine/component.h"

namespace game {

class CameraRotate : public eng::Component {
public:
    float rotateSpeed = 20;

    void onFrame() override;
};

}  // namespace game
