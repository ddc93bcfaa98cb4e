#pragma once
// The control-scheme button of the driving scene. It only counts presses;
// which scheme a press stands for is not settled yet, so nothing reads the
// count and the pictures are kept for when it is.

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class Sprite;
class UiImage;
}  // namespace eng

namespace game {

class playuiSteering : public eng::Component {
public:
    int steeringtiltarrow = 0;
    eng::Ref<eng::UiImage> ChangeControlButton;
    eng::Sprite* Steering = nullptr;
    eng::Sprite* Tilt = nullptr;
    eng::Sprite* Arrows = nullptr;

    void ChangeControl() { ++steeringtiltarrow; }
};

}  // namespace game
