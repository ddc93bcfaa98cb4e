/*
 * Runs a car-selection menu controller inside a small engine scene and checks what it shows,
 * stores and loads. SetUp registers the scenes, build() creates the nodes and wires them into the
 * controller, and open() enters the menu and runs one frame, so the start has happened before a
 * test clicks. Tests seed the store first where the start should see a value, call the click
 * handlers directly, then read node visibility, store keys, log lines or the scene name. build()
 * replaces the raw pointers on each entry, so after a reopening they refer to the new nodes.
 */
#include <gtest/gtest.h>

#include "frontend/MainUiController.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"
#include "progress/GameSettings.h"

using game::MainUiController;

namespace {

class MainUiControllerTest : public ::testing::Test {
protected:
    eng::Engine e;
    MainUiController* menu = nullptr;
    std::vector<eng::Node*> cars, pictures;
    eng::Node *lock2 = nullptr, *buy2 = nullptr, *lock3 = nullptr, *buy3 = nullptr, *coinsPanel = nullptr;
    eng::Node *modeSelection = nullptr, *carPanel = nullptr, *levelPanel = nullptr, *radarPanel = nullptr;
    eng::Node* loading = nullptr;
    eng::UiImage* fill = nullptr;

    // The log and the two static flags are shared by all engines in the process, so they are reset
    // for each test. WaysToPlay ends with IsMood set; without the reset a later test could log
    // IsModeTrue at its start.
    void SetUp() override {
        eng::Log::clear();
        MainUiController::IsMood = false;
        MainUiController::IsNextLevel = false;
        e.addScene("OldMenu", [this](eng::Engine& en) { build(en); });
        e.addScene("One", [](eng::Engine& en) { en.createNode("One"); });
        e.addScene("FreeDrive", [](eng::Engine& en) { en.createNode("Road"); });
    }

    // Runs on each opening of the menu scene, also for the separate engines of the price test. The
    // vectors must be emptied first, or a second opening would append to pointers from the earlier
    // scene and carOnShow() would read the old nodes.
    void build(eng::Engine& en) {
        cars.clear();
        pictures.clear();
        std::vector<eng::Ref<eng::Node>> c, h;
        for (int i = 0; i < 3; ++i) {
            cars.push_back(en.createNode("Car" + std::to_string(i + 1)));
            pictures.push_back(en.createNode("Handling" + std::to_string(i + 1)));
            c.emplace_back(cars.back());
            h.emplace_back(pictures.back());
        }
        lock2 = en.createNode("LockCar2");
        buy2 = en.createNode("BuyCar2");
        lock3 = en.createNode("LockCar3");
        buy3 = en.createNode("BuyCar3");
        coinsPanel = en.createNode("WatchVideo");
        // The panels that a click is meant to open begin hidden, so finding one shown later proves
        // that the handler did it.
        coinsPanel->hide();
        modeSelection = en.createNode("ModeSelection");
        modeSelection->hide();
        carPanel = en.createNode("CarSelection");
        levelPanel = en.createNode("LevelPanel");
        levelPanel->hide();
        radarPanel = en.createNode("RadarPanel");
        radarPanel->hide();
        loading = en.createNode("Loading");
        // Half full is neither end of the bar, so a test can tell a bar that has not been touched
        // yet from one that was emptied or filled.
        fill = loading->add<eng::UiImage>([](eng::UiImage& i) { i.fillAmount = 0.5f; });
        loading->hide();
        menu = en.createNode("Controller")->add<MainUiController>([&](MainUiController& m) {
            m.Cars = c;
            m.HandlingImage = h;
            m.LockCar2 = lock2;
            m.PurchaseCar2Button = buy2;
            m.LockCar3 = lock3;
            m.PurchaseCar3Button = buy3;
            m.WatchVideoToGetCoinsPenal = coinsPanel;
            m.ModeSelection = modeSelection;
            m.CarSelectionPanel = carPanel;
            m.LevelPanel = levelPanel;
            m.LevelPanelRadar = radarPanel;
            m.LoadingPanel = loading;
        });
    }

    void open() {
        e.openScene("OldMenu");
        e.step(1.0 / 60);
    }
    eng::ProgressStore& store() { return e.store(); }
    // Gives the car number 1 to 3 when exactly one car is shown, otherwise minus the number shown:
    // 0 for none, -2 for two. A wrong count can therefore never equal an expected car number.
    int carOnShow() const {
        int shown = 0, which = 0;
        for (int i = 0; i < 3; ++i)
            if (cars[static_cast<std::size_t>(i)]->shown()) ++shown, which = i + 1;
        return shown == 1 ? which : -shown;
    }
};

TEST_F(MainUiControllerTest, FreshInstallShowsCarOneWithoutLocks) {
    // Set to half before the menu opens, so the value 1 at the end shows that the start restores
    // normal speed.
    e.setTimeScale(0.5f);
    open();
    EXPECT_EQ(carOnShow(), 1);
    EXPECT_EQ(menu->Counter, 1);
    for (eng::Node* n : {lock2, buy2, lock3, buy3}) EXPECT_FALSE(n->shown()) << n->name();
    for (eng::Node* p : pictures) EXPECT_TRUE(p->shown());  // the start leaves the pictures alone
    EXPECT_TRUE(eng::Log::has("IsModeFalse"));
    EXPECT_TRUE(eng::Log::has("IsNextFalse"));
    EXPECT_EQ(e.timeScale(), 1);
}

TEST_F(MainUiControllerTest, StartShowsTheStoredCar) {
    // Pairs of stored value and expected car. 0 and 4 lie outside the three cars and fall back to
    // car 1. The store keeps its contents between openings, so each round overwrites the key.
    for (auto [vehicle, want] : {std::pair{3, 3}, {2, 2}, {1, 1}, {0, 1}, {4, 1}}) {
        store().writeInt("Vehicle", vehicle);
        open();
        EXPECT_EQ(carOnShow(), want) << "Vehicle " << vehicle;
        EXPECT_EQ(menu->Counter, want);
    }
}

TEST_F(MainUiControllerTest, CyclingShowsTheLocksOfCarsNotOwned) {
    open();
    menu->NextClick();
    EXPECT_EQ(carOnShow(), 2);
    EXPECT_TRUE(pictures[1]->shown());
    EXPECT_FALSE(pictures[0]->shown());
    EXPECT_TRUE(lock2->shown());
    EXPECT_TRUE(buy2->shown());
    EXPECT_FALSE(lock3->shown());
    menu->NextClick();
    EXPECT_EQ(carOnShow(), 3);
    EXPECT_FALSE(lock2->shown());
    EXPECT_TRUE(lock3->shown());
    EXPECT_TRUE(buy3->shown());
    // Both directions wrap: Next from car 3 gives car 1, and Back from car 1 gives car 3.
    menu->NextClick();
    EXPECT_EQ(carOnShow(), 1);
    for (eng::Node* n : {lock2, buy2, lock3, buy3}) EXPECT_FALSE(n->shown());
    menu->BackClick();
    EXPECT_EQ(carOnShow(), 3);
    menu->BackClick();
    EXPECT_EQ(carOnShow(), 2);

    // Ownership is written while car 2 is on show. The test then leaves for car 1 and returns, so
    // the locks are judged after the handlers have had a chance to read the new value.
    store().writeInt("Car2", 1);
    menu->BackClick();
    menu->NextClick();
    EXPECT_EQ(carOnShow(), 2);
    EXPECT_FALSE(lock2->shown());
    EXPECT_FALSE(buy2->shown());
}

TEST_F(MainUiControllerTest, UnlockCarAtItsPrice) {
    struct Case {
        int car, coins;
        bool bought;
        int coinsAfter;
    };
    // The prices are pinned from both sides: 5000 coins buy car 2 and 4999 do not, 8500 buy car 3
    // and 8499 do not. 9000 coins leave 500, so the price is subtracted rather than the balance
    // cleared. Car 1 cannot be bought at all: the 100000 coins stay and the coins panel still
    // opens.
    for (const Case& c : {Case{2, 5000, true, 0}, Case{2, 4999, false, 4999}, Case{3, 8500, true, 0},
                          Case{3, 8499, false, 8499}, Case{3, 9000, true, 500}, Case{1, 100000, false, 100000}}) {
        // A new engine per case starts with its own store, so a car bought in one case is not
        // owned in the next. The fixture's pointers follow this engine's nodes and are valid only
        // until the end of the loop round.
        eng::Engine en;
        en.addScene("OldMenu", [this](eng::Engine& x) { build(x); });
        en.store().writeInt("TotalCoins", c.coins);
        en.openScene("OldMenu");
        en.step(1.0 / 60);
        // The menu starts on car 1, so car 3 needs two clicks and car 1 none.
        for (int i = 1; i < c.car; ++i) menu->NextClick();
        menu->UnlockCar();
        const std::string key = "Car" + std::to_string(c.car);
        EXPECT_EQ(en.store().readInt("TotalCoins"), c.coinsAfter) << c.car << "/" << c.coins;
        EXPECT_EQ(en.store().readInt(key), c.bought ? 1 : 0) << c.car << "/" << c.coins;
        EXPECT_EQ(coinsPanel->shown(), !c.bought) << c.car << "/" << c.coins;
        if (c.car == 2) {
            // After a purchase both the lock and the button must be hidden; after a refusal one of
            // them still showing is enough.
            EXPECT_EQ(lock2->shown() || buy2->shown(), !c.bought);
        } else if (c.car == 3) {
            EXPECT_EQ(lock3->shown() || buy3->shown(), !c.bought);
        }
    }
}

TEST_F(MainUiControllerTest, SelectTakesOnlyOwnedCars) {
    // 7 matches no car, so the menu starts on car 1 and the value stays in the store. Finding it
    // unchanged after the refused selection shows that nothing was written.
    store().writeInt("Vehicle", 7);
    open();
    menu->NextClick();
    menu->SelectClick();  // car 2, not owned
    EXPECT_EQ(store().readInt("Vehicle"), 7);
    EXPECT_TRUE(carPanel->shown());
    EXPECT_FALSE(modeSelection->shown());
    EXPECT_TRUE(eng::Log::has("Counter:2"));
    EXPECT_TRUE(eng::Log::has("Car1:0"));

    store().writeInt("Car3", 1);
    menu->NextClick();
    menu->SelectClick();
    EXPECT_EQ(store().readInt("Vehicle"), 3);
    EXPECT_FALSE(carPanel->shown());
    EXPECT_TRUE(modeSelection->shown());

    // Next wraps from car 3 to car 1, which can be selected although no Car1 key was ever stored.
    menu->NextClick();
    menu->SelectClick();
    EXPECT_EQ(store().readInt("Vehicle"), 1);
}

TEST_F(MainUiControllerTest, FreeDriveWritesLevelTwentyAndLoadsAboutFourSecondsLater) {
    // A different level is stored first, so reading 20 afterwards shows that the click replaced
    // it.
    store().writeInt("Level", 7);
    open();
    modeSelection->show();
    menu->OnFreeMoodClick();
    EXPECT_EQ(store().readInt("Level"), 20);
    EXPECT_EQ(store().readInt("Mood"), 0);
    EXPECT_FALSE(modeSelection->shown());
    EXPECT_TRUE(loading->shown());
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);  // the first step is a wait

    e.stepSeconds(0.5);
    EXPECT_GT(fill->fillAmount, 0.3f);
    EXPECT_LT(fill->fillAmount, 0.7f);
    e.stepSeconds(0.6);
    EXPECT_NEAR(fill->fillAmount, 1.0f, 1e-5);
    // 0.5 s and 0.6 s have already run, so this brings the total to 3.9 s, just short of the load.
    // The next 0.5 s ends at 4.4 s, which leaves room for the waits that finish late.
    e.stepSeconds(3.9 - 1.1);
    EXPECT_FALSE(e.pendingScene());
    EXPECT_EQ(e.sceneName(), "OldMenu");
    // Each of the thirteen waits ends on a frame boundary, so a little later than 4 s.
    e.stepSeconds(0.5);
    EXPECT_EQ(e.sceneName(), "FreeDrive");
}

TEST_F(MainUiControllerTest, WaysToPlay) {
    open();
    menu->OnCheckPointClick();
    EXPECT_EQ(store().readInt("Mood"), 1);
    EXPECT_TRUE(levelPanel->shown());
    EXPECT_TRUE(MainUiController::IsMood);
    menu->OnRadarPointClick();
    EXPECT_EQ(store().readInt("Mood"), 2);
    EXPECT_TRUE(radarPanel->shown());
    EXPECT_FALSE(MainUiController::IsMood);

    // The radar click has just cleared the flag, so it is set by hand to stand for a checkpoint
    // choice before the level is picked.
    MainUiController::IsMood = true;
    menu->OnLevelClick(5);
    EXPECT_EQ(store().readInt("Level"), 5);
    e.stepSeconds(4.4);
    EXPECT_EQ(e.sceneName(), "FreeDrive");
    // The checkpoint choice outlives the scene and shows in the next start log.
    eng::Log::clear();
    e.openScene("OldMenu");
    e.step(1.0 / 60);
    EXPECT_TRUE(eng::Log::has("IsModeTrue"));
}

TEST_F(MainUiControllerTest, LinksAndSharedButtons) {
    open();
    menu->RateUs();
    menu->MoreGames();
    menu->ClickPrivacy();
    auto& s = game::settings();
    // The links are compared in click order. The expected texts come from the settings, so the
    // test holds whatever addresses are configured there.
    EXPECT_EQ(e.app().openedLinks(),
              (std::vector<std::string>{s.text(game::setting::StorePageLink), s.text(game::setting::DeveloperPageLink),
                                        s.text(game::setting::PrivacyPolicyLink)}));
    EXPECT_FALSE(store().hasKey("RateUs"));

    menu->MainContrller();
    menu->MainContrller();
    EXPECT_TRUE(eng::Log::has("ControllerType : 2"));
    menu->QuitGame();
    EXPECT_TRUE(e.app().quitRequested());
}

}  // namespace
