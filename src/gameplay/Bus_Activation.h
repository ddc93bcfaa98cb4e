#pragma once
// Shows the bus model of the garage bus the player chose.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class Bus_Activation : public eng::Component {
public:
    int BusNo = 0;                          // the chosen bus ("Vehicle")
    std::vector<eng::Ref<eng::Node>> AllBuses;  // one model per garage bus, in garage order

    void onCreate() override;
};

}  // namespace game
