/*
 * Checks a frame-time label that smooths real time, formats it as milliseconds and frames per
 * second, and sizes itself from the screen. The tests build a scene through `makeDisplay`, step
 * the engine, then read `deltaTime` and `label`, which the step has refreshed.
 */
#include "frontend/FPSDisplay.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"

using namespace eng;
using game::FPSDisplay;

namespace {

// The start value is set while the component is being added, before the first frame. The engine's
// scene owns the result, so `e` must outlive the returned pointer.
FPSDisplay* makeDisplay(Engine& e, float deltaTime = 0) {
    FPSDisplay* f = nullptr;
    e.openScene("t", [&](Engine& en) {
        f = en.createNode("Fps")->add<FPSDisplay>([&](FPSDisplay& d) { d.deltaTime = deltaTime; });
    });
    return f;
}

TEST(FPSDisplayTest, SmoothsTheRealFrameTime) {
    Engine e;
    FPSDisplay* f = makeDisplay(e);
    e.setTimeScale(0);  // real frame time, not game time
    e.step(0.1);
    // A step moves a tenth of the way to the new frame time: 0 + 0.1 × 0.1 = 0.01, then 0.01 + 0.1
    // × 0.09 = 0.019.
    EXPECT_FLOAT_EQ(f->deltaTime, 0.01f);
    EXPECT_EQ(f->label.text, "10.0 ms (100 fps)");
    e.step(0.1);
    EXPECT_FLOAT_EQ(f->deltaTime, 0.019f);
}

struct TextCase {
    double frame;  // held steady, so the smoothed time equals it
    const char* text;
};

class FPSDisplayTextTest : public ::testing::TestWithParam<TextCase> {};

// The rate comes from the unrounded time: 0.01625 s is 61.5 fps and shows 62, while the printed
// 16.3 ms would give 61.
TEST_P(FPSDisplayTextTest, OneDecimalMsWholeFpsHalvesAwayFromZero) {
    Engine e;
    FPSDisplay* f = makeDisplay(e, static_cast<float>(GetParam().frame));
    e.step(GetParam().frame);
    EXPECT_EQ(f->label.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Texts, FPSDisplayTextTest,
                         ::testing::Values(TextCase{0.02, "20.0 ms (50 fps)"},
                                           TextCase{1 / 40.5, "24.7 ms (41 fps)"},  // 40.5 fps rounds up
                                           TextCase{0.016, "16.0 ms (63 fps)"},     // 62.4999962 reads 62.50000
                                           TextCase{0.01665, "16.7 ms (60 fps)"},   // 16.65 ms rounds up
                                           TextCase{0.01625, "16.3 ms (62 fps)"},   // 16.25, not to even
                                           TextCase{0.001, "1.0 ms (1000 fps)"}, TextCase{0.5, "500.0 ms (2 fps)"},
                                           TextCase{1 / 59.99, "16.7 ms (60 fps)"}));

TEST(FPSDisplayTest, LabelFillsTheTopRowAtTwoPercentOfTheScreenHeight) {
    Engine e;
    e.app().setScreenSize(1920, 1049);
    FPSDisplay* f = makeDisplay(e, 0.02f);
    e.step(0.02);
    EXPECT_EQ(f->label.x, 0);
    EXPECT_EQ(f->label.y, 0);
    EXPECT_EQ(f->label.width, 1920);
    EXPECT_EQ(f->label.height, 20);  // 2098 / 100, whole pixels
    EXPECT_EQ(f->label.fontSize, 20);
    EXPECT_EQ(f->label.color, (Color{236, 0, 220, 1}));
}

}  // namespace
