/*
 * Checks the order in which the game's scenes are registered, because some callers open them by
 * number. Positions 0 to 3 are therefore fixed, and the list must start empty for the numbers to
 * hold.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "progress/SceneList.h"

using namespace eng;

TEST(SceneListTest, PositionsMatchWhatCallersByPositionExpect) {
    Engine e;
    ASSERT_TRUE(game::addGameScenes(e, "/content"));
    EXPECT_EQ(e.scenePosition("Splash"), 0);
    EXPECT_EQ(e.scenePosition("Main Menu"), 1);          // home and next-level limits, ads loading
    EXPECT_EQ(e.scenePosition("Night Parking Lot"), 2);  // older menu's delayed load, test menu mode 1
    EXPECT_EQ(e.scenePosition("Game_Play 2"), 3);        // test menu mode 3
    // These are opened by name, so any place from 4 on will do; the lower bound also catches a
    // negative position.
    for (const char* byName : {"MainMenu", "Day Parking Lot", "BeachParking", "Street Parking", "CareerMode",
                               "ParkingMode", "OldMenu", "TestMenus"})
        EXPECT_GE(e.scenePosition(byName), 4) << byName;
    EXPECT_EQ(e.sceneList().size(), game::kGameScenes.size());
    EXPECT_EQ(e.sceneList()[4].file, "/content/main_menu.json");
}

TEST(SceneListTest, RefusesAListThatIsNotEmpty) {
    Log::clear();
    Engine e;
    e.addScene("Other", [](Engine&) {});
    EXPECT_FALSE(game::addGameScenes(e, "/content"));
    // A refused call leaves the list as it was.
    EXPECT_EQ(e.sceneList().size(), 1u);
    EXPECT_FALSE(Log::lines().empty());
}
