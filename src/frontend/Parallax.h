#pragma once
// Scrolls the texture of the UI image on its object sideways with game time.

#include "engine/component.h"
#include "engine/math.h"

namespace game {

class Parallax : public eng::Component {
public:
    float speed = 0.5f;
    float start = 0;
    eng::Vec2 offset{};

    void onFrame() override;

private:
    bool reported_ = false;
};

}  // namespace game
