#pragma once
// The quit button's handler.

#include "platform/component.h"

namespace game {

class closedemo : public eng::Component {
public:
    void CloseDemo();
};

}  // namespace game
