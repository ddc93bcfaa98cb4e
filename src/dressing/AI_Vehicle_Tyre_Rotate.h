#pragma once
// Spins a traffic vehicle's wheel 20 degrees per frame about its local X
// axis. Traffic helpers disable and enable these to stop and restart the
// wheels of a waiting vehicle.

#include "engine/component.h"

namespace game {

class AI_Vehicle_Tyre_Rotate : public eng::Component {
public:
    bool rotation = true;
    bool IsRotate = false;

    void onFirstFrame() override;
    void onFrame() override;
};

}  // namespace game
