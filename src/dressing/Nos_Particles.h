#pragma once
// Notes in the log, every frame the "n" key is held, that the boost key is down.

#include "engine/component.h"

namespace game {

class Nos_Particles : public eng::Component {
public:
    void onFrame() override;
};

}  // namespace game
