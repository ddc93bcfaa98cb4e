#pragma once
// How a player sees an ad. Headless, the ad networks take their outcomes from
// configuration or a script; a window client installs a presenter, which
// shows a simulated ad and reports what the player did with it. A result a
// script queued still wins over the presenter, so recorded sessions replay.

#include <functional>
#include <string>

namespace eng {

struct AdShowRequest {
    enum class Kind { Video, Rewarded };
    Kind kind = Kind::Video;
    std::string placement;  // the video placement or the rewarded ad unit
    bool skippable = true;  // a skip button appears after a short while
};

enum class AdOutcome {
    Watched,      // played to the end (a rewarded ad pays)
    Skipped,      // skipped with the skip button
    ClosedEarly,  // closed before the end: no reward
    Failed,       // could not be shown
};

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // Starts showing an ad; `done` is called once, on the main thread between
    // or during frames, when the player is through with it.
    virtual void present(const AdShowRequest& request, std::function<void(AdOutcome)> done) = 0;
};

// The installed presenter, or null (headless). Not owned.
AdPresenter* adPresenter();
void setAdPresenter(AdPresenter* presenter);

// Offline: both networks report that they cannot load or show anything, so
// the game's failure panels can be seen (--offline, or the "offline" setting).
bool adsOffline();
void setAdsOffline(bool offline);
// What an offline network says when it fails.
inline constexpr const char* kOfflineMessage = "No Internet Connection";

}  // namespace eng
