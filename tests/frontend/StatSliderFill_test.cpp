#include "frontend/StatSliderFill.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/ui.h"

using namespace eng;

namespace {

struct SliderScene {
    Engine e;
    UiSlider* slider = nullptr;
    explicit SliderScene(float value) {
        e.openScene("garage", [&](Engine& en) {
            Node* n = en.createNode("Speed");
            slider = n->add<UiSlider>([&](UiSlider& s) { s.setValue(value); });
            n->add<game::Fill_Specs_Slider>();
        });
    }
};

TEST(Fill_Specs_SliderTest, FullSliderReachesTheTopOnThe112thFrame) {
    SliderScene s(1);
    // The first step runs in the frame the slider is shown: frame 1.
    EXPECT_FLOAT_EQ(s.slider->value(), 0.009f);
    s.e.stepFrames(110);  // frame 111: 111 steps
    EXPECT_LT(s.slider->value(), 1.0f);
    EXPECT_NEAR(s.slider->value(), 0.999f, 1e-4);
    s.e.step(1.0 / 60);  // frame 112 passes 1 and is held at the top
    EXPECT_EQ(s.slider->value(), 1.0f);
    s.e.stepFrames(3);
    EXPECT_EQ(s.e.routineCount(), 0u);
}

TEST(Fill_Specs_SliderTest, StopsAtTheFirstStepPastTheValueAndRefillsWhenShownAgain) {
    SliderScene s(0.5f);
    s.e.stepFrames(100);
    const float reached = s.slider->value();
    EXPECT_GE(reached, 0.5f);
    EXPECT_LT(reached, 0.5f + 0.009f);
    s.slider->node().hide();
    s.slider->node().show();
    EXPECT_FLOAT_EQ(s.slider->value(), 0.009f);  // emptied, filling towards where it stood
    s.e.stepFrames(100);
    EXPECT_EQ(s.slider->value(), reached);
}

}  // namespace
