#pragma once
// The garage's stat bars (class Fill_Specs_Slider, the name scenes use).
// Each time it is shown, empties the slider on its object and fills it back
// up to the value the scene gave it, 0.009 per frame.

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/ui.h"

namespace game {

class Fill_Specs_Slider : public eng::Component {
public:
    eng::Ref<eng::UiSlider> Sld;
    float limit = 0;

    void onShow() override;

private:
    eng::Routine FillSlider();
};

}  // namespace game
