// The mobile ad network, headless. Every answer is an event queued with a
// frame count; the engine's frame hook counts it down and delivers it at the
// start of the frame in which it falls due, so callbacks always arrive on the
// main thread and never inside the call that caused them. The queue holds a
// share of each ad so that an ad dropped by its owner still delivers what it
// owes, as a real network would.

#include "packages/mobileads.h"

#include <cstdio>

#include "engine/event_tap.h"
#include "packages/adpresenter.h"

#include <algorithm>

#include "engine/engine.h"

namespace eng {

AdPixels adPixels(AdSize s) {
    switch (s) {
        case AdSize::Banner: return {320, 50};
        case AdSize::MediumRectangle: return {300, 250};
        case AdSize::LargeBanner: return {320, 100};
        case AdSize::IABBanner: return {468, 60};
        case AdSize::Leaderboard: return {728, 90};
        case AdSize::SmartBanner: return {0, 0};
    }
    // The switch has no default, so a number cast to AdSize from outside the enum ends here as 0 x
    // 0, the same answer SmartBanner gives.
    return {};
}

const char* adSizeName(AdSize s) {
    switch (s) {
        case AdSize::Banner: return "Banner";
        case AdSize::MediumRectangle: return "MediumRectangle";
        case AdSize::LargeBanner: return "LargeBanner";
        case AdSize::IABBanner: return "IABBanner";
        case AdSize::Leaderboard: return "Leaderboard";
        case AdSize::SmartBanner: return "SmartBanner";
    }
    return "?";
}

const char* adPositionName(AdPosition p) {
    switch (p) {
        case AdPosition::Top: return "Top";
        case AdPosition::Bottom: return "Bottom";
        case AdPosition::TopLeft: return "TopLeft";
        case AdPosition::TopRight: return "TopRight";
        case AdPosition::BottomLeft: return "BottomLeft";
        case AdPosition::BottomRight: return "BottomRight";
        case AdPosition::Center: return "Center";
    }
    return "?";
}

// ---- banners ----

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : adUnitId_(std::move(adUnitId)), size_(size), position_(position) {}

// The constructor is private, so this is how callers get a banner, and it is born in a shared_ptr,
// which LoadAd needs for shared_from_this. The network's list holds only a weak reference: once
// the caller lets go, the banner lives just as long as its queued answers.
std::shared_ptr<BannerView> BannerView::Create(const std::string& adUnitId, AdSize size, AdPosition position) {
    std::shared_ptr<BannerView> b(new BannerView(adUnitId, size, position));
    mobileAds().banners_.push_back(b);
    return b;
}

// There is no check for a load already under way: two calls take two outcomes and raise two
// answers.
void BannerView::LoadAd(const AdRequest&) {
    if (destroyed_) return;
    ++requests_;
    MobileAds& net = mobileAds();
    MobileAds::LoadOutcome o = net.takeLoad();
    auto self = shared_from_this();
    net.schedule(o.frames, self, [self, error = o.error] {
        // Destroy may run between the request and its answer; the answer is then dropped without
        // either callback.
        if (self->destroyed_) return;
        if (error.empty()) {
            self->loaded_ = true;
            self->shown_ = true;  // a loaded banner appears at its position
            if (self->OnAdLoaded) self->OnAdLoaded();
        } else if (self->OnAdFailedToLoad) {
            self->OnAdFailedToLoad(error);
        }
    });
}

void BannerView::Destroy() {
    destroyed_ = true;
    shown_ = false;
}

// ---- rewarded ads ----

RewardedAd::RewardedAd(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

std::shared_ptr<RewardedAd> RewardedAd::Create(const std::string& adUnitId) {
    std::shared_ptr<RewardedAd> ad(new RewardedAd(adUnitId));
    ++mobileAds().rewardedCreated_;
    return ad;
}

void RewardedAd::LoadAd(const AdRequest&) {
    // A refused call returns before takeLoad, so it uses up no queued outcome and raises no event.
    if (loading_ || showing_) return;
    loading_ = true;
    MobileAds& net = mobileAds();
    MobileAds::LoadOutcome o = net.takeLoad();
    auto self = shared_from_this();
    net.schedule(o.frames, self, [self, error = o.error] {
        // Cleared before the callbacks, so a handler can call LoadAd again at once, for instance
        // to retry after a failure.
        self->loading_ = false;
        if (error.empty()) {
            self->loaded_ = true;
            if (self->OnAdLoaded) self->OnAdLoaded();
        } else if (self->OnAdFailedToLoad) {
            self->OnAdFailedToLoad(error);
        }
    });
}

void RewardedAd::Show() {
    MobileAds& net = mobileAds();
    auto self = shared_from_this();
    if (!loaded_) {
        net.schedule(1, self, [self] {
            if (self->OnAdFailedToShow) self->OnAdFailedToShow("The ad is not ready to be shown.");
        });
        return;
    }
    loaded_ = false;  // an ad plays once
    showing_ = true;
    ++net.rewardedShows_;
    // The presenter is asked only when no scripted show is queued and ads are not offline;
    // otherwise takeShow below settles the outcome at once.
    if (AdPresenter* presenter = adPresenter(); presenter && net.nextShows.empty() && !adsOffline()) {
        // The player decides; a recording keeps a place for the outcome before this show.
        EventTap* tap = eventTap();
        // The slot is taken now because the player's answer comes later, and other lines may be
        // recorded before it. -1 means nothing is being recorded.
        const int slot = tap ? tap->reserveOutcome() : -1;
        const std::uint64_t shownAt = engine().time().frame;
        net.schedule(1, self, [self] {
            if (self->OnAdOpening) self->OnAdOpening();
        });
        presenter->present({AdShowRequest::Kind::Rewarded, adUnitId_, false}, [self, slot, shownAt](AdOutcome o) {
            MobileAds& n = mobileAds();
            // The reward's type and amount come from defaultShow; the presenter's answer only
            // settles the error and closedEarly.
            MobileAds::ShowOutcome out = n.defaultShow;
            // Frames the player really took: shown at frame 100 and answered at frame 160 gives
            // 60. An answer within the same frame counts as 1.
            out.frames = std::max(1, static_cast<int>(engine().time().frame - shownAt));
            if (o == AdOutcome::Failed) out.error = "The ad could not be shown.";
            out.closedEarly = o == AdOutcome::Skipped || o == AdOutcome::ClosedEarly;
            // The tap is fetched again, since recording may have ended while the ad was up.
            if (EventTap* t = eventTap(); t && slot >= 0) t->fillOutcome(slot, MobileAds::outcomeLine(out));
            n.schedule(1, self, [self, out] { self->finishShow(out); });
        });
        return;
    }
    MobileAds::ShowOutcome o = net.takeShow();
    // A scripted failure never opens: OnAdOpening is not queued, and finishShow reports the error
    // after o.frames.
    if (!o.error.empty()) {
        net.schedule(o.frames, self, [self, o] { self->finishShow(o); });
        return;
    }
    net.schedule(1, self, [self] {
        if (self->OnAdOpening) self->OnAdOpening();
    });
    // Counted from the opening, which falls due after 1 frame: with o.frames = 3 the ad opens on
    // the first delivery and finishes on the fourth.
    net.schedule(1 + o.frames, self, [self, o] { self->finishShow(o); });
}

void RewardedAd::finishShow(const MobileAds::ShowOutcome& o) {
    // Cleared first because LoadAd refuses while showing_ is set, and an OnAdClosed handler may
    // want to load the next ad.
    showing_ = false;
    if (!o.error.empty()) {
        if (OnAdFailedToShow) OnAdFailedToShow(o.error);
        return;
    }
    // The reward is raised before the close, so a close handler already sees its effects.
    if (!o.closedEarly && OnUserEarnedReward) OnUserEarnedReward(Reward{o.rewardType, o.rewardAmount});
    if (OnAdClosed) OnAdClosed();
}

// ---- the network ----


MobileAds::LoadOutcome MobileAds::takeLoad() {
    LoadOutcome o = defaultLoad;
    // A queued outcome wins even when offline; offline only replaces the default.
    if (!nextLoads.empty()) {
        o = nextLoads.front();
        nextLoads.pop_front();
    } else if (adsOffline()) {
        o.error = kOfflineMessage;
    }
    // Raised to 1 before recording, so the recorded line matches the delay that is scheduled.
    o.frames = std::max(o.frames, 1);
    if (EventTap* tap = eventTap()) {
        std::string line = o.error.empty() ? "rewarded load-ok" : "rewarded fail-load " + scriptWord(o.error);
        tap->outcome(o.frames == 1 ? line : line + " frames " + std::to_string(o.frames));
    }
    return o;
}

MobileAds::ShowOutcome MobileAds::takeShow() {
    ShowOutcome o = defaultShow;
    if (!nextShows.empty()) {
        o = nextShows.front();
        nextShows.pop_front();
    } else if (adsOffline()) {
        o.error = kOfflineMessage;
    }
    o.frames = std::max(o.frames, 1);
    if (EventTap* tap = eventTap()) tap->outcome(outcomeLine(o));
    return o;
}

// An error outranks closedEarly, as in finishShow. The default outcome gives "rewarded earn 10";
// with frames = 3 it gives "rewarded earn 10 frames 3".
std::string MobileAds::outcomeLine(const ShowOutcome& o) {
    char amount[40];
    // 17 significant digits bring a double back exactly when the line is read again; the longest
    // such text fits well within 40 characters.
    std::snprintf(amount, sizeof amount, "%.17g", o.rewardAmount);
    std::string line = !o.error.empty() ? "rewarded fail-show " + scriptWord(o.error)
                       : o.closedEarly  ? std::string("rewarded closed")
                                        : std::string("rewarded earn ") + amount;
    return o.frames == 1 ? line : line + " frames " + std::to_string(o.frames);
}

void MobileAds::schedule(int frames, std::shared_ptr<void> keepAlive, std::function<void()> fn) {
    events_.push_back(Event{std::max(frames, 1), std::move(fn), std::move(keepAlive)});
    arm();
}

void MobileAds::arm() {
    if (!events_.empty()) engine().addFrameHook(this, [this] { deliver(); });
}

void MobileAds::deliver() {
    // Take the due events out first: a handler may queue new ones (a reload).
    std::vector<Event> due;
    std::vector<Event> later;
    for (auto& e : events_) {
        // An event queued with 1 is due on the next call, one queued with 3 on the third.
        if (--e.frames <= 0)
            due.push_back(std::move(e));
        else
            later.push_back(std::move(e));
    }
    // Must precede the handlers: what they schedule is appended to this new list and is first
    // counted down on the next call.
    events_ = std::move(later);
    // Events due together run in the order they were queued. Their keepAlive shares last until
    // this function returns, so an ad cannot vanish inside its own callback.
    for (auto& e : due) e.fn();
    arm();
}

MobileAds& mobileAds() { return engine().service<MobileAds>(); }

}  // namespace eng
