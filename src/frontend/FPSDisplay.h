#pragma once
// Frame time and frame rate in the top-left corner. The smoothed real frame
// time is updated every frame; the overlay pass lays out the label and keeps
// it in `label`, where the window client (and tests) read what to draw.

#include <string>

#include "engine/component.h"
#include "engine/math.h"

namespace game {

class FPSDisplay : public eng::Component {
public:
    // The last label laid out: rectangle in pixels from the top-left corner,
    // anchored top-left.
    struct Label {
        int x = 0, y = 0, width = 0, height = 0;
        int fontSize = 0;
        eng::Color color{};
        std::string text;
    };

    float deltaTime = 0;
    Label label;

    void onFrame() override;
    void onOverlay() override;
};

}  // namespace game
