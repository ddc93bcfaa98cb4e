#pragma once
// Turns its object every frame by fixed Euler angles (degrees per frame).

#include "engine/component.h"

namespace game {

class RotateMe : public eng::Component {
public:
    float xSpeed = 0;
    float ySpeed = 0;
    float zSpeed = 0;

    void onFrame() override;
};

}  // namespace game
