// Every career level of the game's scene files played to its end by frames:
// the children career ("CareerMode") through its direction targets, school
// gate, pickups, crossings and drop, and the soldier career ("Game_Play 2")
// in each of its five level slots with each bus. Also a mine ending a level.

#include <gtest/gtest.h>

#include "ContentWorld.h"
#include "dressing/AI_Vehicle_Tyre_Rotate.h"
#include "packages/animation.h"
#include "packages/pathfollow.h"

using content::World;

namespace {

// Slot 2 and point 3 give "Level2/Route/G3".
std::string routePoint(int slot, std::size_t k) { return "Level" + std::to_string(slot) + "/Route/G" + std::to_string(k); }

// Drives every route point but the last; the stops on the way hold the bus
// while the passengers board, then the autopilot carries on.
void driveToLastLeg(World& w, int slot, std::size_t points) {
    // Written as k + 1 < points because the count is unsigned: points - 1 would wrap round for an
    // empty route. Four points mean G0 to G2 are driven here. A failed ASSERT only leaves this
    // helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    for (std::size_t k = 0; k + 1 < points; ++k)
        ASSERT_TRUE(w.driveTo(routePoint(slot, k), 1.5f, 90)) << "route point " << k;
}

// Mode and level are stored before the scene is opened, so that they are there when it sets itself
// up. The how-to-play panel is then dismissed before the wait for the engine button. Its ASSERTs
// only return from here, so callers need ASSERT_NO_FATAL_FAILURE.
void startChildrenLevel(World& w, int level) {
    w.store().writeInt("Mode", 3);
    w.store().writeInt("Level", level);
    ASSERT_TRUE(w.open("CareerMode")) << w.e.lastSceneError();
    w.wait(0.5);
    w.click("Canvas/HowToPlay/Ok");
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/DrivingUI/StartEngine"); }, 30)) << "the intro never handed over";
    EXPECT_TRUE(w.shown("Canvas/DrivingUI/HUD"));
    w.click("Canvas/DrivingUI/StartEngine");
}

void startSoldierLevel(World& w, int level, int bus) {
    w.store().writeInt("Mode", 3);
    w.store().writeInt("Level", level);
    w.store().writeInt("Vehicle", bus);
    ASSERT_TRUE(w.open("Game_Play 2")) << w.e.lastSceneError();
    w.e.step(content::kFrame);  // the controller's set-up
    // The scene has five level nodes for ten levels, so level 7 looks for "Level2/IntroCam".
    const std::string intro = "Level" + std::to_string(level < 5 ? level : level - 5) + "/IntroCam";
    // Both conditions are needed: the intro camera gone and the controls up. The engine button is
    // clicked straight after.
    ASSERT_TRUE(w.until([&] { return !w.shown(intro) && w.shown("Canvas/DrivingUI/Controls"); }, 20))
        << "the intro never handed over";
    w.click("Canvas/DrivingUI/StartEngine");
    // The pointer is tested first, so a missing bus fails the check instead of being read through.
    ASSERT_TRUE(w.bus() && w.bus()->engineRunning());
    // Compares addresses, so it has to be the very node the stored vehicle number names: number 3
    // must be driving "Buses/Bus3".
    ASSERT_EQ(&w.bus()->node(), w.find("Buses/Bus" + std::to_string(bus)));
}

// Counts the levels in the layout, so a level added there gets its own test. It is called while
// the tests are being set up, before any of them runs.
int levelsOf(const char* stem) { return static_cast<int>(content::layout(stem)["levels"].size()); }

}  // namespace

class ChildrenCareerLevels : public ::testing::TestWithParam<int> {};

TEST_P(ChildrenCareerLevels, PickupsAndDropCompleteTheLevel) {
    const int level = GetParam();
    // The layout also tells which parts a level has. Its optional keys, such as "school", "cross"
    // or "bridge", decide which of the checks below apply.
    const auto lv = content::layout("career_mode")["levels"][level];
    World w;
    float lowest = 100;  // the follow camera's height: low structures bring it down
    // Sampled on every frame because the height is back to normal by the end of the level. The
    // start value of 100 lies above any height expected here, so the first frame replaces it.
    w.everyFrame = [&] { lowest = std::min(lowest, w.find("FollowCamera")->get<eng::FollowCamera>()->height); };
    ASSERT_NO_FATAL_FAILURE(startChildrenLevel(w, level));
    const std::size_t n = lv["route"].size();
    ASSERT_NO_FATAL_FAILURE(driveToLastLeg(w, level, n));
    // The last point is driven differently: the drive ends when the completion panel shows, not
    // when the bus comes within a distance of the point.
    ASSERT_TRUE(w.driveUntil(routePoint(level, n - 1), [&] { return w.shown("Canvas/CompletePanel"); }, 0.3f, 40))
        << "no completion at the drop";
    const int pickups = lv.contains("pickup2") ? 2 : 1;
    // Level 2 gives 550 * 3 + 833 = 2483. The panel checked below shows only the 1650 of the
    // level's reward.
    EXPECT_EQ(w.store().readInt("TotalCoins"), 550 * (level + 1) + 833);
    // Two pickups give 30 * 2 + 30 = 90, a single one 60.
    EXPECT_EQ(w.store().readInt("coins"), 30 * pickups + 30);
    EXPECT_EQ(w.text("Canvas/CompletePanel/Page1/TotalReward"), std::to_string(550 * (level + 1)));
    EXPECT_EQ(w.text("Canvas/DrivingUI/HUD/CrashChances"), "3") << "a hurdle stands on the way";
    EXPECT_EQ(World::errors(), "");

    // What the bus set going on its way.
    eng::Node* lvl = w.find("Level" + std::to_string(level));
    // Searches below this level's node only, since other levels have parts of the same names. It
    // gives null for a part that is gone, which the junction check relies on.
    auto part = [&](const char* name) { return lvl->findChild(name); };
    EXPECT_TRUE(part("SchoolGate")->get<eng::Animator>()->enabled()) << "the gate at the pickup stayed shut";
    if (lv.contains("school")) {
        EXPECT_TRUE(part("DropSchoolGate")->get<eng::Animator>()->enabled()) << "the school's gate stayed shut";
    }
    if (lv.contains("cross")) {
        const auto& road = part("RoadBarrier")->get<eng::Animator>()->history();
        // Takes the first three entries at most. The min keeps a shorter history from being read
        // past its end; it then simply fails the comparison.
        EXPECT_EQ(std::vector<std::string>(road.begin(), road.begin() + std::min<std::size_t>(road.size(), 3)),
                  (std::vector<std::string>{"Berrier", "BerrierClose", "Barrier"}))
            << "closed for the crossing traffic, opened again when it had gone by";
        // Both cars must still have their path movers on while the scripts that turn their tyres
        // are off.
        for (const char* car : {"CrossCar0", "CrossCar1"}) {
            EXPECT_TRUE(part(car)->get<eng::PathMover>()->enabled()) << car;
            for (auto* t : part(car)->getInTree<game::AI_Vehicle_Tyre_Rotate>()) EXPECT_FALSE(t->enabled()) << car;
        }
    }
    if (lv.contains("traffic")) {
        // Null means that the trigger's node has been taken out of the level, so it can't fire
        // again.
        EXPECT_EQ(part("TrafficStart"), nullptr) << "the junction trigger fires once";
        EXPECT_TRUE(eng::Log::has("Stop Ai Vehicle") && eng::Log::has("Play Ai Vehicle"))
            << "the waiting car let the bus by";
    }
    if (lv.contains("signal")) {
        EXPECT_FALSE(part("TrafficLight")->shown()) << "the light ran its sequence";
    }
    // Together with the lowest height, this shows a dip and a return: under a bridge the camera
    // goes down to 4 and must be at 10 again by the end.
    EXPECT_EQ(w.find("FollowCamera")->get<eng::FollowCamera>()->height, 10);
    EXPECT_EQ(lowest, lv.contains("bridge") ? 4 : 10) << "the route passes under the bridge";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, ChildrenCareerLevels, ::testing::Range(0, levelsOf("career_mode")));

class SoldierCareerLevels : public ::testing::TestWithParam<int> {};

// Levels 0 to 9 share the five slots; each level drives another bus.
TEST_P(SoldierCareerLevels, PickupAndDropCompleteTheLevel) {
    const int level = GetParam();
    // Levels 5 to 9 reuse the slots, so level 7 plays slot 2. The stored progress and the rewards
    // go by the level, the scene's nodes by the slot.
    const int slot = level < 5 ? level : level - 5;
    const auto lv = content::layout("game_play_2")["levels"][slot];
    World w;
    float lowest = 100;
    w.everyFrame = [&] { lowest = std::min(lowest, w.find("FollowCamera")->get<eng::FollowCamera>()->height); };
    // Sets progress to the level about to be played, so that finishing it has something to raise:
    // level 3 starts at 3 and must end at 4.
    w.store().writeInt("CareerUnlock", level);
    // The remainder equals the slot, so levels 2 and 7 both drive Bus2 in slot 2.
    ASSERT_NO_FATAL_FAILURE(startSoldierLevel(w, level, level % 5));
    const std::size_t n = lv["route"].size();
    ASSERT_NO_FATAL_FAILURE(driveToLastLeg(w, slot, n));
    // Read between the two payments: exactly 499 means the pickup has paid once and the drop not
    // yet.
    EXPECT_EQ(w.store().readInt("TotalCoins"), 499) << "the pickup pays";
    ASSERT_TRUE(w.driveUntil(routePoint(slot, n - 1), [&] { return w.shown("Canvas/CompletePanel"); }, 0.3f, 40))
        << "no completion at the drop";
    // Level 7 gives 998 + 550 * 8 = 5398.
    EXPECT_EQ(w.store().readInt("TotalCoins"), 2 * 499 + 550 * (level + 1)) << "pickup, drop and level reward";
    EXPECT_EQ(w.store().readInt("CareerUnlock"), level + 1);
    EXPECT_EQ(w.text("Canvas/CompletePanel/TotalReward"), std::to_string(550 * (level + 1)));
    EXPECT_EQ(World::errors(), "");
    eng::Node* lvl = w.find("Level" + std::to_string(slot));
    if (lv.contains("signal")) {
        EXPECT_FALSE(lvl->findChild("TrafficLight")->shown()) << "the light ran its sequence";
    }
    // A checkpoint is removed when the bus reaches it, so one that is still there was missed. This
    // loop includes the last point, which driveToLastLeg leaves out.
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_EQ(lvl->findChild("CP" + std::to_string(k)), nullptr) << "checkpoint " << k << " was never reached";
    EXPECT_EQ(lowest, lv.contains("bridge") ? 4 : 10) << "the route passes under the bridge";
    EXPECT_EQ(w.find("FollowCamera")->get<eng::FollowCamera>()->height, 10);
}

// The end of the range is not included: levels 0 to 9, each slot played twice.
INSTANTIATE_TEST_SUITE_P(AllLevels, SoldierCareerLevels, ::testing::Range(0, 10));

// A mine beside the route: straight on where the road turns after the pickup.
TEST(SoldierCareerMine, DrivingOverAMineFailsTheLevel) {
    World w;
    ASSERT_NO_FATAL_FAILURE(startSoldierLevel(w, 0, 0));
    const auto lv = content::layout("game_play_2")["levels"][0];
    const int pickup = lv["pickup"];
    // Runs up to and including the pickup, unlike driveToLastLeg, because the mine lies on the
    // straight line beyond it.
    for (int k = 0; k <= pickup; ++k) ASSERT_TRUE(w.driveTo(routePoint(0, k), 1.5f, 90));
    // The node is fetched while the bus is still whole, and the wait below watches this same node
    // go inactive.
    eng::Node* bus = &w.bus()->node();
    // Throttle alone, with no route point to steer for, takes the bus straight on where the route
    // turns off.
    ASSERT_TRUE(w.throttleUntil([&] { return !bus->activeInTree(); }, 10)) << "the mine never went off";
    ASSERT_TRUE(w.until([&] { return w.shown("Canvas/FailPanel"); }, 10));
    EXPECT_NE(w.e.findByName("WreckCam"), nullptr) << "the aftermath camera at the mine";
    EXPECT_FALSE(w.find("FollowCamera")->get<eng::Camera>()->enabled());
    EXPECT_EQ(World::errors(), "");
    EXPECT_FALSE(w.shown("Canvas/CompletePanel"));
    // Nothing in this test writes the key, so 0 shows that losing the level unlocked nothing.
    EXPECT_EQ(w.store().readInt("CareerUnlock"), 0);
}
