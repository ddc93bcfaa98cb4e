/*
 * Runs MainMenuController against a menu scene built in code and checks panels, level locks, bus
 * purchases, scene loads and saved values. The fixture registers a scene factory once; start()
 * reopens the scene and steps one frame, so calling it again stands for another launch of the menu
 * with the saved values kept. Anything the menu reads at start, such as saved counters or the
 * fixture's `night` and `withAds`, must therefore be set before start(). The node lists are
 * refilled on each open, and tests reach the current menu through them. Modes count from 1, levels
 * and buses from 0.
 */
#include <gtest/gtest.h>

#include "ads/AdsScript.h"
#include "frontend/CameraMove2.h"
#include "frontend/MainMenuController.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "progress/GameSettings.h"

using namespace eng;
using game::MainMenuController;

namespace {
constexpr int kLevels = 5;
constexpr int kBuses = 3;

// A main menu as the scene lays it out: level entries with a button, the pin
// at child 1 and the lock at child 2; bus buttons with their not-owned marks
// at children 2 and 3.
struct MainMenuControllerTest : ::testing::Test {
    Engine e;
    Sprite locked, unlocked;
    MainMenuController* menu = nullptr;
    // Panels by the name of the controller field they fill; shown() looks them up by the same
    // name.
    std::map<std::string, Node*> panels;
    std::vector<std::vector<Node*>> levels;  // per mode 1..5
    std::vector<Node*> markers;
    Node* markerHome = nullptr;
    std::vector<Node*> cars, handling, busBtns;
    Node* hilighter = nullptr;
    std::vector<UiText*> coinTexts;
    game::CameraMove2* orbit = nullptr;
    // Indexed by bus number like the car, handling and button lists, so its length has to stay
    // equal to kBuses.
    std::vector<int> prices{0, 500, 1200};
    int night = kLevels;  // size of the night list (others stay kLevels)
    bool withAds = true;

    void SetUp() override {
        // The flag is static and outlives the fixture, so it is reset before and after each test
        // to keep one test from changing where the next menu opens.
        MainMenuController::IsNextLevel = false;
        // The factory runs on each opening of the scene and reads the fixture members at that
        // moment.
        e.addScene("MainMenu", [this](Engine& en) { build(en); });
        for (const char* s : {"Night Parking Lot", "Day Parking Lot", "Game_Play 2", "BeachParking", "Street Parking"})
            e.addScene(s, [](Engine&) {});
    }
    void TearDown() override { MainMenuController::IsNextLevel = false; }

    Node* panel(Engine& en, const std::string& name, bool shown) {
        Node* n = en.createNode(name);
        n->setShown(shown);
        return panels[name] = n;
    }

    // Creates the menu's nodes first and the controller last, because the controller's setup
    // callback copies pointers out of the lists filled here. The lists are emptied at the start;
    // otherwise a second start() would append to nodes of the previous scene.
    void build(Engine& en) {
        panels.clear();
        if (withAds) en.createNode("Ads")->add<game::AdsScript>();
        levels.assign(5, {});
        markers.clear();
        cars.clear(), handling.clear(), busBtns.clear(), coinTexts.clear();
        // Each flag is the panel's visibility before the controller runs. A check after start()
        // then says something only where the two states differ: AllEnvironemnt begins hidden and
        // must be shown, while RateUsStartPenal begins shown and must be hidden on some starts.
        for (auto [name, shown] : std::initializer_list<std::pair<const char*, bool>>{
                 {"AllEnvironemnt", false}, {"LevelPanel", true}, {"LevelPanelRadar", true},
                 {"RateUsStartPenal", true}, {"MainScreenPanel", true}, {"ModeSelection", false},
                 {"CarSelectionPanel", true}, {"ShopPanel", false}, {"LoadingPanel", false},
                 {"BusPurchaseWithCoins", false}, {"StartMainLoading", false}})
            panel(en, name, shown);
        markerHome = en.createNode("Markers");
        for (int m = 0; m < 5; ++m) {
            Node* list = en.createNode("Mode" + std::to_string(m + 1));
            // Lists are 100 apart in y and entries 10 apart in x, which gives each entry its own
            // world position: entry 2 of mode 3 lies at (20, 200, 0). A marker moved to the wrong
            // entry or list therefore fails the position check.
            list->setPosition({0, float(m) * 100, 0});
            int count = m == 0 ? night : kLevels;
            for (int i = 0; i < count; ++i) {
                Node* entry = en.createNode("Level" + std::to_string(i), list);
                entry->setLocalPosition({float(i) * 10, 0, 0});
                entry->add<UiButton>();
                // Creation order fixes the child indexes, so the label has to come first to put
                // the pin at 1 and the lock at 2.
                en.createNode("Label", entry);
                en.createNode("Pin", entry)->add<UiImage>();
                en.createNode("Lock", entry)->hide();
                levels[m].push_back(entry);
            }
            markers.push_back(en.createNode("Marker" + std::to_string(m + 1), markerHome));
        }
        for (int b = 0; b < kBuses; ++b) {
            cars.push_back(en.createNode("Car" + std::to_string(b)));
            handling.push_back(en.createNode("Handling" + std::to_string(b)));
            Node* btn = en.createNode("BusBtn" + std::to_string(b));
            btn->setPosition({float(b) * 50, -300, 0});
            // All four begin hidden, so an unowned bus passes its check just when the controller
            // has turned its marks on.
            for (const char* c : {"Icon", "Frame", "Lock", "Price"}) en.createNode(c, btn)->hide();
            busBtns.push_back(btn);
        }
        hilighter = en.createNode("Hilighter");
        for (int i = 0; i < 2; ++i) coinTexts.push_back(en.createNode("Coins" + std::to_string(i))->add<UiText>());
        orbit = en.createNode("MenuCamera")->add<game::CameraMove2>();
        menu = en.createNode("MenuController")->add<MainMenuController>([this](MainMenuController& c) {
            c.AllEnvironemnt = panels["AllEnvironemnt"];
            c.LevelPanel = panels["LevelPanel"];
            c.LevelPanelRadar = panels["LevelPanelRadar"];
            c.RateUsStartPenal = panels["RateUsStartPenal"];
            c.MainScreenPanel = panels["MainScreenPanel"];
            c.ModeSelection = panels["ModeSelection"];
            c.CarSelectionPanel = panels["CarSelectionPanel"];
            c.ShopPanel = panels["ShopPanel"];
            c.LoadingPanel = panels["LoadingPanel"];
            c.BusPurchaseWithCoins = panels["BusPurchaseWithCoins"];
            c.StartMainLoading = panels["StartMainLoading"];
            for (Node* n : cars) c.Cars.push_back(n);
            for (Node* n : handling) c.HandlingImage.push_back(n);
            for (Node* n : busBtns) c.VehicleBtns.push_back(n);
            c.BusPrices = prices;
            // In mode order, so that index m here and in `levels` mean the same mode.
            std::vector<Ref<Node>>* lists[] = {&c.NightParkingLevels, &c.DayParkingLevels, &c.CarrerLevels,
                                               &c.WaterLandParking, &c.StreetParking};
            for (int m = 0; m < 5; ++m)
                for (Node* n : levels[m]) lists[m]->push_back(n);
            c.HighestLevelNightP = markers[0];
            c.HighestLevelDayP = markers[1];
            c.HighestLevelCareer = markers[2];
            c.HighestLevelWaterLand = markers[3];
            c.HighestLevelStreets = markers[4];
            // The pins are told apart by address alone; the sprites need no content.
            c.LockedLevelPin = &locked;
            c.UnlockedLevelPin = &unlocked;
            for (UiText* t : coinTexts) c.TotalCoins.push_back(t);
            c._moveCameraObj = orbit;
            c.GarageSelectedVehicleBtnHilighter = hilighter;
        });
    }

    // One menu start: the scene is created and its first frame runs.
    void start() {
        e.openScene("MainMenu");
        e.step(1.0 / 60);
    }
    // An entry counts as open only if its button, pin and lock all agree. closed() asks for the
    // exact opposite of all three, so an entry updated halfway is neither, and tests must not use
    // !open() to mean closed.
    bool open(int mode, int i) const {
        Node* entry = levels[mode - 1][i];
        return entry->get<UiButton>()->enabled() && entry->child(1)->get<UiImage>()->sprite == &unlocked &&
               !entry->child(2)->shown();
    }
    bool closed(int mode, int i) const {
        Node* entry = levels[mode - 1][i];
        return !entry->get<UiButton>()->enabled() && entry->child(1)->get<UiImage>()->sprite == &locked &&
               entry->child(2)->shown();
    }
    // Both marks must agree here and in unowned(), for the same reason as with open() and
    // closed().
    bool owned(int bus) const { return !busBtns[bus]->child(2)->shown() && !busBtns[bus]->child(3)->shown(); }
    bool unowned(int bus) const { return busBtns[bus]->child(2)->shown() && busBtns[bus]->child(3)->shown(); }
    bool shown(const char* name) { return panels[name]->shown(); }
};
}  // namespace

TEST_F(MainMenuControllerTest, FreshInstallOpensLevelZeroOfEveryModeAndShowsBusZero) {
    // A nearly stopped clock stands for a game left paused; the menu has to put the scale back to
    // 1 itself.
    e.setTimeScale(0.00001f);
    start();
    EXPECT_EQ(MainMenuController::instance.get(), menu);
    EXPECT_FLOAT_EQ(e.timeScale(), 1.0f);
    // Bus 0 is saved as purchased by the menu's own start, without a purchase.
    EXPECT_EQ(store().readInt("vehicle0Purchased"), 1);
    EXPECT_TRUE(shown("StartMainLoading"));
    EXPECT_TRUE(shown("AllEnvironemnt"));
    for (int m = 1; m <= 5; ++m) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(open(m, 0));
        for (int i = 1; i < kLevels; ++i) EXPECT_TRUE(closed(m, i)) << i;
        // The marker is both reparented to the entry and moved onto it; checking the parent alone
        // would miss a marker that kept its old offset.
        EXPECT_EQ(markers[m - 1]->parent(), levels[m - 1][0]);
        EXPECT_EQ(markers[m - 1]->position(), levels[m - 1][0]->position());
    }
    EXPECT_TRUE(owned(0));
    EXPECT_TRUE(unowned(1));
    EXPECT_TRUE(unowned(2));
    EXPECT_EQ(menu->vehicleId, 0);
    EXPECT_TRUE(cars[0]->shown() && handling[0]->shown());
    EXPECT_FALSE(cars[1]->shown() || handling[1]->shown() || cars[2]->shown());
    EXPECT_EQ(hilighter->parent(), busBtns[0]);
    EXPECT_EQ(hilighter->position(), busBtns[0]->position());
    for (UiText* t : coinTexts) EXPECT_EQ(t->text(), "0");
    EXPECT_EQ(store().readInt("InAppPenals"), 1);
    EXPECT_EQ(store().readInt("RateUsCheck"), 1);
    EXPECT_TRUE(shown("RateUsStartPenal"));
    EXPECT_TRUE(shown("MainScreenPanel"));
    EXPECT_FALSE(shown("ModeSelection"));
}

TEST_F(MainMenuControllerTest, BackFromALevelOpensOnTheModeSelectionOnce) {
    // Set by hand as if a level had just ended. The first start uses the flag up, so the second
    // one opens on the main screen again.
    MainMenuController::IsNextLevel = true;
    start();
    EXPECT_FALSE(MainMenuController::IsNextLevel);
    EXPECT_FALSE(shown("MainScreenPanel"));
    EXPECT_FALSE(shown("LevelPanelRadar"));
    EXPECT_TRUE(shown("ModeSelection"));

    start();
    EXPECT_TRUE(shown("MainScreenPanel"));
    EXPECT_FALSE(shown("ModeSelection"));
}

struct UnlockCase {
    int counter;
    int openCount;   // entries 0 .. openCount-1 open
    int markerAt;    // -1: the marker stays where the scene put it
};

// A counter of n opens entries 0 to n, that is n + 1 of them, up to the length of the list. With
// five entries, 3 opens four and marks entry 3, while 5 and 250 open five and keep the marker on
// entry 4. With -1 nothing opens and the marker is not moved.
TEST_F(MainMenuControllerTest, UnlockCountersOpenLevelsAndPlaceTheMarkerWithinTheList) {
    const UnlockCase cases[] = {
        {3, 4, 3}, {0, 1, 0}, {kLevels - 1, kLevels, kLevels - 1},
        {kLevels, kLevels, kLevels - 1},  // the last level completed
        {250, kLevels, kLevels - 1},
        {-1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("NightPUnlock=" + std::to_string(c.counter));
        store().writeInt("NightPUnlock", c.counter);
        // A second mode gets its own counter, so that a mix-up between the modes' counters or
        // lists shows up in the checks at the end of the loop.
        store().writeInt("DayPUnlock", 2);
        start();
        for (int i = 0; i < kLevels; ++i) EXPECT_TRUE(i < c.openCount ? open(1, i) : closed(1, i)) << i;
        if (c.markerAt < 0) {
            EXPECT_EQ(markers[0]->parent(), markerHome);
        } else {
            EXPECT_EQ(markers[0]->parent(), levels[0][c.markerAt]);
            EXPECT_EQ(markers[0]->position(), levels[0][c.markerAt]->position());
        }
        // the other modes are untouched by the night counter
        EXPECT_TRUE(open(2, 2) && closed(2, 3));
        EXPECT_EQ(markers[1]->parent(), levels[1][2]);
        EXPECT_TRUE(open(3, 0) && closed(3, 1));
    }
}

TEST_F(MainMenuControllerTest, EmptyLevelListOpensNothing) {
    // With no entries there is nothing to attach the marker to, even though the counter says 2.
    // The other modes must still be set up afterwards.
    night = 0;
    store().writeInt("NightPUnlock", 2);
    start();
    EXPECT_EQ(markers[0]->parent(), markerHome);
    EXPECT_TRUE(open(2, 0));
}

// Two saved values step on each start: "InAppPenals" flips between 1 and 0, and "RateUsCheck" runs
// 1, 2, 3, 0. The first start shows which one has the last word: the step of "RateUsCheck" from 0
// to 1 would hide the panel by itself, yet "InAppPenals" going to 1 leaves it shown.
TEST_F(MainMenuControllerTest, RateUsPanelAlternatesOverStarts) {
    struct Start {
        bool panel;
        int inApp, check;
    };
    // The panel follows "InAppPenals"; "RateUsCheck" steps through its cycle of four.
    const Start starts[] = {{true, 1, 1}, {false, 0, 2}, {true, 1, 3}, {false, 0, 0}, {true, 1, 1}};
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        SCOPED_TRACE("start " + std::to_string(i + 1));
        start();
        EXPECT_EQ(shown("RateUsStartPenal"), starts[i].panel);
        EXPECT_EQ(store().readInt("InAppPenals"), starts[i].inApp);
        EXPECT_EQ(store().readInt("RateUsCheck"), starts[i].check);
    }
    menu->RateUs();
    EXPECT_EQ(store().readInt("RateUs"), 1);
    // Rating stops the cycle of "RateUsCheck" but not the flipping of "InAppPenals", which stood
    // at 1 and so hides the panel on the next start.
    for (bool panel : {false, true, false}) {
        start();
        EXPECT_EQ(shown("RateUsStartPenal"), panel);
        EXPECT_EQ(store().readInt("RateUsCheck"), 1);  // frozen after rating
    }
}

// Uses stored values that the normal cycle does not reach. A negative "InAppPenals" is left as it
// is and has no say, so "RateUsCheck" alone decides: 3 wraps to 0 with the panel shown, and 0 goes
// to 1 with it hidden. At 7, or once rated, nothing is decided and the panel keeps the scene's
// state. A positive "InAppPenals" such as 4 acts like 1: it becomes 0 and hides the panel.
TEST_F(MainMenuControllerTest, RateUsStepsOnOddStoredValues) {
    struct Case {
        int rateUs, check, inApp;
        bool panel;
        int checkAfter, inAppAfter;
    };
    // The scene shows the panel; with "InAppPenals" below 0 step 7 alone decides.
    const Case cases[] = {
        {0, 3, -1, true, 0, -1},
        {0, 0, -1, false, 1, -1},
        {0, 7, -1, true, 7, -1},   // outside the cycle: neither written nor changed
        {0, 7, 4, false, 7, 0},
        {1, 0, -1, true, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("RateUs=" + std::to_string(c.rateUs) + " RateUsCheck=" + std::to_string(c.check) +
                     " InAppPenals=" + std::to_string(c.inApp));
        store().writeInt("RateUs", c.rateUs);
        store().writeInt("RateUsCheck", c.check);
        store().writeInt("InAppPenals", c.inApp);
        start();
        EXPECT_EQ(shown("RateUsStartPenal"), c.panel);
        EXPECT_EQ(store().readInt("RateUsCheck"), c.checkAfter);
        EXPECT_EQ(store().readInt("InAppPenals"), c.inAppAfter);
    }
}

// Follows one bus through preview, refused purchase, purchase and selection. "Vehicle" is the bus
// taken for play, while vehicleId is the one on show, and these must stay separate until
// SelectClick() is called on an owned bus.
TEST_F(MainMenuControllerTest, BusCostsExactlyItsPriceAndIsPlayedOnlyOnceSelected) {
    // One coin below bus 2's price of 1200. "Vehicle" starts at 1 so that an unwanted write of 0
    // or 2 would be noticed.
    store().writeInt("TotalCoins", 1199);
    store().writeInt("Vehicle", 1);
    start();
    menu->ActiveVehicle(2);
    EXPECT_EQ(hilighter->parent(), busBtns[2]);
    EXPECT_TRUE(cars[2]->shown() && handling[2]->shown() && !cars[0]->shown());
    EXPECT_EQ(store().readInt("Vehicle"), 1);  // on show is not taken

    menu->SelectClick();  // not owned: offered for sale
    EXPECT_TRUE(shown("BusPurchaseWithCoins"));
    EXPECT_EQ(store().readInt("Vehicle"), 1);

    menu->BuyBuswithCoins();  // one coin short
    EXPECT_FALSE(shown("BusPurchaseWithCoins"));
    EXPECT_EQ(store().readInt("TotalCoins"), 1199);
    // The key itself must be absent; reading it as a number could not tell a missing key from a
    // stored 0.
    EXPECT_FALSE(store().hasKey("vehicle2Purchased"));
    EXPECT_TRUE(unowned(2));

    // The refused purchase closed the offer, so SelectClick() has to open it again before the
    // second attempt. The price equals the coins exactly, which must be enough and leave 0.
    store().writeInt("TotalCoins", 1200);
    menu->SelectClick();
    menu->BuyBuswithCoins();
    EXPECT_FALSE(shown("BusPurchaseWithCoins"));
    EXPECT_EQ(store().readInt("TotalCoins"), 0);
    EXPECT_EQ(store().readInt("vehicle2Purchased"), 1);
    EXPECT_TRUE(owned(2));
    EXPECT_TRUE(unowned(1));
    // The labels were filled from 1199 at start, so "0" shows that the purchase refreshed them.
    for (UiText* t : coinTexts) EXPECT_EQ(t->text(), "0");
    EXPECT_EQ(store().readInt("Vehicle"), 1);  // bought, not yet taken
    EXPECT_TRUE(shown("CarSelectionPanel"));

    // The same button that offered the bus for sale now takes it, because it is owned, and moves
    // on to the mode selection.
    menu->SelectClick();
    EXPECT_EQ(store().readInt("Vehicle"), 2);
    EXPECT_FALSE(shown("CarSelectionPanel"));
    EXPECT_TRUE(shown("ModeSelection"));
    EXPECT_TRUE(Log::has("Counter:2"));

    start();  // the garage opens on bus 0 again
    EXPECT_EQ(menu->vehicleId, 0);
    EXPECT_TRUE(cars[0]->shown() && !cars[2]->shown());
    EXPECT_EQ(store().readInt("Vehicle"), 2);
    EXPECT_TRUE(owned(2));
}

TEST_F(MainMenuControllerTest, GarageFaultsAreReportedNotFollowed) {
    start();
    Log::clear();
    // There are three buses, so 7 lies outside the lists. The number is still stored and the bus
    // on show is hidden, but an error is logged in place of an access past the end.
    menu->ActiveVehicle(7);
    EXPECT_EQ(menu->vehicleId, 7);
    EXPECT_TRUE(Log::has("vehicleId : 7"));
    EXPECT_TRUE(Log::has(LogLevel::Error, "MainMenuController: no bus 7 in the garage lists"));
    EXPECT_FALSE(cars[0]->shown());
    // Plenty of coins, so a lack of money cannot be what stops the purchase. With no price for bus
    // 7 nothing is charged, and the offer is closed all the same.
    store().writeInt("TotalCoins", 100000);
    panels["BusPurchaseWithCoins"]->show();
    menu->BuyBuswithCoins();
    EXPECT_EQ(store().readInt("TotalCoins"), 100000);
    EXPECT_FALSE(shown("BusPurchaseWithCoins"));
}

TEST_F(MainMenuControllerTest, LevelButtonLoadsTheDrivingSceneOfTheMode) {
    const std::pair<int, const char*> modes[] = {{1, "Night Parking Lot"}, {2, "Day Parking Lot"}, {3, "Game_Play 2"},
                                                 {4, "BeachParking"}, {5, "Street Parking"}};
    for (auto [mode, scene] : modes) {
        SCOPED_TRACE(scene);
        // Each round starts the menu anew, since the previous one ended in a driving scene.
        // Requests and log are cleared after the start, so what is checked comes from the two
        // clicks.
        start();
        sceneLoader().clearRequests();
        Log::clear();
        menu->Mode(mode);
        menu->OnLevelClick(4);
        EXPECT_EQ(store().readInt("Mode"), mode);
        EXPECT_EQ(store().readInt("Level"), 4);
        EXPECT_TRUE(shown("LoadingPanel"));
        EXPECT_EQ(sceneLoader().requests(), (std::vector<std::string>{scene}));
        // Fatal on failure because the next lines index the first two log entries. Their order is
        // checked too: the right banner is requested before the left one.
        ASSERT_GE(Log::lines().size(), 2u);
        EXPECT_EQ(Log::lines()[0].text, "ShowBanner: TopRightBig");
        EXPECT_EQ(Log::lines()[1].text, "ShowBanner2: TopLeftBig");
        // OnLevelClick() only asks for the scene; the change happens in the following frame.
        e.step(1.0 / 60);
        EXPECT_EQ(e.sceneName(), scene);
    }
}

TEST_F(MainMenuControllerTest, LevelButtonWithoutAModeLoadsNothing) {
    for (int mode : {0, 6, -1}) {
        start();
        sceneLoader().clearRequests();
        // Written straight to the store because these are not modes a menu button stands for. The
        // level is saved and the loading panel shown before the mode is looked up, so both happen
        // even though no scene follows.
        store().writeInt("Mode", mode);
        menu->OnLevelClick(2);
        EXPECT_EQ(store().readInt("Level"), 2);
        EXPECT_TRUE(shown("LoadingPanel"));  // left on screen
        EXPECT_TRUE(sceneLoader().requests().empty()) << mode;
    }
}

TEST_F(MainMenuControllerTest, LevelButtonWithoutAnAdManagerStillLoads) {
    // Must be set before start(), as the scene is built without the ad object. The missing object
    // is reported once for the click, not once per banner, and the load goes ahead.
    withAds = false;
    start();
    Log::clear();
    menu->Mode(2);
    menu->OnLevelClick(1);
    EXPECT_EQ(Log::count("AdsScript instance missing"), 1);
    EXPECT_EQ(sceneLoader().requests(), (std::vector<std::string>{"Day Parking Lot"}));
}

TEST_F(MainMenuControllerTest, LinksComeFromTheSettings) {
    start();
    // The links are set after the menu has started, so they have to be read at the click.
    game::settings().set(game::setting::StorePageLink, "https://store.example/game");
    game::settings().set(game::setting::DeveloperPageLink, "https://store.example/dev");
    game::settings().set(game::setting::PrivacyPolicyLink, "https://store.example/privacy");
    menu->RateUs();
    menu->MoreGames();
    menu->ClickPrivacy();
    menu->OpenUrl("https://other.example");
    menu->OpenUrl("file:///etc/passwd");  // refused by the platform
    // Links are listed in the order of the calls. Five calls give four entries, because the one
    // with the file scheme is dropped.
    EXPECT_EQ(e.app().openedLinks(), (std::vector<std::string>{"https://store.example/game", "https://store.example/dev",
                                                              "https://store.example/privacy", "https://other.example"}));
    EXPECT_EQ(store().readInt("RateUs"), 1);
}

TEST_F(MainMenuControllerTest, SmallButtons) {
    start();
    Log::clear();
    menu->MainContrller();
    menu->MainContrller();
    EXPECT_TRUE(Log::has("ControllerType : 1"));
    EXPECT_TRUE(Log::has("ControllerType : 2"));
    // Stopping and starting the camera goes through the component's enabled flag; the node itself
    // is not hidden.
    menu->StopCameraMove();
    EXPECT_FALSE(orbit->enabled());
    menu->StartCameraMove();
    EXPECT_TRUE(orbit->enabled());
    menu->OnShopPanelclick();
    EXPECT_TRUE(shown("ShopPanel"));
    menu->OnShopPanelBackclick();
    EXPECT_FALSE(shown("ShopPanel"));
    menu->LevelPanelBackButton();
    // The scene begins with both panels shown, so this proves that the back button hides the two
    // together.
    EXPECT_FALSE(shown("LevelPanel") || shown("LevelPanelRadar"));
    EXPECT_TRUE(shown("MainScreenPanel"));
    // The total is changed behind the menu's back, and UpdateCoinsText() has to read it from the
    // store again and write it to both labels.
    store().writeInt("TotalCoins", 4321);
    menu->UpdateCoinsText();
    for (UiText* t : coinTexts) EXPECT_EQ(t->text(), "4321");
    // Quitting only leaves a request with the application, so the test process goes on and can
    // check it.
    menu->QuitGame();
    EXPECT_TRUE(e.app().quitRequested());
}
