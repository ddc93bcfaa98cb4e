/*
 * Checks a menu that cycles through three trucks, stores the choice as an index from 0, and goes
 * on to a level page and a drive scene. SetUp opens the menu with stale values on purpose: Vehicle
 * 4, index 2 and the first truck hidden. The start has to correct all of these before the first
 * test reads them, and the other tests then click on from truck 0.
 */
#include <gtest/gtest.h>

#include "frontend/ManuTest.h"
#include "engine/engine.h"

using game::ManuTest;

namespace {

class ManuTestMenu : public ::testing::Test {
protected:
    eng::Engine e;
    ManuTest* menu = nullptr;
    eng::Node *t1 = nullptr, *t2 = nullptr, *t3 = nullptr, *mainPage = nullptr, *levelPage = nullptr,
              *loading = nullptr;

    void SetUp() override {
        e.addScene("TruckMenu", [this](eng::Engine& en) {
            t1 = en.createNode("Truck1");
            t1->hide();
            t2 = en.createNode("Truck2");
            t3 = en.createNode("Truck3");
            mainPage = en.createNode("Main");
            levelPage = en.createNode("Levels");
            levelPage->hide();
            loading = en.createNode("Loading");
            loading->hide();
            menu = en.createNode("Menu")->add<ManuTest>([&](ManuTest& m) {
                m.Truck1 = t1;
                m.Truck2 = t2;
                m.truck3 = t3;
                m.MainPenal = mainPage;
                m.LevelPenal = levelPage;
                m.Loading = loading;
                m.i = 2;
            });
        });
        // The order of the two addScene calls matters: added second, this scene has build position
        // 1 counting from 0, the one a level selection loads.
        e.addScene("Drive", [](eng::Engine& en) { en.createNode("Road"); });
        e.store().writeInt("Vehicle", 4);
        e.openScene("TruckMenu");
        e.step(1.0 / 60);
    }
};

TEST_F(ManuTestMenu, StartsOnTheFirstTruck) {
    EXPECT_EQ(e.store().readInt("Vehicle"), 0);
    EXPECT_EQ(menu->i, 0);
    EXPECT_TRUE(t1->shown());
}

TEST_F(ManuTestMenu, NextTruckCyclesAndWritesTheVehicle) {
    struct Step {
        int vehicle;
        bool s1, s2, s3;
    };
    // Beginning at index 0, the clicks give 1, 2, 0, 1. The fourth row shows that cycling goes on
    // normally after the wrap.
    for (const Step& s : {Step{1, false, true, false}, Step{2, false, false, true}, Step{0, true, false, false},
                          Step{1, false, true, false}}) {
        menu->nextTruck();
        EXPECT_EQ(e.store().readInt("Vehicle"), s.vehicle);
        EXPECT_EQ(menu->i, s.vehicle);
        EXPECT_EQ(t1->shown(), s.s1);
        EXPECT_EQ(t2->shown(), s.s2);
        EXPECT_EQ(t3->shown(), s.s3);
    }
}

TEST_F(ManuTestMenu, PlayThenLevelLoadsBuildPositionOne) {
    menu->Play();
    EXPECT_FALSE(mainPage->shown());
    EXPECT_TRUE(levelPage->shown());
    menu->SelectLevel(6);
    EXPECT_EQ(e.store().readInt("Level"), 6);
    EXPECT_TRUE(loading->shown());
    EXPECT_FALSE(levelPage->shown());
    // The load takes effect in this step. The panels are checked before it, while the menu scene
    // and its nodes still exist.
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "Drive");
}

}  // namespace
