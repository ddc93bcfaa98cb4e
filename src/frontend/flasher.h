#pragma once
// Flashes whatever its object shows between a base colour and yellow on a
// triangle wave of game time: a sprite from grey, a mesh or a light from red,
// and a UI group's transparency between 0.4 and 1.

#include "engine/component.h"

namespace game {

class flasher : public eng::Component {
public:
    float speed = 0;

    void onFrame() override;
};

}  // namespace game
