#pragma once
// A level page on which levels are bought with coins before they can be
// played: career levels start "CareerMode", parking levels "ParkingMode". A
// level is bought for good once its own key ("Level<n>" / "LevelP<n>") holds
// 3. The page also pays coins for a finished rewarded video and remembers the
// night switch.

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "packages/videoads.h"

namespace eng {
class UiText;
class UiToggle;
}  // namespace eng

namespace game {

class LevelSelect : public eng::Component {
public:
    std::string zoneId = "rewardedVideo";
    std::vector<eng::Ref<eng::Node>> Locks;
    std::vector<eng::Ref<eng::Node>> LocksParking;
    eng::Ref<eng::UiText> TotalCoins;
    std::vector<int> levelValues;
    std::vector<int> LevelValueParking;
    eng::Ref<eng::Node> Shop;
    eng::Ref<eng::Node> VideoNotAvailablePenal;
    eng::Ref<eng::Node> GetCoinsAnim;
    eng::Ref<eng::Node> LevelSelectMenu;
    eng::Ref<eng::Node> LevelSelectMenu2;
    eng::Ref<eng::UiToggle> nightMode;

    void onFirstFrame() override;

    void SelectLevel(int id);
    void SelectLevelparking(int id);
    void ChooseLevel(int id, int price);
    void UpdateCoinstext();
    void SetNightMode();
    void AdVidShow();
    void HandleShowResult(eng::ShowResult result);
    void CloseGameObject(eng::Ref<eng::Node> obj);
    void GotoShop(eng::Ref<eng::Node> obj);
    void enablefalseVideoNotAvailableAfter();
    void VideoTest() {}
    void GoToNextScene() {}
    void Adback() {}
    void HideNow() {}

private:
    eng::Routine SaveNightMode();
    // Whether level `id` has a lock mark and a price in the given set; logs
    // an error when not.
    bool inRange(int id, const std::vector<eng::Ref<eng::Node>>& locks, const std::vector<int>& prices,
                 const char* op) const;
    void showCoins(int coins);
};

}  // namespace game
