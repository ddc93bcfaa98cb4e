#pragma once
// Plays the shared click sound (the audio source of the object named
// "Button_Sound") when its UI element is pressed.

#include "engine/component.h"
#include "engine/ui.h"

namespace game {

class Button_Sound : public eng::Component, public eng::PointerHandler {
public:
    void onPointerDown() override;
    void onPointerUp() override;
};

}  // namespace game
