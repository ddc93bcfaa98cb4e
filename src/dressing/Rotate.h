#pragma once
// Turns its object every frame about the chosen local axes by a fixed angle
// per frame (so the visible spin follows the frame rate).

#include "engine/component.h"

namespace game {

class Rotate : public eng::Component {
public:
    float Speed = 0;  // degrees per frame
    bool X = false;
    bool y = false;
    bool z = false;

    void onFrame() override;
};

}  // namespace game
