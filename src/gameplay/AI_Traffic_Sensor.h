#pragma once
// A sensor in front of a traffic vehicle: while the player's bus stands in
// it, the vehicle waits with its wheels still; when the bus leaves, it drives on.

#include "engine/component.h"
#include "engine/ref.h"

namespace game {

class AI_Crossing_Vehicle_Parking;

class AI_Traffic_Sensor : public eng::Component {
public:
    eng::Ref<AI_Crossing_Vehicle_Parking> AI_Vehicle;

    void onBodyEnter(eng::Collider& other) override;
    void onBodyLeave(eng::Collider& other) override;
};

}  // namespace game
