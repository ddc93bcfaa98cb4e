#pragma once
// Lets a scene (a fade animation's end) hide the fade's own object.

#include "engine/component.h"

namespace game {

class FadeEnableFalse : public eng::Component {
public:
    void thisEnablefalse();
};

}  // namespace game
