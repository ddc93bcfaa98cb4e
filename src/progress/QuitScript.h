#pragma once
// Offers to quit when the device's back key is pressed.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class QuitScript : public eng::Component {
public:
    eng::Ref<eng::Node> quit;

    void onFirstFrame() override;
    void onFrame() override;

    void NoClick();
    void YesClick();
};

}  // namespace game
