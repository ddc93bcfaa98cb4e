#pragma once
// Hides the main UI canvas whenever its own object is shown.

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace game {

class DisableMainUiCanvas : public eng::Component {
public:
    eng::Ref<eng::Node> MainUiCanvas;

    void onShow() override;
};

}  // namespace game
