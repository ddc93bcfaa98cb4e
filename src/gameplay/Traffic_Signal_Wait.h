#pragma once
// A traffic light that holds the bus: each time it is shown it runs red,
// yellow, green with the driving controls hidden, then hides itself. It
// runs in real time, so a pause of the game does not hold it up.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class Traffic_Signal_Wait : public eng::Component {
public:
    eng::Ref<eng::Node> All_Controls;
    eng::Ref<eng::Node> RedLight1;
    eng::Ref<eng::Node> RedLight2;
    eng::Ref<eng::Node> YellowLight;
    eng::Ref<eng::Node> GreenLight;

    void onShow() override;

private:
    eng::Routine Signal();
    void lamps(bool red, bool yellow, bool green);
};

}  // namespace game
