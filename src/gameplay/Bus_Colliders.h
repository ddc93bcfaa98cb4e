#pragma once
// Holder on the player's bus in career scenes: carries the path the
// passengers walk to and from the door and the bus's close-up camera, and
// asks for the opening narration.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class Bus_Colliders : public eng::Component {
public:
    static inline eng::Ref<Bus_Colliders> instance;
    eng::Ref<eng::Node> BusPath;          // made a child of the bus when created
    eng::Ref<eng::Node> BusPathPosition;  // where that path sits on the bus
    eng::Ref<eng::Node> Cam2;             // the bus's close-up camera

    void onCreate() override;
    void onFirstFrame() override;
};

}  // namespace game
