#pragma once
// On the brake and reverse buttons: lights the bus's brake lamps while the
// button is held, and the reversing lamps too on the reverse button.

#include "engine/component.h"
#include "engine/ui.h"

namespace game {

class Press_Brake_Lights : public eng::Component, public eng::PointerHandler {
public:
    bool isReverse = false;  // true on the reverse button

    void onPointerDown() override;
    void onPointerUp() override;
};

}  // namespace game
