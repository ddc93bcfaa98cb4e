/*
 * Checks that a button bound to the steering component raises its counter by one per click, while
 * stepping frames leaves the counter at zero.
 */
#include <gtest/gtest.h>

#include "gameplay/playuiSteering.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui.h"

using namespace eng;

TEST(playuiSteeringTest, ButtonCountsPressesAndNothingElse) {
    Engine e;
    game::playuiSteering* s = nullptr;
    UiButton* button = nullptr;
    e.openScene("Drive", [&](Engine& en) {
        s = en.createNode("Controls")->add<game::playuiSteering>();
        button = en.createNode("ChangeControl")->add<UiButton>([&](UiButton& b) {
            // The method is looked up by this string, so a rename has to change both.
            b.onClick.push_back(Binding{Ref<Component>(s), "ChangeControl", {}});
        });
    });
    e.stepFrames(3);
    EXPECT_EQ(s->steeringtiltarrow, 0);
    for (int i = 0; i < 4; ++i) button->click();
    EXPECT_EQ(s->steeringtiltarrow, 4);  // not wrapped
}
