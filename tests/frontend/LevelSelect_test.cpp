/*
 * Checks a level page where levels are bought with coins, started by a further press, or paid for
 * by watching a video. `build` makes the scene with five career and five parking levels, and
 * `open` loads it and runs one frame. Tests seed the store, press through the page's methods, then
 * compare the store, the visible nodes, the logged events and the scene requests. Scene changes,
 * video results and the night switch take effect at a later step, so some checks run both before
 * and after one.
 */
#include <gtest/gtest.h>

#include "frontend/LevelSelect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "packages/videoads.h"

using game::LevelSelect;

namespace {

// Counts how often its object is shown (the coin animation restarts then).
struct ShowCounter : eng::Component {
    int shows = 0;
    void onShow() override { ++shows; }
};
REGISTER_COMPONENT(ShowCounter) {}

class LevelSelectTest : public ::testing::Test {
protected:
    eng::Engine e;
    LevelSelect* page = nullptr;
    std::vector<eng::Node*> locks, parkingLocks;
    eng::UiText* coins = nullptr;
    eng::UiToggle* night = nullptr;
    eng::Node *shop = nullptr, *noVideo = nullptr, *coinAnim = nullptr, *menu = nullptr, *menu2 = nullptr;
    ShowCounter* coinAnimShows = nullptr;

    // The two destination scenes hold a single node each, because the tests look only at the load
    // request and the scene's name.
    void SetUp() override {
        eng::Log::clear();
        e.addScene("LevelScreen", [this](eng::Engine& en) { build(en); });
        e.addScene("CareerMode", [](eng::Engine& en) { en.createNode("Career"); });
        e.addScene("ParkingMode", [](eng::Engine& en) { en.createNode("Parking"); });
    }

    // Runs whenever "LevelScreen" is loaded, so the lists are emptied first; otherwise they would
    // keep pointers to nodes of an earlier scene.
    void build(eng::Engine& en) {
        locks.clear();
        parkingLocks.clear();
        eng::Node* ui = en.createNode("Ui");
        std::vector<eng::Ref<eng::Node>> l, lp;
        for (int i = 0; i < 5; ++i) {
            locks.push_back(en.createNode("Lock" + std::to_string(i), ui));
            parkingLocks.push_back(en.createNode("LockP" + std::to_string(i), ui));
            l.emplace_back(locks.back());
            lp.emplace_back(parkingLocks.back());
        }
        coins = en.createNode("Coins", ui)->add<eng::UiText>();
        shop = en.createNode("Shop", ui);
        noVideo = en.createNode("NoVideo", ui);
        coinAnim = en.createNode("CoinAnim", ui);
        coinAnimShows = coinAnim->add<ShowCounter>();
        menu = en.createNode("Menu", ui);
        menu2 = en.createNode("Menu2", ui);
        // Both panels start hidden, so finding one shown later means that something opened it.
        shop->hide();
        noVideo->hide();
        night = en.createNode("Night", ui)->add<eng::UiToggle>();
        page = en.createNode("Page")->add<LevelSelect>([&](LevelSelect& p) {
            p.Locks = l;
            p.LocksParking = lp;
            p.TotalCoins = coins;
            // The index is the level number: career level 3 costs 300 and parking level 3 costs
            // 250. Level 0 is free but still has to be bought before it starts.
            p.levelValues = {0, 100, 200, 300, 500};
            p.LevelValueParking = {0, 50, 150, 250, 400};
            p.Shop = shop;
            p.VideoNotAvailablePenal = noVideo;
            p.GetCoinsAnim = coinAnim;
            p.LevelSelectMenu = menu;
            p.LevelSelectMenu2 = menu2;
            p.nightMode = night;
        });
        // The handler is bound by name, so renaming `SetNightMode` without changing this string is
        // not caught by the compiler. It comes after the page is created because the binding needs
        // the pointer.
        night->onChange.push_back(eng::Binding{page, "SetNightMode", {}});
    }

    void open() {
        e.openScene("LevelScreen");
        e.step(1.0 / 60);
    }
    eng::ProgressStore& store() { return e.store(); }
    const std::vector<std::string>& loads() { return eng::sceneLoader().requests(); }
};

TEST_F(LevelSelectTest, StartsAtFullFrameRateAndNormalTime) {
    // Stands for a time scale left almost at zero by an earlier scene; the page has to bring it
    // back to 1.
    e.setTimeScale(0.00001f);
    open();
    EXPECT_EQ(e.app().targetFrameRate(), 60);
    EXPECT_EQ(e.timeScale(), 1);
}

TEST_F(LevelSelectTest, FreeLevelIsBoughtByTheFirstPressAndStartedByTheSecond) {
    open();
    page->SelectLevel(0);
    // The value 3 under "Level" plus the number marks a level as bought. The first press stops
    // there, even at a price of 0, and requests no scene.
    EXPECT_EQ(store().readInt("Level0"), 3);
    EXPECT_EQ(store().readInt("TotalCoins"), 0);
    EXPECT_EQ(store().readInt("Level"), 0);
    EXPECT_FALSE(locks[0]->shown());
    EXPECT_TRUE(loads().empty());

    page->SelectLevel(0);
    // The event name is the mode prefix, the level number and a final 1, so level 0 gives "01" and
    // level 4 gives "41".
    EXPECT_EQ(e.app().events(), std::vector<std::string>{"Mode2Level01"});
    EXPECT_EQ(loads(), std::vector<std::string>{"CareerMode"});
    EXPECT_FALSE(menu->shown());
    // The request is recorded at the press, but the scene changes during the next step.
    e.step(1.0 / 60);
    EXPECT_EQ(e.sceneName(), "CareerMode");
}

// A balance equal to the price is enough: 300 - 300 leaves 0. A career purchase also moves "Level"
// from 1 to 3, and only the bought level loses its lock.
TEST_F(LevelSelectTest, ExactPriceBuysAndEmptiesTheBalance) {
    store().writeInt("TotalCoins", 300);
    store().writeInt("Level", 1);
    open();
    page->SelectLevel(3);
    EXPECT_EQ(store().readInt("TotalCoins"), 0);
    EXPECT_EQ(coins->text(), "0");
    EXPECT_EQ(store().readInt("Level3"), 3);
    EXPECT_EQ(store().readInt("Level"), 3);
    EXPECT_FALSE(locks[3]->shown());
    EXPECT_TRUE(locks[2]->shown());
    EXPECT_FALSE(shop->shown());
}

// 299 is one coin short of level 3 and also below the 400 for parking level 4. Neither press may
// write a key, not even the selected level.
TEST_F(LevelSelectTest, ShortCoinsOpenTheShopAndChangeNothing) {
    store().writeInt("TotalCoins", 299);
    open();
    page->SelectLevel(3);
    page->SelectLevelparking(4);
    EXPECT_TRUE(shop->shown());
    EXPECT_EQ(store().readInt("TotalCoins"), 299);
    EXPECT_FALSE(store().hasKey("Level3"));
    EXPECT_FALSE(store().hasKey("LevelP4"));
    EXPECT_FALSE(store().hasKey("Level"));
    EXPECT_TRUE(locks[3]->shown());
}

// Buying parking level 1 costs 50 and is stored under "LevelP1", apart from the career key
// "Level1". Unlike a career purchase it keeps "Level" at 2; the second press, which starts the
// level, sets it to 1.
TEST_F(LevelSelectTest, ParkingPurchaseLeavesTheLevelToPlayAlone) {
    store().writeInt("TotalCoins", 1000);
    store().writeInt("Level", 2);
    open();
    page->SelectLevelparking(1);
    EXPECT_EQ(store().readInt("LevelP1"), 3);
    EXPECT_FALSE(store().hasKey("Level1"));
    EXPECT_EQ(store().readInt("TotalCoins"), 950);
    EXPECT_EQ(coins->text(), "950");
    EXPECT_FALSE(parkingLocks[1]->shown());
    EXPECT_EQ(store().readInt("Level"), 2);
    EXPECT_TRUE(loads().empty());

    page->SelectLevelparking(1);
    EXPECT_EQ(store().readInt("Level"), 1);
    EXPECT_EQ(e.app().events(), std::vector<std::string>{"Mode3Level11"});
    EXPECT_EQ(loads(), std::vector<std::string>{"ParkingMode"});
}

TEST_F(LevelSelectTest, LevelBoughtOnAnEarlierVisitStartsAtOnce) {
    store().writeInt("Level4", 3);
    store().writeInt("TotalCoins", 10);
    open();
    EXPECT_TRUE(locks[4]->shown());  // the page shows the scene's marks until a purchase
    page->SelectLevel(4);
    EXPECT_EQ(e.app().events(), std::vector<std::string>{"Mode2Level41"});
    EXPECT_EQ(loads(), std::vector<std::string>{"CareerMode"});
    EXPECT_EQ(store().readInt("Level"), 4);
    EXPECT_EQ(store().readInt("TotalCoins"), 10);
}

TEST_F(LevelSelectTest, ChooseLevelChargesThePagePriceNotTheArgument) {
    store().writeInt("TotalCoins", 700);
    open();
    // The second argument is 0, yet 500 is taken from the page's price list: 700 - 500 = 200. This
    // purchase writes "LevelID" and not "Level".
    page->ChooseLevel(4, 0);
    EXPECT_EQ(store().readInt("TotalCoins"), 200);
    EXPECT_EQ(store().readInt("Level4"), 3);
    EXPECT_EQ(store().readInt("LevelID"), 4);
    EXPECT_FALSE(store().hasKey("Level"));
    EXPECT_EQ(coins->text(), "");  // this path leaves the coin text alone
    EXPECT_FALSE(locks[4]->shown());
    EXPECT_TRUE(eng::Log::has("men pagal"));
    EXPECT_TRUE(eng::Log::has(eng::LogLevel::Error, "4selected"));
    EXPECT_TRUE(eng::Log::has(eng::LogLevel::Error, "4"));
    EXPECT_EQ(store().readInt("MenueSelectedLevel"), 4);

    // Bought: the second press picks it and closes both pages, still no scene.
    page->ChooseLevel(4, 0);
    EXPECT_EQ(store().readInt("Level"), 4);
    EXPECT_FALSE(menu->shown());
    EXPECT_FALSE(menu2->shown());
    EXPECT_EQ(store().readInt("TotalCoins"), 200);
    EXPECT_TRUE(loads().empty());

    page->ChooseLevel(3, 0);  // 300 > 200
    EXPECT_TRUE(shop->shown());
    // The selection is stored even though the purchase was refused, unlike "Level", which waits
    // for a bought level.
    EXPECT_EQ(store().readInt("MenueSelectedLevel"), 3);
}

TEST_F(LevelSelectTest, LevelsOutsideTheListsDoNothing) {
    store().writeInt("TotalCoins", 5000);
    open();
    // 5 is the first number past the five levels. With the log cleared on each pass, the three
    // calls must give three errors and leave the store as it was.
    for (int id : {5, -1, 1000}) {
        eng::Log::clear();
        page->SelectLevel(id);
        page->SelectLevelparking(id);
        page->ChooseLevel(id, 0);
        int errors = 0;
        for (auto& l : eng::Log::lines()) errors += l.level == eng::LogLevel::Error;
        EXPECT_EQ(errors, 3) << id;
    }
    EXPECT_EQ(store().readInt("TotalCoins"), 5000);
    EXPECT_FALSE(store().hasKey("Level"));
    EXPECT_FALSE(store().hasKey("MenueSelectedLevel"));
    EXPECT_FALSE(shop->shown());
    EXPECT_TRUE(loads().empty());

    // A page whose price list is shorter than its locks.
    page->levelValues.resize(2);
    page->SelectLevel(3);
    EXPECT_FALSE(store().hasKey("Level3"));
    EXPECT_TRUE(locks[3]->shown());
}

TEST_F(LevelSelectTest, FinishedVideoPaysAThousandAndClosesTheShop) {
    store().writeInt("TotalCoins", 20);
    open();
    shop->show();
    noVideo->show();
    // The animation node is visible from the start, so `shown()` alone cannot tell that it was
    // restarted; one more show can.
    const int showsBefore = coinAnimShows->shows;
    page->AdVidShow();
    EXPECT_EQ(eng::videoAds().shown(), std::vector<std::string>{"rewardedVideo"});
    EXPECT_EQ(store().readInt("TotalCoins"), 20);  // the network answers between frames
    e.step(1.0 / 60);
    // 20 + 1000. The payment depends on the result of the video, not on the press that started it.
    EXPECT_EQ(store().readInt("TotalCoins"), 1020);
    EXPECT_EQ(coins->text(), "1020");
    EXPECT_FALSE(shop->shown());
    EXPECT_FALSE(noVideo->shown());
    EXPECT_TRUE(coinAnim->shown());
    EXPECT_EQ(coinAnimShows->shows, showsBefore + 1);
}

TEST_F(LevelSelectTest, SkippedVideoChangesNothingFailedOneSaysSo) {
    store().writeInt("TotalCoins", 20);
    open();
    shop->show();
    // Results are used in order, one per video: the first is skipped, the second fails.
    eng::videoAds().nextResults = {eng::ShowResult::Skipped, eng::ShowResult::Failed};
    page->AdVidShow();
    e.step(1.0 / 60);
    EXPECT_TRUE(eng::Log::has(eng::LogLevel::Warning, "Video was skipped."));
    EXPECT_EQ(store().readInt("TotalCoins"), 20);
    EXPECT_TRUE(shop->shown());
    EXPECT_FALSE(noVideo->shown());

    page->AdVidShow();
    e.step(1.0 / 60);
    EXPECT_TRUE(noVideo->shown());
    EXPECT_TRUE(eng::Log::has(eng::LogLevel::Error, "Video failed! No Internet Connection"));
    EXPECT_EQ(store().readInt("TotalCoins"), 20);
    e.stepSeconds(3);
    EXPECT_TRUE(noVideo->shown());  // until something closes it
    // Closing the shop also closes the failure notice, although only the shop is passed in.
    page->CloseGameObject(shop);
    EXPECT_FALSE(noVideo->shown());
    EXPECT_FALSE(shop->shown());
}

// Night on is stored as 3 and off as 0. Each change reaches the store at the step, so the old
// value is still there right after `set`.
TEST_F(LevelSelectTest, NightSwitchIsSavedAtTheEndOfTheFrame) {
    open();
    night->set(true);
    EXPECT_FALSE(store().hasKey("NightMode"));
    e.step(1.0 / 60);
    EXPECT_EQ(store().readInt("NightMode"), 3);
    night->set(false);
    EXPECT_EQ(store().readInt("NightMode"), 3);
    e.step(1.0 / 60);
    EXPECT_EQ(store().readInt("NightMode"), 0);
    // A missing key also reads as 0, so this shows that "off" was really written.
    EXPECT_TRUE(store().hasKey("NightMode"));
}

TEST_F(LevelSelectTest, NightSwitchTakesTheStateAtTheEndOfTheFrame) {
    // Switched on and back off within one frame: the frame ends with it off.
    open();
    night->set(true);
    night->isOn = false;
    e.step(1.0 / 60);
    // A 3 here would mean that the state was taken at the press instead of being read when the
    // frame ended.
    EXPECT_EQ(store().readInt("NightMode"), 0);
    EXPECT_TRUE(store().hasKey("NightMode"));
}

}  // namespace
