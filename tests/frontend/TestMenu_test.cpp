/*
 * Checks a bus menu that lowers the resolution at its start, cycles through five buses and loads a
 * scene chosen by the stored mode. SetUp opens the menu and runs one frame, and the tests then
 * call the handlers and read the store, the buses and the scene name.
 */
#include <gtest/gtest.h>

#include "frontend/TestMenu.h"
#include "engine/engine.h"

using game::TestMenu;

namespace {

class TestMenuTest : public ::testing::Test {
protected:
    eng::Engine e;
    TestMenu* menu = nullptr;
    std::vector<eng::Node*> buses;

    void SetUp() override {
        e.addScene("BusMenu", [this](eng::Engine& en) {
            buses.clear();
            std::vector<eng::Ref<eng::Node>> refs;
            for (int i = 0; i < 5; ++i) {
                buses.push_back(en.createNode("Bus" + std::to_string(i)));
                refs.emplace_back(buses.back());
            }
            menu = en.createNode("Menu")->add<TestMenu>([&](TestMenu& m) {
                m.Buses = refs;
                m.resolutionScale = 0.75f;
            });
        });
        e.addScene("Day", [](eng::Engine& en) { en.createNode("Day"); });
        e.addScene("Night", [](eng::Engine& en) { en.createNode("Night"); });
        e.addScene("Career", [](eng::Engine& en) { en.createNode("Career"); });
        // Has to come before the scene opens, because the menu scales the resolution it finds.
        e.app().setCurrentResolution({1366, 768, 60});
        e.openScene("BusMenu");
        e.step(1.0 / 60);
    }
    // Gives the index from 0 of the only bus shown, otherwise -10 minus the number shown: -10 for
    // none, -12 for two. Index 0 is a valid answer here, so a failure needs values well away from
    // it.
    int busOnShow() const {
        int shown = 0, which = -1;
        for (std::size_t i = 0; i < buses.size(); ++i)
            if (buses[i]->shown()) ++shown, which = static_cast<int>(i);
        return shown == 1 ? which : -10 - shown;
    }
};

TEST_F(TestMenuTest, ScalesTheResolutionOnce) {
    EXPECT_EQ(e.app().currentResolution().width, 1024);  // 1024.5 cut to a whole number
    EXPECT_EQ(e.app().currentResolution().height, 576);
    EXPECT_TRUE(e.app().fullScreen());
    EXPECT_EQ(e.app().targetFrameRate(), 60);
}

TEST_F(TestMenuTest, BusesCycleBothWays) {
    // Going back from bus 0 wraps to bus 4, and the next click forward returns to 0.
    menu->Prebus();
    EXPECT_EQ(menu->busNo, 4);
    EXPECT_EQ(busOnShow(), 4);
    menu->Nextbus();
    EXPECT_EQ(busOnShow(), 0);
    menu->Nextbus();
    EXPECT_EQ(busOnShow(), 1);
    // Browsing writes nothing; the choice is stored when it is confirmed.
    EXPECT_FALSE(e.store().hasKey("Vehicle"));
    menu->SelectBus();
    EXPECT_EQ(e.store().readInt("Vehicle"), 1);
}

TEST_F(TestMenuTest, LevelSelectLoadsByMode) {
    struct Case {
        int mode;
        const char* scene;  // nullptr: nothing happens
    };
    for (const Case& c : {Case{1, "Night"}, Case{2, "Day"}, Case{3, "Career"}, Case{4, nullptr}, Case{5, nullptr},
                          Case{0, nullptr}}) {
        // The previous case may have left for another scene, so the menu is opened again, which
        // also renews the menu pointer.
        e.openScene("BusMenu");
        e.step(1.0 / 60);
        // The store outlives the scene. Without this, the 8 written by an earlier case would look
        // like a write in the modes that must do nothing.
        e.store().deleteKey("Level");
        menu->Mode(c.mode);
        EXPECT_EQ(e.store().readInt("Mode"), c.mode);
        menu->LevelSelect(8);
        // A requested load happens in the next step. It runs for the idle modes as well, so an
        // unwanted load would show in the scene name.
        e.step(1.0 / 60);
        if (c.scene) {
            EXPECT_EQ(e.store().readInt("Level"), 8) << c.mode;
            EXPECT_EQ(e.sceneName(), c.scene) << c.mode;
        } else {
            EXPECT_FALSE(e.store().hasKey("Level")) << c.mode;
            EXPECT_EQ(e.sceneName(), "BusMenu") << c.mode;
        }
    }
}

}  // namespace
