#pragma once
// The quit button's handler.

#include "engine/component.h"

namespace game {

class closedemo : public eng::Component {
public:
    void CloseDemo();
};

}  // namespace game
