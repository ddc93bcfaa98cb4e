#pragma once
// A traffic vehicle that drives a laid-out path and, when a path or animation
// event says it has parked at a crossing, stops, stills its wheels and works
// the crossing's barriers.

#include <vector>

#include "engine/component.h"
#include "engine/ref.h"

namespace eng {
class Animator;
}

namespace game {

class AI_Vehicle_Tyre_Rotate;

class AI_Crossing_Vehicle_Parking : public eng::Component {
public:
    std::vector<eng::Ref<eng::Animator>> GateOpen;
    std::vector<eng::Ref<eng::Animator>> GeteClose;
    static inline bool Vehicle_Tyre_Rotate = false;
    bool StartMove = false;
    bool PauseMove = false;
    static inline eng::Ref<AI_Crossing_Vehicle_Parking> _instance;
    // The wheels: the spinners on this object and its active children, taken whenever it is shown.
    std::vector<eng::Ref<AI_Vehicle_Tyre_Rotate>> Tyres;

    void onCreate() override;
    void onShow() override;

    void PauseSpline();
    void vehicle_Parked();
};

}  // namespace game
