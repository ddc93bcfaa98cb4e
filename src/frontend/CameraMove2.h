#pragma once
// The main menu camera's orbit around the bus on show: a slow steady turn
// when left alone, faster in the direction of a one-finger swipe, which also
// narrows the view towards 50 degrees; letting go widens it back to 60.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class CameraMove2 : public eng::Component {
public:
    float cameraRotateSpeed = 5;
    eng::Ref<eng::Node> vehicleRoot;
    float x = 0;

    void onFrame() override;

private:
    bool reportedRoot_ = false;
};

}  // namespace game
