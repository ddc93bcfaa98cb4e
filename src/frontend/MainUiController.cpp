/*
 * Drives a menu in which the player picks one of three cars, then a way to play, then a level, and
 * ends in a timed wait before scene 2 is requested. Counter holds the car on show, and the
 * browsing, selecting and buying handlers work from it. Choices leave through the store under
 * "Vehicle", "Mood" and "Level", each written before the loading routine starts. Ownership sits
 * there too, as 1 under "Car2" or "Car3", next to the "TotalCoins" balance.
 */
#include "frontend/MainUiController.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "store/store.h"
#include "engine/ui.h"
#include "progress/GameSettings.h"

namespace game {

namespace {
const char* boolText(bool b) { return b ? "True" : "False"; }
}  // namespace

// Shows or hides one list entry by index. The lists are filled through registered fields and may
// be shorter than the code expects, so an index past the end is logged under the name in `what`
// and skipped instead of read out of bounds.
void MainUiController::setEntry(std::vector<eng::Ref<eng::Node>>& list, std::size_t i, bool on, const char* what) {
    if (i >= list.size()) {
        eng::Log::error(std::string("MainUiController.") + what + " has no entry " + std::to_string(i));
        return;
    }
    eng::setShown(list[i], on, what);
}

// Restores the car last stored under "Vehicle" and sets Counter to match, so that browsing
// continues from it. A stored value other than 2 or 3, including 0, falls back to car 1. The lock
// and purchase nodes start hidden; showCar decides about them once the player browses.
void MainUiController::onFirstFrame() {
    eng::Log::info(std::string("IsMode") + boolText(IsMood));
    eng::Log::info(std::string("IsNext") + boolText(IsNextLevel));
    eng::engine().setTimeScale(1);
    const int vehicle = eng::store().readInt("Vehicle");
    if (vehicle == 3) {
        setEntry(Cars, 2, true, "Cars");
        setEntry(Cars, 0, false, "Cars");
        setEntry(Cars, 1, false, "Cars");
        Counter = 3;
    } else if (vehicle == 2) {
        setEntry(Cars, 2, false, "Cars");
        setEntry(Cars, 1, true, "Cars");
        setEntry(Cars, 0, false, "Cars");
        Counter = 2;
    } else {
        setEntry(Cars, 2, false, "Cars");
        setEntry(Cars, 0, true, "Cars");
        setEntry(Cars, 1, false, "Cars");
        Counter = 1;
    }
    eng::hide(LockCar2, "MainUiController.LockCar2");
    eng::hide(LockCar3, "MainUiController.LockCar3");
    eng::hide(PurchaseCar2Button, "MainUiController.PurchaseCar2Button");
    eng::hide(PurchaseCar3Button, "MainUiController.PurchaseCar3Button");
}

void MainUiController::OnLevelClick(int a) {
    eng::store().writeInt("Level", a);
    startRoutine(LoadingDelay());
}

// Free drive skips the level panels: it stores mood 0 with the fixed level 20 and goes straight to
// loading. Both values must be stored before the routine starts, as LoadingDelay passes nothing on
// itself.
void MainUiController::OnFreeMoodClick() {
    eng::store().writeInt("Mood", 0);
    eng::store().writeInt("Level", 20);
    eng::hide(ModeSelection, "MainUiController.ModeSelection");
    startRoutine(LoadingDelay());
}

// Stores only the mood; the level follows from OnLevelClick, which leaves "Mood" alone. The radar
// handler works the same way with mood 2 and its own panel.
void MainUiController::OnCheckPointClick() {
    eng::store().writeInt("Mood", 1);
    eng::show(LevelPanel, "MainUiController.LevelPanel");
    eng::hide(ModeSelection, "MainUiController.ModeSelection");
    IsMood = true;
}

void MainUiController::OnRadarPointClick() {
    eng::store().writeInt("Mood", 2);
    eng::show(LevelPanelRadar, "MainUiController.LevelPanelRadar");
    eng::hide(ModeSelection, "MainUiController.ModeSelection");
    IsMood = false;
}

void MainUiController::NextClick() {
    // Wraps from 3 to 1, and a Counter outside 1 to 3 also lands on 1. With Counter 2 the result
    // is 3; with 3 or 0 it is 1.
    Counter = Counter >= 3 || Counter < 1 ? 1 : Counter + 1;
    showCar();
}

void MainUiController::BackClick() {
    // The mirror of NextClick: 1 wraps to 3, and values outside the range land on 3 as well.
    Counter = Counter <= 1 || Counter > 3 ? 3 : Counter - 1;
    showCar();
}

// Brings the scene in line with Counter, which must be 1 to 3 here. List index is Counter minus 1,
// so car 2 is Cars[1] with HandlingImage[1].
void MainUiController::showCar() {
    const std::size_t shown = static_cast<std::size_t>(Counter - 1);
    for (std::size_t i = 0; i < 3; ++i) {
        setEntry(Cars, i, i == shown, "Cars");
        setEntry(HandlingImage, i, i == shown, "HandlingImage");
    }
    eng::setShown(LockCar2, Counter == 2, "MainUiController.LockCar2");
    eng::setShown(PurchaseCar2Button, Counter == 2, "MainUiController.PurchaseCar2Button");
    eng::setShown(LockCar3, Counter == 3, "MainUiController.LockCar3");
    eng::setShown(PurchaseCar3Button, Counter == 3, "MainUiController.PurchaseCar3Button");
    auto& store = eng::store();
    // Ownership is applied after the position checks above and only ever hides, so the order
    // matters. With Counter 2 and "Car2" at 1, the lock and button are switched on first and taken
    // away again here.
    if (store.readInt("Car3") == 1) {
        eng::hide(LockCar3, "MainUiController.LockCar3");
        eng::hide(PurchaseCar3Button, "MainUiController.PurchaseCar3Button");
    }
    if (store.readInt("Car2") == 1) {
        eng::hide(LockCar2, "MainUiController.LockCar2");
        eng::hide(PurchaseCar2Button, "MainUiController.PurchaseCar2Button");
    }
}

void MainUiController::SelectClick() {
    auto& store = eng::store();
    eng::Log::info("Counter:" + std::to_string(Counter));
    eng::Log::info("Car3:" + std::to_string(store.readInt("Car3")));
    eng::Log::info("Car2:" + std::to_string(store.readInt("Car2")));
    eng::Log::info("Car1:" + std::to_string(store.readInt("Car1")));
    // Car 1 needs no ownership entry, while cars 2 and 3 need a stored 1. Zero stands for no valid
    // choice, and then "Vehicle" keeps its earlier value and the selection panel stays open.
    int take = 0;
    if (Counter == 3 && store.readInt("Car3") == 1)
        take = 3;
    else if (Counter == 2 && store.readInt("Car2") == 1)
        take = 2;
    else if (Counter == 1)
        take = 1;
    if (take == 0) return;  // a car not owned is not taken
    store.writeInt("Vehicle", take);
    eng::hide(CarSelectionPanel, "MainUiController.CarSelectionPanel");
    eng::show(ModeSelection, "MainUiController.ModeSelection");
}

void MainUiController::UnlockCar() {
    auto& store = eng::store();
    const int coins = store.readInt("TotalCoins");
    // Exactly 5000 coins are enough: a balance of 5200 leaves 200. The lock and button are hidden
    // directly because showCar is not run again after a purchase.
    if (Counter == 2 && coins > 4999) {
        store.writeInt("TotalCoins", coins - 5000);
        store.writeInt("Car2", 1);
        eng::hide(LockCar2, "MainUiController.LockCar2");
        eng::hide(PurchaseCar2Button, "MainUiController.PurchaseCar2Button");
    } else if (Counter == 3 && coins >= 8500) {
        store.writeInt("TotalCoins", coins - 8500);
        store.writeInt("Car3", 1);
        eng::hide(LockCar3, "MainUiController.LockCar3");
        eng::hide(PurchaseCar3Button, "MainUiController.PurchaseCar3Button");
    } else {
        eng::show(WatchVideoToGetCoinsPenal, "MainUiController.WatchVideoToGetCoinsPenal");
    }
}

// Eleven fill steps 0.09 s apart, then three seconds more: the driving scene
// is asked for about four seconds after the press.
eng::Routine MainUiController::LoadingDelay() {
    eng::show(LoadingPanel, "MainUiController.LoadingPanel");
    float f = 0;
    co_await eng::WaitSeconds{0.09};
    while (true) {
        // The panel is looked up anew on each step, since it may change between waits. A missing
        // image does not stop the loading; it is logged on the first pass only, while f is still
        // 0.
        eng::Node* panel = LoadingPanel.get();
        if (eng::UiImage* image = panel ? panel->get<eng::UiImage>() : nullptr)
            image->fillAmount = f;
        else if (f == 0)
            eng::Log::error("MainUiController.LoadingPanel carries no image to fill");
        f += 0.1f;
        // The limit sits a little above 1 because repeated float additions of 0.1 can end slightly
        // over it, and a strict limit of 1 could drop the final full step. Fills run from 0 to
        // about 1.0, and the next value, about 1.1, ends the loop.
        if (f > 1.01f) break;
        co_await eng::WaitSeconds{0.09};
    }
    co_await eng::WaitSeconds{1};
    co_await eng::WaitSeconds{2};
    eng::engine().loadScene(2);
}

void MainUiController::RateUs() { eng::engine().app().openLink(settings().text(setting::StorePageLink)); }

void MainUiController::MoreGames() { eng::engine().app().openLink(settings().text(setting::DeveloperPageLink)); }

void MainUiController::ClickPrivacy() { eng::engine().app().openLink(settings().text(setting::PrivacyPolicyLink)); }

void MainUiController::EnableGameObject(eng::Ref<eng::Node> obj) { eng::show(obj, "MainUiController.EnableGameObject object"); }

void MainUiController::DisableGameObject(eng::Ref<eng::Node> obj) { eng::hide(obj, "MainUiController.DisableGameObject object"); }

void MainUiController::CarPanelBackButton() { eng::show(MainScreenPanel, "MainUiController.MainScreenPanel"); }

// Hides both level panels, as either the checkpoint or the radar one may be open, and returns to
// the main screen instead of the mode selection.
void MainUiController::LevelPanelBackButton() {
    eng::hide(LevelPanel, "MainUiController.LevelPanel");
    eng::hide(LevelPanelRadar, "MainUiController.LevelPanelRadar");
    eng::show(MainScreenPanel, "MainUiController.MainScreenPanel");
}

void MainUiController::OnShopPanelclick() { eng::show(ShopPanel, "MainUiController.ShopPanel"); }

void MainUiController::OnShopPanelBackclick() { eng::hide(ShopPanel, "MainUiController.ShopPanel"); }

void MainUiController::MainContrller() {
    ++ControllerType;
    eng::Log::info("ControllerType : " + std::to_string(ControllerType));
}

void MainUiController::QuitGame() { eng::engine().app().quit(); }

// Ties text names to members for the engine's registry. ShowVideoAd and NextCameraPosition have
// empty bodies but keep their names here, so they can still be looked up. The static flags are not
// registered.
REGISTER_COMPONENT(MainUiController) {
    t.field("LevelPanel", &MainUiController::LevelPanel);
    t.field("LevelPanelRadar", &MainUiController::LevelPanelRadar);
    t.field("MainScreenPanel", &MainUiController::MainScreenPanel);
    t.field("ModeSelection", &MainUiController::ModeSelection);
    t.field("CarSelectionPanel", &MainUiController::CarSelectionPanel);
    t.field("Cars", &MainUiController::Cars);
    t.field("ShopPanel", &MainUiController::ShopPanel);
    t.field("HandlingImage", &MainUiController::HandlingImage);
    t.field("Counter", &MainUiController::Counter);
    t.field("ControllerType", &MainUiController::ControllerType);
    t.field("LoadingPanel", &MainUiController::LoadingPanel);
    t.field("PurchaseCar2Button", &MainUiController::PurchaseCar2Button);
    t.field("LockCar2", &MainUiController::LockCar2);
    t.field("PurchaseCar3Button", &MainUiController::PurchaseCar3Button);
    t.field("LockCar3", &MainUiController::LockCar3);
    t.field("WatchVideoToGetCoinsPenal", &MainUiController::WatchVideoToGetCoinsPenal);
    t.op("OnLevelClick", &MainUiController::OnLevelClick);
    t.op("OnFreeMoodClick", &MainUiController::OnFreeMoodClick);
    t.op("OnCheckPointClick", &MainUiController::OnCheckPointClick);
    t.op("OnRadarPointClick", &MainUiController::OnRadarPointClick);
    t.op("NextClick", &MainUiController::NextClick);
    t.op("BackClick", &MainUiController::BackClick);
    t.op("SelectClick", &MainUiController::SelectClick);
    t.op("UnlockCar", &MainUiController::UnlockCar);
    t.op("RateUs", &MainUiController::RateUs);
    t.op("MoreGames", &MainUiController::MoreGames);
    t.op("ClickPrivacy", &MainUiController::ClickPrivacy);
    t.op("ShowVideoAd", &MainUiController::ShowVideoAd);
    t.op("EnableGameObject", &MainUiController::EnableGameObject);
    t.op("DisableGameObject", &MainUiController::DisableGameObject);
    t.op("CarPanelBackButton", &MainUiController::CarPanelBackButton);
    t.op("LevelPanelBackButton", &MainUiController::LevelPanelBackButton);
    t.op("OnShopPanelclick", &MainUiController::OnShopPanelclick);
    t.op("OnShopPanelBackclick", &MainUiController::OnShopPanelBackclick);
    t.op("MainContrller", &MainUiController::MainContrller);
    t.op("QuitGame", &MainUiController::QuitGame);
    t.op("NextCameraPosition", &MainUiController::NextCameraPosition);
}

}  // namespace game
