#pragma once
// A plain gate: each time the bus drives up, its animator is switched on,
// which plays the opening.

#include "engine/component.h"

namespace game {

class Open_School_Gate : public eng::Component {
public:
    void onBodyEnter(eng::Collider& other) override;
};

}  // namespace game
