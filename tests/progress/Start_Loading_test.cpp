/*
 * Steps a scene holding one Start_Loading component and checks the time scale, flag and request it
 * leaves behind after one frame.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "packages/sceneloader.h"
#include "progress/Start_Loading.h"

using namespace eng;

TEST(Start_LoadingTest, LeavesTheFlagAndLoadsTheMenuBeforeItsFirstFrame) {
    Engine e;
    e.addScene("MainMenu", [](Engine&) {});
    e.openScene("Main Menu", [](Engine& en) { en.createNode("Loader")->add<game::Start_Loading>(); });
    // Nearly frozen on purpose: reading 1 after the step proves the component restored it.
    e.setTimeScale(0.00001f);
    EXPECT_FALSE(store().hasKey("MainLoading"));
    e.step(1.0 / 60);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
    EXPECT_EQ(store().readInt("MainLoading"), 1);
    EXPECT_EQ(sceneLoader().requests(), (std::vector<std::string>{"MainMenu"}));
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "MainMenu");
}
