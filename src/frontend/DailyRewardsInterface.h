#pragma once
// The daily-reward window: one card per day of the cycle, a claim button, a
// countdown to the next day, the pop-up that names what was won, and an
// optional debug panel that moves the reward clock on. It sits on the same
// object as DailyRewards and listens to its events only while shown.

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/DailyRewardUI.h"
#include "frontend/DailyRewards.h"
#include "engine/component.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class Canvas;
class UiButton;
class UiImage;
class UiScrollView;
class UiText;
}  // namespace eng

namespace game {

class DailyRewardsInterface : public eng::Component {
public:
    // Shown and hidden as the window; keep it on a child object, since hiding
    // this component's own object would also stop the window listening.
    eng::Ref<eng::Canvas> canvas;
    eng::Ref<eng::Node> dailyRewardPrefab;
    bool isDebug = false;
    eng::Ref<eng::Node> panelDebug;
    eng::Ref<eng::UiButton> buttonAdvanceDay;
    eng::Ref<eng::UiButton> buttonAdvanceHour;
    eng::Ref<eng::UiButton> buttonReset;
    eng::Ref<eng::UiButton> buttonReloadScene;
    eng::Ref<eng::Node> panelReward;
    eng::Ref<eng::UiText> textReward;
    eng::Ref<eng::UiButton> buttonCloseReward;
    eng::Ref<eng::UiImage> imageReward;
    eng::Ref<eng::UiButton> buttonClaim;
    eng::Ref<eng::UiButton> buttonClose;
    eng::Ref<eng::UiButton> buttonCloseWindow;
    eng::Ref<eng::UiText> textTimeDue;
    eng::Ref<eng::Node> dailyRewardsGroup;
    eng::Ref<eng::UiScrollView> scrollRect;
    bool readyToClaim = false;
    std::vector<eng::Ref<DailyRewardUI>> dailyRewardsUI;
    eng::Ref<DailyRewards> dailyRewards;

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onFirstFrame() override;
    void onFrame() override;

    void OnClaimPrize(int day);
    void OnInitialize(bool error, std::string errorMessage);
    void UpdateUI();

private:
    void buildCards();
    void bindButtons();
    void checkTimeDifference();
    void snapToReward();
    void setCanvasShown(bool on);
    void setButtonShown(const eng::Ref<eng::UiButton>& b, bool on, const char* what);
    DailyRewards* rewards();

    Event<bool, std::string>::Token initToken_ = 0;
    Event<int>::Token claimToken_ = 0;
    eng::Ref<DailyRewards> listeningTo_;
    bool cardsBuilt_ = false;
    bool initPending_ = false;
    bool reportedMissing_ = false;
};

}  // namespace game
