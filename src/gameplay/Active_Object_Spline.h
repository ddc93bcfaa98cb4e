#pragma once
// A one-shot trigger that sets a waiting traffic vehicle moving when the
// player's bus arrives; until then the vehicle's wheels stand still.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class Active_Object_Spline : public eng::Component {
public:
    // A vehicle carrying a path mover and an AI_Crossing_Vehicle_Parking.
    eng::Ref<eng::Node> Spline_Object;

    void onFirstFrame() override;
    void onBodyEnter(eng::Collider& other) override;
};

}  // namespace game
