/*
 * Showing the object saves the slider's value as the limit, and FillSlider then adds one step per
 * run and starts itself again after a wait.
 */
#include "frontend/StatSliderFill.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace game {

void Fill_Specs_Slider::onShow() {
    Sld = get<eng::UiSlider>();
    eng::UiSlider* slider = eng::need(Sld, "Fill_Specs_Slider slider");
    if (!slider) return;
    // Has to be read before the slider is emptied, or the limit would be 0 and nothing would fill.
    limit = slider->value();
    slider->setValue(0);
    startRoutine(FillSlider());
}

eng::Routine Fill_Specs_Slider::FillSlider() {
    eng::UiSlider* slider = Sld.get();
    if (!slider || slider->value() >= limit) co_return;
    slider->setValue(slider->value() + 0.009f);
    co_await eng::WaitSeconds{0.0000001};
    startRoutine(FillSlider());
}

REGISTER_COMPONENT(Fill_Specs_Slider) {
    t.field("Sld", &Fill_Specs_Slider::Sld);
    t.field("limit", &Fill_Specs_Slider::limit);
}

}  // namespace game
