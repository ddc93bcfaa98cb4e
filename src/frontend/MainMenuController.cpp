/*
 * Drives the main menu: it rebuilds the screen from the store when the scene starts, then handles
 * the clicks that choose a mode, a level and a bus. The store is the shared state throughout,
 * holding unlock counters, coins, bus ownership and the player's choices. Starting a level takes
 * two steps, since Mode must have stored its number before OnLevelClick can look up the scene. In
 * the garage, ActiveVehicle sets vehicleId, and SelectClick and BuyBuswithCoins then act on that
 * bus.
 */
#include "frontend/MainMenuController.h"

#include <algorithm>
#include <string>

#include "ads/AdsScript.h"
#include "frontend/CameraMove2.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "packages/sceneloader.h"
#include "engine/ui.h"
#include "progress/GameSettings.h"

// Set-up order matters: each step reads the store after the writes of the
// steps before it, and step 8 overrides what step 7 did to the rate-us panel
// (the cadence key still steps). Unlock counters are not bounded by the
// driving scenes, so the level lists clamp them to their last entry.

namespace game {

namespace {

// One row of the mode table. Levels and marker are pointers to members, so closeLevels, openLevels
// and placeMarkers can each run one loop over the modes; OnLevelClick uses only the scene name. A
// row's place is its mode number minus 1, so inserting a row in the middle would renumber those
// after it.
struct ModeInfo {
    std::vector<eng::Ref<eng::Node>> MainMenuController::*levels;
    eng::Ref<eng::Node> MainMenuController::*marker;
    const char* counterKey;
    const char* scene;
    const char* what;
};

// Modes 1 to 5, in the order the set-up walks them.
const ModeInfo kModes[] = {
    {&MainMenuController::NightParkingLevels, &MainMenuController::HighestLevelNightP, "NightPUnlock",
     "Night Parking Lot", "night parking"},
    {&MainMenuController::DayParkingLevels, &MainMenuController::HighestLevelDayP, "DayPUnlock", "Day Parking Lot",
     "day parking"},
    {&MainMenuController::CarrerLevels, &MainMenuController::HighestLevelCareer, "CareerUnlock", "Game_Play 2",
     "career"},
    {&MainMenuController::WaterLandParking, &MainMenuController::HighestLevelWaterLand, "WaterLandUnlock",
     "BeachParking", "water land"},
    {&MainMenuController::StreetParking, &MainMenuController::HighestLevelStreets, "StreetUnlock", "Street Parking",
     "street parking"},
};

// SelectClick, BuyBuswithCoins and markOwnedBuses build their key here; bus 3 gives
// "vehicle3Purchased". The first-frame set-up writes the key of bus 0 out in full, so a change of
// format must be made there too.
std::string ownershipKey(int bus) { return "vehicle" + std::to_string(bus) + "Purchased"; }

// Opens or closes one level entry: its button, its pin (child 1) and its lock mark (child 2).
void setLevelEntry(eng::Node& entry, bool open, eng::Sprite* pin) {
    // Each part is handled by itself, so an entry lacking one of the three still has the other two
    // set.
    if (auto* button = entry.get<eng::UiButton>())
        button->setEnabled(open);
    else
        eng::Log::error("Level entry \"" + entry.name() + "\" has no button");
    eng::Node* pinNode = entry.child(1);
    eng::UiImage* image = pinNode ? pinNode->get<eng::UiImage>() : nullptr;
    if (image)
        image->sprite = pin;
    else
        eng::Log::error("Level entry \"" + entry.name() + "\" has no pin image at child 1");
    if (eng::Node* lock = entry.child(2))
        lock->setShown(!open);
    else
        eng::Log::error("Level entry \"" + entry.name() + "\" has no lock mark at child 2");
}

}  // namespace

void MainMenuController::onCreate() { instance = this; }

void MainMenuController::onFirstFrame() {
    auto& s = eng::store();
    // 1
    eng::engine().setTimeScale(1);
    instance = this;
    // Bus 0 is owned from the start. This has to be written before markOwnedBuses runs, or the
    // marks on its button could stay on.
    s.writeInt("vehicle0Purchased", 1);
    // 2
    eng::show(StartMainLoading, "MainMenuController.StartMainLoading");
    eng::show(AllEnvironemnt, "MainMenuController.AllEnvironemnt");
    // 3
    markOwnedBuses();
    // 4-6
    closeLevels();
    // Can only open entries, so closeLevels has to run first; the other way round every level
    // would end up closed.
    openLevels();
    placeMarkers();
    // 7
    stepRateUs();
    // 8
    const int inApp = s.readInt("InAppPenals");
    if (inApp == 0) {
        eng::show(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        s.writeInt("InAppPenals", 1);
    } else if (inApp > 0) {
        eng::hide(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        s.writeInt("InAppPenals", 0);
    }
    // 9
    eng::engine().setTimeScale(1);
    // 10
    if (IsNextLevel) {
        IsNextLevel = false;
        eng::hide(MainScreenPanel, "MainMenuController.MainScreenPanel");
        eng::hide(LevelPanelRadar, "MainMenuController.LevelPanelRadar");
        eng::show(ModeSelection, "MainMenuController.ModeSelection");
    }
    // 11, 12
    ActiveVehicle(0);
    UpdateCoinsText();
}

// Works in two passes: the marks at children 2 and 3 are shown on all buttons, then hidden on the
// owned ones. That makes it repeatable, and BuyBuswithCoins calls it again after a sale.
void MainMenuController::markOwnedBuses() {
    for (auto& btn : VehicleBtns) {
        eng::Node* b = eng::need(btn, "MainMenuController.VehicleBtns entry");
        if (!b) continue;
        for (std::size_t c : {2u, 3u}) {
            if (eng::Node* mark = b->child(c))
                mark->show();
            else
                eng::Log::error("Bus button \"" + b->name() + "\" has no mark at child " + std::to_string(c));
        }
    }
    // A bus is owned only when its key holds exactly 1. The position in VehicleBtns is the bus
    // number, so the list order must match the numbers in the store.
    for (std::size_t n = 0; n < VehicleBtns.size(); ++n) {
        if (eng::store().readInt(ownershipKey(static_cast<int>(n))) != 1) continue;
        eng::Node* b = VehicleBtns[n].get();
        if (!b) continue;  // reported above
        for (std::size_t c : {2u, 3u})
            if (eng::Node* mark = b->child(c)) mark->hide();
    }
}

// Missing entries are reported here, which is why openLevels passes over them in silence.
void MainMenuController::closeLevels() {
    for (const auto& mode : kModes)
        for (auto& entry : this->*mode.levels)
            if (eng::Node* e = eng::need(entry, "MainMenuController level entry")) setLevelEntry(*e, false, LockedLevelPin);
}

// The counter is the index of the highest open level, so 4 opens five entries, 0 to 4. With ten
// entries a counter of 12 is cut to 9.
void MainMenuController::openLevels() {
    for (const auto& mode : kModes) {
        const auto& levels = this->*mode.levels;
        // A counter past the list (the last level completed) opens the whole list.
        const int counter = eng::store().readInt(mode.counterKey);
        // The size is made an int before 1 is taken off: an empty list gives -1 and the loop does
        // not run, where an unsigned size would wrap round to a huge number.
        const int last = std::min(counter, static_cast<int>(levels.size()) - 1);
        for (int i = 0; i <= last; ++i)
            if (eng::Node* e = levels[static_cast<std::size_t>(i)].get()) setLevelEntry(*e, true, UnlockedLevelPin);
    }
}

// Moves each mode's marker onto its highest open level, with the same cap as openLevels, so a
// counter of 12 over ten entries lands on index 9.
void MainMenuController::placeMarkers() {
    for (const auto& mode : kModes) {
        const auto& levels = this->*mode.levels;
        const int counter = eng::store().readInt(mode.counterKey);
        if (counter < 0 || levels.empty()) continue;  // no entry to mark: the marker stays
        eng::Node* entry = levels[static_cast<std::size_t>(std::min<int>(counter, static_cast<int>(levels.size()) - 1))].get();
        eng::Node* marker = (this->*mode.marker).get();
        if (!entry || !marker) {
            eng::Log::error(std::string("MainMenuController: no marker or entry for the ") + mode.what + " levels");
            continue;
        }
        // The position is set after the new parent, so the marker ends on the entry whatever the
        // change of parent did to it.
        marker->setParent(entry);
        marker->setPosition(entry->position());
    }
}

// Takes the panel through a cycle of four menu starts: hidden, shown, hidden, shown, then from the
// beginning. The cycle stops once RateUs has stored its 1.
void MainMenuController::stepRateUs() {
    auto& s = eng::store();
    if (s.readInt("RateUs") != 0) return;
    switch (s.readInt("RateUsCheck")) {
    case 0:
        s.writeInt("RateUsCheck", 1);
        eng::hide(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        break;
    case 1:
        s.writeInt("RateUsCheck", 2);
        eng::show(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        break;
    case 2:
        s.writeInt("RateUsCheck", 3);
        eng::hide(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        break;
    case 3:
        s.writeInt("RateUsCheck", 0);
        eng::show(RateUsStartPenal, "MainMenuController.RateUsStartPenal");
        break;
    default:
        break;
    }
}

void MainMenuController::Mode(int L) { eng::store().writeInt("Mode", L); }

void MainMenuController::OnLevelClick(int a) {
    eng::store().writeInt("Level", a);
    eng::show(LoadingPanel, "MainMenuController.LoadingPanel");
    showLevelBanners();
    const int mode = eng::store().readInt("Mode");
    // Modes count from 1 and the table from 0: mode 3 takes kModes[2] and loads "Game_Play 2". The
    // range test keeps a stored number outside 1 to 5 from indexing past the table.
    if (mode >= 1 && mode <= 5) eng::sceneLoader().load(kModes[mode - 1].scene);
}

void MainMenuController::showLevelBanners() {
    // ads() may return null, and then the level opens without banners.
    if (auto* a = ads()) {
        a->ShowBanner("TopRightBig");
        a->ShowBanner2("TopLeftBig");
    }
}

// All pictures and buses are hidden before one of each is shown, so there is no need to know which
// was up before. The id is kept even when it fits no list, which is why BuyBuswithCoins checks it
// again against the prices.
void MainMenuController::ActiveVehicle(int id) {
    vehicleId = id;
    eng::Log::info("vehicleId : " + std::to_string(id));
    for (auto& img : HandlingImage) eng::hide(img, "MainMenuController.HandlingImage entry");
    for (auto& car : Cars) eng::hide(car, "MainMenuController.Cars entry");
    // The lists are separate fields and may differ in length, so the id has to fit all three.
    const auto at = [id](const auto& list) { return id >= 0 && static_cast<std::size_t>(id) < list.size(); };
    if (!at(VehicleBtns) || !at(HandlingImage) || !at(Cars)) {
        eng::Log::error("MainMenuController: no bus " + std::to_string(id) + " in the garage lists");
        return;
    }
    eng::Node* btn = VehicleBtns[static_cast<std::size_t>(id)].get();
    eng::Node* hilighter = GarageSelectedVehicleBtnHilighter.get();
    if (btn && hilighter) {
        hilighter->setParent(btn);
        hilighter->setPosition(btn->position());
    } else {
        // One part is named per call; when both are missing, it is the button entry. The bus and
        // its picture are still shown below.
        eng::logMissing(btn ? "MainMenuController.GarageSelectedVehicleBtnHilighter"
                            : "MainMenuController.VehicleBtns entry");
    }
    eng::show(HandlingImage[static_cast<std::size_t>(id)], "MainMenuController.HandlingImage entry");
    eng::show(Cars[static_cast<std::size_t>(id)], "MainMenuController.Cars entry");
}

// An owned bus is stored as the chosen one and leads on to mode selection; otherwise the purchase
// panel opens and "Vehicle" keeps its old value.
void MainMenuController::SelectClick() {
    eng::Log::info("Counter:" + std::to_string(vehicleId));
    if (eng::store().readInt(ownershipKey(vehicleId)) == 1) {
        eng::store().writeInt("Vehicle", vehicleId);
        eng::hide(CarSelectionPanel, "MainMenuController.CarSelectionPanel");
        eng::show(ModeSelection, "MainMenuController.ModeSelection");
    } else {
        eng::show(BusPurchaseWithCoins, "MainMenuController.BusPurchaseWithCoins");
    }
}

// Sells the bus last passed to ActiveVehicle. The panel is closed on every path, whether or not
// the sale went through. Buying does not select the bus, so SelectClick is still needed to store
// it as the chosen one.
void MainMenuController::BuyBuswithCoins() {
    const int b = vehicleId;
    if (b < 0 || static_cast<std::size_t>(b) >= BusPrices.size()) {
        eng::Log::error("MainMenuController: no price for bus " + std::to_string(b));
        eng::hide(BusPurchaseWithCoins, "MainMenuController.BusPurchaseWithCoins");
        return;
    }
    const int price = BusPrices[static_cast<std::size_t>(b)];
    auto& s = eng::store();
    const int coins = s.readInt("TotalCoins");
    // With a price of 500, exactly 500 coins are enough and leave 0.
    if (coins < price) {
        eng::hide(BusPurchaseWithCoins, "MainMenuController.BusPurchaseWithCoins");
        return;
    }
    s.writeInt("TotalCoins", coins - price);
    // Reads the balance back from the store, so it must follow the write.
    UpdateCoinsText();
    s.writeInt(ownershipKey(b), 1);
    eng::hide(BusPurchaseWithCoins, "MainMenuController.BusPurchaseWithCoins");
    // Reads the ownership keys, so it too must come after the write; this is what hides the marks
    // of the new bus.
    markOwnedBuses();
}

void MainMenuController::UpdateCoinsText() {
    const std::string coins = std::to_string(eng::store().readInt("TotalCoins"));
    for (auto& t : TotalCoins)
        if (auto* text = eng::need(t, "MainMenuController.TotalCoins entry")) text->setText(coins);
}

void MainMenuController::StartCameraMove() {
    if (auto* cam = eng::need(_moveCameraObj, "MainMenuController._moveCameraObj")) cam->setEnabled(true);
}

void MainMenuController::StopCameraMove() {
    if (auto* cam = eng::need(_moveCameraObj, "MainMenuController._moveCameraObj")) cam->setEnabled(false);
}

void MainMenuController::EnableGameObject(eng::Ref<eng::Node> obj) { eng::show(obj, "MainMenuController.EnableGameObject argument"); }

void MainMenuController::DisableGameObject(eng::Ref<eng::Node> obj) { eng::hide(obj, "MainMenuController.DisableGameObject argument"); }

void MainMenuController::CarPanelBackButton() { eng::show(MainScreenPanel, "MainMenuController.MainScreenPanel"); }

void MainMenuController::OnShopPanelclick() { eng::show(ShopPanel, "MainMenuController.ShopPanel"); }

void MainMenuController::OnShopPanelBackclick() { eng::hide(ShopPanel, "MainMenuController.ShopPanel"); }

void MainMenuController::LevelPanelBackButton() {
    eng::hide(LevelPanel, "MainMenuController.LevelPanel");
    eng::hide(LevelPanelRadar, "MainMenuController.LevelPanelRadar");
    eng::show(MainScreenPanel, "MainMenuController.MainScreenPanel");
}

void MainMenuController::MainContrller() {
    ++ControllerType;
    eng::Log::info("ControllerType : " + std::to_string(ControllerType));
}

void MainMenuController::RateUs() {
    // From the next menu start stepRateUs leaves the panel alone, whether or not the player rates.
    // Step 8 of the set-up goes by its own key and is not affected.
    eng::store().writeInt("RateUs", 1);
    eng::engine().app().openLink(settings().text(setting::StorePageLink));
}

void MainMenuController::OpenUrl(std::string str) { eng::engine().app().openLink(str); }

void MainMenuController::MoreGames() { eng::engine().app().openLink(settings().text(setting::DeveloperPageLink)); }

void MainMenuController::ClickPrivacy() { eng::engine().app().openLink(settings().text(setting::PrivacyPolicyLink)); }

void MainMenuController::QuitGame() { eng::engine().app().quit(); }

REGISTER_COMPONENT(MainMenuController) {
    t.field("AllEnvironemnt", &MainMenuController::AllEnvironemnt);
    t.field("LevelPanel", &MainMenuController::LevelPanel);
    t.field("LevelPanelRadar", &MainMenuController::LevelPanelRadar);
    t.field("RateUsStartPenal", &MainMenuController::RateUsStartPenal);
    t.field("MainScreenPanel", &MainMenuController::MainScreenPanel);
    t.field("ModeSelection", &MainMenuController::ModeSelection);
    t.field("CarSelectionPanel", &MainMenuController::CarSelectionPanel);
    t.field("Cars", &MainMenuController::Cars);
    t.field("ShopPanel", &MainMenuController::ShopPanel);
    t.field("HandlingImage", &MainMenuController::HandlingImage);
    t.field("NightParkingLevels", &MainMenuController::NightParkingLevels);
    t.field("DayParkingLevels", &MainMenuController::DayParkingLevels);
    t.field("CarrerLevels", &MainMenuController::CarrerLevels);
    t.field("WaterLandParking", &MainMenuController::WaterLandParking);
    t.field("StreetParking", &MainMenuController::StreetParking);
    t.field("HighestLevelNightP", &MainMenuController::HighestLevelNightP);
    t.field("HighestLevelDayP", &MainMenuController::HighestLevelDayP);
    t.field("HighestLevelCareer", &MainMenuController::HighestLevelCareer);
    t.field("HighestLevelWaterLand", &MainMenuController::HighestLevelWaterLand);
    t.field("HighestLevelStreets", &MainMenuController::HighestLevelStreets);
    t.field("LockedLevelPin", &MainMenuController::LockedLevelPin);
    t.field("UnlockedLevelPin", &MainMenuController::UnlockedLevelPin);
    t.field("TotalCoins", &MainMenuController::TotalCoins);
    t.field("ControllerType", &MainMenuController::ControllerType);
    t.field("LoadingPanel", &MainMenuController::LoadingPanel);
    t.field("_moveCameraObj", &MainMenuController::_moveCameraObj);
    t.field("VehicleBtns", &MainMenuController::VehicleBtns);
    t.field("BusPrices", &MainMenuController::BusPrices);
    t.field("BusPurchaseWithCoins", &MainMenuController::BusPurchaseWithCoins);
    t.field("StartMainLoading", &MainMenuController::StartMainLoading);
    t.field("vehicleId", &MainMenuController::vehicleId);
    t.field("GarageSelectedVehicleBtnHilighter", &MainMenuController::GarageSelectedVehicleBtnHilighter);
    t.op("Mode", &MainMenuController::Mode);
    t.op("OnLevelClick", &MainMenuController::OnLevelClick);
    t.op("ActiveVehicle", &MainMenuController::ActiveVehicle);
    t.op("SelectClick", &MainMenuController::SelectClick);
    t.op("BuyBuswithCoins", &MainMenuController::BuyBuswithCoins);
    t.op("UpdateCoinsText", &MainMenuController::UpdateCoinsText);
    t.op("StartCameraMove", &MainMenuController::StartCameraMove);
    t.op("StopCameraMove", &MainMenuController::StopCameraMove);
    t.op("EnableGameObject", &MainMenuController::EnableGameObject);
    t.op("DisableGameObject", &MainMenuController::DisableGameObject);
    t.op("CarPanelBackButton", &MainMenuController::CarPanelBackButton);
    t.op("OnShopPanelclick", &MainMenuController::OnShopPanelclick);
    t.op("OnShopPanelBackclick", &MainMenuController::OnShopPanelBackclick);
    t.op("LevelPanelBackButton", &MainMenuController::LevelPanelBackButton);
    t.op("MainContrller", &MainMenuController::MainContrller);
    t.op("RateUs", &MainMenuController::RateUs);
    t.op("OpenUrl", &MainMenuController::OpenUrl);
    t.op("MoreGames", &MainMenuController::MoreGames);
    t.op("ClickPrivacy", &MainMenuController::ClickPrivacy);
    t.op("QuitGame", &MainMenuController::QuitGame);
    t.op("NextCameraPosition", &MainMenuController::NextCameraPosition);
    t.op("ShowBannerAd", &MainMenuController::ShowBannerAd);
    t.op("UnlockCar", &MainMenuController::UnlockCar);
}

}  // namespace game
