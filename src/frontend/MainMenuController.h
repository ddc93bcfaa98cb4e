#pragma once
// Controller of the main menu scene: rebuilds every menu panel from the
// progress store before the first frame (open levels and markers per mode,
// owned buses, coins, the alternating rate-us panel) and serves the menu's
// buttons (modes, levels, garage, links, quit). The menu keeps no state of
// its own between visits; `IsNextLevel` is the one value handed in memory.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace game {

class CameraMove2;

class MainMenuController : public eng::Component {
public:
    eng::Ref<eng::Node> AllEnvironemnt;
    eng::Ref<eng::Node> LevelPanel;
    eng::Ref<eng::Node> LevelPanelRadar;
    eng::Ref<eng::Node> RateUsStartPenal;
    eng::Ref<eng::Node> MainScreenPanel;
    eng::Ref<eng::Node> ModeSelection;
    eng::Ref<eng::Node> CarSelectionPanel;
    std::vector<eng::Ref<eng::Node>> Cars;
    eng::Ref<eng::Node> ShopPanel;
    std::vector<eng::Ref<eng::Node>> HandlingImage;
    std::vector<eng::Ref<eng::Node>> NightParkingLevels;
    std::vector<eng::Ref<eng::Node>> DayParkingLevels;
    std::vector<eng::Ref<eng::Node>> CarrerLevels;
    std::vector<eng::Ref<eng::Node>> WaterLandParking;
    std::vector<eng::Ref<eng::Node>> StreetParking;
    eng::Ref<eng::Node> HighestLevelNightP;
    eng::Ref<eng::Node> HighestLevelDayP;
    eng::Ref<eng::Node> HighestLevelCareer;
    eng::Ref<eng::Node> HighestLevelWaterLand;
    eng::Ref<eng::Node> HighestLevelStreets;
    eng::Sprite* LockedLevelPin = nullptr;
    eng::Sprite* UnlockedLevelPin = nullptr;
    std::vector<eng::Ref<eng::UiText>> TotalCoins;
    int ControllerType = 0;
    // Set by the driving scenes before they hand the player back after a level.
    static inline bool IsNextLevel = false;
    static inline eng::Ref<MainMenuController> instance;
    eng::Ref<eng::Node> LoadingPanel;
    eng::Ref<CameraMove2> _moveCameraObj;
    std::vector<eng::Ref<eng::Node>> VehicleBtns;
    std::vector<int> BusPrices;
    eng::Ref<eng::Node> BusPurchaseWithCoins;
    eng::Ref<eng::Node> StartMainLoading;
    int vehicleId = 0;
    eng::Ref<eng::Node> GarageSelectedVehicleBtnHilighter;

    void onCreate() override;
    void onFirstFrame() override;

    void Mode(int L);
    void OnLevelClick(int a);
    void ActiveVehicle(int id);
    void SelectClick();
    void BuyBuswithCoins();
    void UpdateCoinsText();
    void StartCameraMove();
    void StopCameraMove();
    void EnableGameObject(eng::Ref<eng::Node> obj);
    void DisableGameObject(eng::Ref<eng::Node> obj);
    void CarPanelBackButton();
    void OnShopPanelclick();
    void OnShopPanelBackclick();
    void LevelPanelBackButton();
    void MainContrller();
    void RateUs();
    void OpenUrl(std::string str);
    void MoreGames();
    void ClickPrivacy();
    void QuitGame();
    void NextCameraPosition() {}
    void ShowBannerAd(std::string) {}
    void UnlockCar() {}

private:
    void markOwnedBuses();
    void closeLevels();
    void openLevels();
    void placeMarkers();
    void stepRateUs();
    void showLevelBanners();
};

}  // namespace game
