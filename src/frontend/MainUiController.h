#pragma once
// The older main menu: three cars on show one at a time (cars 2 and 3 bought
// with coins), three ways to play (free drive, checkpoint and radar levels)
// and a loading picture that fills before the driving scene at build
// position 2 is requested. Cars are numbered 1 to 3 here, and that number is
// what "Vehicle" receives.

#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace game {

class MainUiController : public eng::Component {
public:
    eng::Ref<eng::Node> LevelPanel;
    eng::Ref<eng::Node> LevelPanelRadar;
    eng::Ref<eng::Node> MainScreenPanel;
    eng::Ref<eng::Node> ModeSelection;
    eng::Ref<eng::Node> CarSelectionPanel;
    std::vector<eng::Ref<eng::Node>> Cars;
    eng::Ref<eng::Node> ShopPanel;
    std::vector<eng::Ref<eng::Node>> HandlingImage;
    int Counter = 0;
    int ControllerType = 0;
    static inline bool IsNextLevel = false;
    eng::Ref<eng::Node> LoadingPanel;
    // Survives scene loads; only the start log reads it.
    static inline bool IsMood = false;
    eng::Ref<eng::Node> PurchaseCar2Button;
    eng::Ref<eng::Node> LockCar2;
    eng::Ref<eng::Node> PurchaseCar3Button;
    eng::Ref<eng::Node> LockCar3;
    eng::Ref<eng::Node> WatchVideoToGetCoinsPenal;

    void onFirstFrame() override;

    void OnLevelClick(int a);
    void OnFreeMoodClick();
    void OnCheckPointClick();
    void OnRadarPointClick();
    void NextClick();
    void BackClick();
    void SelectClick();
    void UnlockCar();
    void RateUs();
    void MoreGames();
    void ClickPrivacy();
    void ShowVideoAd() {}
    void EnableGameObject(eng::Ref<eng::Node> obj);
    void DisableGameObject(eng::Ref<eng::Node> obj);
    void CarPanelBackButton();
    void LevelPanelBackButton();
    void OnShopPanelclick();
    void OnShopPanelBackclick();
    void MainContrller();
    void QuitGame();
    void NextCameraPosition() {}

private:
    eng::Routine LoadingDelay();
    void showCar();
    void setEntry(std::vector<eng::Ref<eng::Node>>& list, std::size_t i, bool on, const char* what);
};

}  // namespace game
