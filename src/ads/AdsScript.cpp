// The banner hooks only log: which size and position each placement name
// stands for is not decided anywhere, so the slots show nothing by name.
// Rewarded-ad handlers hold a handle to this component, not a pointer: the
// network may answer after the scene (and this manager) has gone. The reward
// only writes the store, so it is paid even then.

#include "ads/AdsScript.h"

#include <cmath>
#include <cstdio>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"
#include "progress/UnlockRule.h"

namespace game {

namespace {
// Whole values under 1e15 in size print through long long, so 10.0 becomes "10"; the rest use %g
// with six significant digits, so 2.5 stays "2.5". The isfinite test comes first because casting
// NaN or infinity to an integer is undefined.
std::string amountText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

// instance is filled by onCreate, so a call made before a manager's onCreate has run gets nullptr
// and the logged error. Test the result at each call site.
AdsScript* ads() {
    AdsScript* a = AdsScript::instance.get();
    if (!a) eng::Log::error("AdsScript instance missing");
    return a;
}

// Whatever time scale was in force is replaced by 1 when the manager is created. The most recently
// created manager takes over instance.
void AdsScript::onCreate() {
    engine().setTimeScale(1);
    instance = this;
}

void AdsScript::ShowBanner(std::string name) { eng::Log::info("ShowBanner: " + name); }
void AdsScript::ShowBanner2(std::string name) { eng::Log::info("ShowBanner2: " + name); }
void AdsScript::RemoveBanner() {}
void AdsScript::RemoveBanner2() {}

void AdsScript::LoadBannerAD(eng::AdSize adSize, eng::AdPosition pos) { Request_Banner(adSize, pos); }

// Reads BannerAD_ID at the time of the call, so a value set by the scene counts. A second request
// overwrites bannerView, and the manager lets go of its reference to the earlier view.
void AdsScript::Request_Banner(eng::AdSize adSize, eng::AdPosition pos) {
    bannerView = eng::BannerView::Create(BannerAD_ID, adSize, pos);
    bannerView->LoadAd(eng::AdRequest::Builder().Build());
}

void AdsScript::LoadBannerAD2(eng::AdSize adSize, eng::AdPosition pos) { Request_Banner2(adSize, pos); }

// Works like Request_Banner but on bannerView2 and its own identifier, so a request here leaves
// the first slot as it was.
void AdsScript::Request_Banner2(eng::AdSize adSize, eng::AdPosition pos) {
    bannerView2 = eng::BannerView::Create(BannerAD_ID2, adSize, pos);
    bannerView2->LoadAd(eng::AdRequest::Builder().Build());
}

// Only this exact, case-sensitive name requests a banner, and it goes to the first slot. Any other
// name returns without a log line.
void AdsScript::BannerRequest(std::string pleacement) {
    if (pleacement == "top_right_MediumRectangle") Request_Banner(eng::AdSize::MediumRectangle, eng::AdPosition::TopRight);
}

// Each call builds a new ad object and puts it in rewardedAds, so the handlers have to be attached
// again every time.
void AdsScript::LoadRewardedAd() {
    rewardedAds = eng::RewardedAd::Create(RewardedAds_ID);
    rewardedAds->LoadAd(eng::AdRequest::Builder().Build());
    eng::Ref<AdsScript> self(this);
    rewardedAds->OnAdLoaded = [self] {
        if (auto* a = self.get()) a->HandleRewardedAdLoaded();
    };
    rewardedAds->OnAdFailedToLoad = [self](const std::string& m) {
        if (auto* a = self.get()) a->HandleRewardedAdFailedToLoad(m);
    };
    rewardedAds->OnAdOpening = [self] {
        if (auto* a = self.get()) a->HandleRewardedAdOpening();
    };
    rewardedAds->OnAdFailedToShow = [self](const std::string& m) {
        if (auto* a = self.get()) a->HandleRewardedAdFailedToShow(m);
    };
    // Captures no handle, unlike the other handlers. Adding their self.get() test here would lose
    // the coins once the manager has gone.
    rewardedAds->OnUserEarnedReward = [](const eng::Reward& r) {
        HandleUserEarnedReward(r);
    };
    rewardedAds->OnAdClosed = [self] {
        if (auto* a = self.get()) a->HandleRewardedAdClosed();
    };
    // Called for its log line alone; the result is dropped, and ShowRewardedVideo asks again when
    // it needs the answer.
    CheckRewardedVideoLoaded();
}

void AdsScript::ShowRewardedVideo() {
    if (rewardedAds && rewardedAds->IsLoaded()) {
        // Show comes before LoadRewardedAd because that call overwrites rewardedAds; the other way
        // round, Show would go to the newly requested ad instead of the one just found loaded.
        rewardedAds->Show();
        LoadRewardedAd();
    }
}

bool AdsScript::CheckRewardedVideoLoaded() {
    // The pointer is empty until the first LoadRewardedAd, and the short circuit turns that case
    // into false.
    const bool loaded = rewardedAds && rewardedAds->IsLoaded();
    eng::Log::info(loaded ? "True" : "False");
    return loaded;
}

void AdsScript::HandleRewardedAdLoaded() { eng::Log::info("HandleRewardedAdLoaded event received"); }

void AdsScript::HandleRewardedAdFailedToLoad(const std::string& message) {
    eng::Log::info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdsScript::HandleRewardedAdOpening() { eng::Log::info("HandleRewardedAdOpening event received"); }

void AdsScript::HandleRewardedAdFailedToShow(const std::string& message) {
    eng::Log::info("HandleRewardedAdFailedToShow event received with message: " + message);
}

void AdsScript::HandleUserEarnedReward(const eng::Reward& reward) {
    eng::Log::info("HandleRewardedAdRewarded event received for " + amountText(reward.Amount) + " " + reward.Type);
    eng::Log::info("Congratulation You Recevie 1000 Coins");
    // The network's own amount is only reported; the game always pays 1000.
    addStoredInt("TotalCoins", 1000);
}

void AdsScript::HandleRewardedAdClosed() { eng::Log::info("HandleRewardedAdClosed event received"); }

// Selects the scene by number, the same one Adsintialization::Loading uses, so a renumbering has
// to change both.
void AdsScript::LoadingMain() { engine().loadScene(1); }

void AdsScript::LoadRemoteSettingParameters() {}

REGISTER_COMPONENT(AdsScript) {
    t.field("BannerAD_ID", &AdsScript::BannerAD_ID);
    t.field("BannerAD_ID2", &AdsScript::BannerAD_ID2);
    t.field("RewardedAds_ID", &AdsScript::RewardedAds_ID);
    t.op("ShowBanner", &AdsScript::ShowBanner);
    t.op("ShowBanner2", &AdsScript::ShowBanner2);
    t.op("RemoveBanner", &AdsScript::RemoveBanner);
    t.op("RemoveBanner2", &AdsScript::RemoveBanner2);
    t.op("LoadBannerAD", &AdsScript::LoadBannerAD);
    t.op("Request_Banner", &AdsScript::Request_Banner);
    t.op("LoadBannerAD2", &AdsScript::LoadBannerAD2);
    t.op("Request_Banner2", &AdsScript::Request_Banner2);
    t.op("BannerRequest", &AdsScript::BannerRequest);
    t.op("LoadRewardedAd", &AdsScript::LoadRewardedAd);
    t.op("ShowRewardedVideo", &AdsScript::ShowRewardedVideo);
    // Wrapped because the method returns a bool: the lambda drops it and ignores the argument
    // list. The other operations registered here return void.
    t.opFn("CheckRewardedVideoLoaded", 0, [](AdsScript& a, const std::vector<eng::Arg>&) { a.CheckRewardedVideoLoaded(); });
    t.op("LoadingMain", &AdsScript::LoadingMain);
    t.op("LoadRemoteSettingParameters", &AdsScript::LoadRemoteSettingParameters);
}

}  // namespace game
