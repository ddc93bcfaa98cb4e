#pragma once
// The ad manager every scene reaches through `instance`: two banner slots
// whose placement hooks the scenes call at fixed moments, banners created on
// request, and the mobile network's rewarded ads, which pay 1000 coins.

#include <memory>
#include <string>

#include "engine/component.h"
#include "packages/mobileads.h"
#include "engine/ref.h"

namespace game {

class AdsScript : public eng::Component {
public:
    std::shared_ptr<eng::BannerView> bannerView;
    std::shared_ptr<eng::BannerView> bannerView2;
    std::shared_ptr<eng::RewardedAd> rewardedAds;
    // Ad-unit identifiers: build settings, overridden by the scene.
    std::string BannerAD_ID = "pub-0000000000000000/1000000001";
    std::string BannerAD_ID2 = "pub-0000000000000000/1000000002";
    std::string RewardedAds_ID = "pub-0000000000000000/1000000003";

    static inline eng::Ref<AdsScript> instance;

    void onCreate() override;

    void ShowBanner(std::string name);
    void ShowBanner2(std::string name);
    void RemoveBanner();
    void RemoveBanner2();
    void LoadBannerAD(eng::AdSize adSize, eng::AdPosition pos);
    void Request_Banner(eng::AdSize adSize, eng::AdPosition pos);
    void LoadBannerAD2(eng::AdSize adSize, eng::AdPosition pos);
    void Request_Banner2(eng::AdSize adSize, eng::AdPosition pos);
    void BannerRequest(std::string pleacement);

    void LoadRewardedAd();
    void ShowRewardedVideo();
    bool CheckRewardedVideoLoaded();

    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    // Pays the reward; needs no manager, a reward may arrive after its scene has gone.
    static void HandleUserEarnedReward(const eng::Reward& reward);
    void HandleRewardedAdClosed();

    void LoadingMain();
    void LoadRemoteSettingParameters();
};

// The scene's ad manager for a call site, or nullptr with the error
// "AdsScript instance missing" logged (a scene without one is a scene fault):
//   if (auto* a = game::ads()) a->ShowBanner("TopCenter");
AdsScript* ads();

}  // namespace game
