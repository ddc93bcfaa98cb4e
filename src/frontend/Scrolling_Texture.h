#pragma once
// Scrolls the main texture of its renderer with game time, on every physics
// step. The renderer gets a material of its own first, so that other objects
// sharing the material are not scrolled with it.

#include "engine/component.h"
#include "engine/render.h"

namespace game {

class Scrolling_Texture : public eng::Component {
public:
    float ScrollX = 0.5f;
    float ScrollY = 0.5f;

    void onPhysicsStep() override;

private:
    eng::Material* own_ = nullptr;
    bool reported_ = false;
};

}  // namespace game
