#pragma once
// The mobile ad network: banners (ad unit, size, screen position) and
// rewarded ads (ad unit) that load with an ad request, answer whether they
// are loaded, show, and raise their events. Outcomes come from configuration
// or a test (the MobileAds service below); every event is delivered on the
// main thread at the start of a later frame, as a real network calls back
// between frames. Handles are shared: the network keeps an ad alive until its
// pending events have been delivered.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

enum class AdSize { Banner = 0, MediumRectangle = 1, LargeBanner = 2, IABBanner = 3, Leaderboard = 4, SmartBanner = 5 };
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };

struct AdPixels {
    int width = 0;
    int height = 0;
};
// Nominal size in density-independent pixels (SmartBanner: full width, 0).
AdPixels adPixels(AdSize s);
const char* adSizeName(AdSize s);
const char* adPositionName(AdPosition p);

// What an ad is loaded with. Targeting is not used by this game, so it is empty.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return AdRequest{}; }
    };
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

class MobileAds;

// What the network answers to a load and to a show.
struct AdLoadOutcome {
    int frames = 1;       // frames until the answer arrives (at least 1)
    std::string error;    // empty: loaded; otherwise failed with this message
};
struct AdShowOutcome {
    std::string error;    // empty: shown to the end (rewarded unless closed early)
    double rewardAmount = 10;
    std::string rewardType = "coins";
    int frames = 1;       // frames the ad plays after opening (at least 1)
    bool closedEarly = false;  // the player closed it before the end: no reward
};


class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    // Creates a banner through the network, which tracks it.
    static std::shared_ptr<BannerView> Create(const std::string& adUnitId, AdSize size, AdPosition position);
    void LoadAd(const AdRequest& request);
    void Show() { shown_ = true; }
    void Hide() { shown_ = false; }
    // Removes the banner from the screen for good.
    void Destroy();

    const std::string& adUnitId() const { return adUnitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool loaded() const { return loaded_; }
    bool shown() const { return shown_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }
    int requestCount() const { return requests_; }

    std::function<void()> OnAdLoaded;
    std::function<void(const std::string& message)> OnAdFailedToLoad;

private:
    friend class MobileAds;
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    std::string adUnitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
    int requests_ = 0;
};

class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    static std::shared_ptr<RewardedAd> Create(const std::string& adUnitId);
    // Starts a load; OnAdLoaded or OnAdFailedToLoad follows in a later frame.
    void LoadAd(const AdRequest& request);
    bool IsLoaded() const { return loaded_; }
    // Plays a loaded ad once: opening, then (a few frames later) either the
    // reward and closed, or failed to show. Showing an ad that is not loaded
    // raises failed to show.
    void Show();

    const std::string& adUnitId() const { return adUnitId_; }
    bool loading() const { return loading_; }

    // Events, raised in this order of subscription kinds; any may be empty.
    std::function<void()> OnAdLoaded;
    std::function<void(const std::string& message)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void(const std::string& message)> OnAdFailedToShow;
    std::function<void(const Reward& reward)> OnUserEarnedReward;
    std::function<void()> OnAdClosed;

private:
    friend class MobileAds;
    explicit RewardedAd(std::string adUnitId);
    void finishShow(const AdShowOutcome& o);
    std::string adUnitId_;
    bool loaded_ = false;
    bool loading_ = false;
    bool showing_ = false;
};

// The network's behaviour (engine service; reach it with mobileAds()).
class MobileAds {
public:
    using LoadOutcome = AdLoadOutcome;
    using ShowOutcome = AdShowOutcome;
    // The playtest line that sets `o` up (recorded sessions).
    static std::string outcomeLine(const ShowOutcome& o);

    // Outcomes for the next loads and shows, in order; afterwards the defaults.
    std::deque<LoadOutcome> nextLoads;
    std::deque<ShowOutcome> nextShows;
    LoadOutcome defaultLoad{};
    ShowOutcome defaultShow{};

    void initialize() { initialized_ = true; }
    bool initialized() const { return initialized_; }

    // Every banner and rewarded ad created, oldest first (tests read them).
    const std::vector<std::weak_ptr<BannerView>>& banners() const { return banners_; }
    int rewardedCreated() const { return rewardedCreated_; }
    int rewardedShows() const { return rewardedShows_; }
    // Events still to be delivered.
    std::size_t pendingEvents() const { return events_.size(); }

    // Engine hook: delivers the events that are due (one frame passes per call).
    void deliver();

private:
    friend class BannerView;
    friend class RewardedAd;
    struct Event {
        int frames;
        std::function<void()> fn;
        std::shared_ptr<void> keepAlive;
    };
    void schedule(int frames, std::shared_ptr<void> keepAlive, std::function<void()> fn);
    LoadOutcome takeLoad();
    ShowOutcome takeShow();
    void arm();

    bool initialized_ = false;
    std::vector<std::weak_ptr<BannerView>> banners_;
    int rewardedCreated_ = 0;
    int rewardedShows_ = 0;
    std::vector<Event> events_;
};

MobileAds& mobileAds();

}  // namespace eng
