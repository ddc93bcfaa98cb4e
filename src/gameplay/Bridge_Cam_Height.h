#pragma once
// Under a low structure the follow camera comes down close above the bus,
// and goes back up to its usual height when the bus is out again.

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class FollowCamera;
}

namespace game {

class Bridge_Cam_Height : public eng::Component {
public:
    eng::Ref<eng::FollowCamera> followCamera;

    void onBodyEnter(eng::Collider& other) override;
    void onBodyLeave(eng::Collider& other) override;
};

}  // namespace game
