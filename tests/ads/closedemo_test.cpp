/*
 * Calls CloseDemo by name through invoke and checks that the app's quit request goes from unset to
 * set.
 */
#include "ads/closedemo.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/registry.h"

using namespace eng;

TEST(closedemoTest, QuitsTheGame) {
    Engine e;
    game::closedemo* q = nullptr;
    e.openScene("menu", [&](Engine& en) { q = en.createNode("Quit")->add<game::closedemo>(); });
    EXPECT_FALSE(e.app().quitRequested());
    EXPECT_TRUE(invoke(*q, "CloseDemo"));
    EXPECT_TRUE(e.app().quitRequested());
}
