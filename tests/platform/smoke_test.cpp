#include <gtest/gtest.h>
#include "platform/engine.h"
TEST(Smoke, EngineSteps) {
    eng::Engine e;
    e.stepFrames(3);
    EXPECT_EQ(e.time().frame, 3u);
}
