#pragma once
// Slides a panel in from off-screen each time it is shown: it jumps one
// screen (five screen widths sideways) away from where it now is and, after a
// delay, glides back towards its rest position with a smoothstep blend.

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class UI_SlideIn : public eng::Component {
public:
    enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };

    SlideType slideType = SlideType::FromBottom;
    eng::Ref<eng::UiRect> rectObject;
    eng::Vec2 anchoredPosition{};
    eng::Vec2 startingPosition{};
    float smooth = 0;
    float delayTime = 0;
    bool flag = false;

    void onCreate() override;
    void onShow() override;
    void onFrame() override;

    void OpenWindow();
    void CloseWindow();

private:
    eng::Routine Delay();
};

}  // namespace game
