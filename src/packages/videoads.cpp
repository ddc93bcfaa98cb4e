/*
 * Settles the result of a video and hands it to the caller's handler from an engine frame hook,
 * not from inside show(). A scripted result in nextResults comes first, then the presenter's
 * answer unless ads are offline, then Failed or defaultResult. These paths meet in queue(), and
 * deliver() counts the waiting entries down once per frame. An installed event tap also gets the
 * outcome as a playtest line.
 */
#include "packages/videoads.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/event_tap.h"
#include "engine/log.h"
#include "packages/adpresenter.h"

namespace eng {

void VideoAds::initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    initialized_ = true;
    Log::info("Video ads initialised" + std::string(testMode ? " (test mode)" : ""));
}

namespace {
const char* resultName(ShowResult r) {
    return r == ShowResult::Finished ? "finished" : r == ShowResult::Skipped ? "skipped" : "failed";
}
// The playtest line that queues `r` to arrive `frames` frames after its show.
std::string resultLine(ShowResult r, int frames) {
    return std::string("video ") + resultName(r) + (frames > 1 ? " after " + std::to_string(frames) : "");
}
}  // namespace

void VideoAds::show(const std::string& placement, std::function<void(ShowResult)> onResult) {
    shown_.push_back(placement);
    AdPresenter* presenter = adPresenter();
    if (nextResults.empty() && presenter && !adsOffline()) {
        // The player decides; a recording keeps a place for the outcome before this show.
        EventTap* tap = eventTap();
        const int slot = tap ? tap->reserveOutcome() : -1;
        const std::uint64_t shownAt = engine().time().frame;
        presenter->present({AdShowRequest::Kind::Video, placement, true},
                           [this, fn = std::move(onResult), slot, shownAt](AdOutcome o) mutable {
                               ShowResult r = o == AdOutcome::Watched  ? ShowResult::Finished
                                              : o == AdOutcome::Failed ? ShowResult::Failed
                                                                       : ShowResult::Skipped;
                               // Counts the extra frame queue() adds: shown in frame 100 and
                               // answered in frame 130 gives 31, as the handler runs in frame 131.
                               const auto waited = static_cast<int>(engine().time().frame - shownAt) + 1;
                               if (EventTap* t = eventTap(); t && slot >= 0) t->fillOutcome(slot, resultLine(r, waited));
                               queue(std::move(fn), r, 1);
                           });
        return;
    }
    ShowResult r = adsOffline() ? ShowResult::Failed : defaultResult;
    int frames = 1;
    if (!nextResults.empty()) {
        r = nextResults.front();
        nextResults.pop_front();
        // A delay is used up only together with a scripted result; a missing one means 1, and zero
        // or less is raised to 1.
        if (!nextResultFrames.empty()) {
            frames = std::max(1, nextResultFrames.front());
            nextResultFrames.pop_front();
        }
    }
    if (EventTap* tap = eventTap()) tap->outcome(resultLine(r, frames));
    queue(std::move(onResult), r, frames);
}

void VideoAds::queue(std::function<void(ShowResult)> fn, ShowResult r, int frames) {
    if (fn) pending_.push_back({std::move(fn), r, frames});
    // The engine drops a second hook with the same key, so several shows in one frame still count
    // down once.
    engine().addFrameHook(this, [this] { deliver(); });
}

void VideoAds::deliver() {
    // Due entries are moved out first, because a handler may call show() and grow pending_ during
    // the loop.
    std::vector<Pending> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (--it->frames <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // Hooks run once, so waiting entries need a new one.
    if (!pending_.empty()) engine().addFrameHook(this, [this] { deliver(); });
    for (auto& d : due) d.fn(d.result);
}

VideoAds& videoAds() { return engine().service<VideoAds>(); }

}  // namespace eng
