#pragma once
// Hides the main UI canvas whenever its own object is shown.

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace game {

class DisableMainUiCanvas : public eng::Component {
public:
    eng::Ref<eng::Node> MainUiCanvas;

    void onShow() override;
};

}  // namespace game
