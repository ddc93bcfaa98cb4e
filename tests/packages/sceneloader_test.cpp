/*
 * Checks that a scene load raises the loading screen at once but replaces the scene on the next
 * step, which also drops the screen. A name missing from the scene list is logged as an error and
 * changes nothing else.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "packages/sceneloader.h"

using namespace eng;

namespace {

struct sceneloaderTest : ::testing::Test {
    Engine e;
    void SetUp() override {
        // The log is shared between tests, so old errors are cleared before one is looked for.
        Log::clear();
        e.addScene("A", [](Engine& en) { en.createNode("InA"); });
        e.addScene("B", [](Engine& en) { en.createNode("InB"); });
        e.openScene("A");
    }
};

TEST_F(sceneloaderTest, LoadingScreenLastsUntilTheSceneIsReplaced) {
    sceneLoader().load("B");
    EXPECT_TRUE(sceneLoader().loadingScreenShown());
    EXPECT_EQ(e.sceneName(), "A");
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "B");
    EXPECT_FALSE(sceneLoader().loadingScreenShown());
    // Every load raises the screen afresh and drops it once done.
    sceneLoader().load("A");
    EXPECT_TRUE(sceneLoader().loadingScreenShown());
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "A");
    EXPECT_FALSE(sceneLoader().loadingScreenShown());
    EXPECT_EQ(sceneLoader().requests(), (std::vector<std::string>{"B", "A"}));
}

TEST_F(sceneloaderTest, UnlistedSceneIsRefusedWithoutAScreenThatWouldNeverGo) {
    sceneLoader().load("Nowhere");
    EXPECT_FALSE(sceneLoader().loadingScreenShown());
    EXPECT_TRUE(Log::has(LogLevel::Error, "Scene \"Nowhere\" is not in the scene list"));
    // Several steps, so a refused load that was merely late would show up.
    e.stepFrames(3);
    EXPECT_EQ(e.sceneName(), "A");
    // Refused names are listed among the requests too.
    EXPECT_EQ(sceneLoader().requests(), std::vector<std::string>{"Nowhere"});
}

}  // namespace
