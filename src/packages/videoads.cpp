#include "packages/videoads.h"

#include "engine/event_tap.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

void VideoAds::initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    initialized_ = true;
    Log::info("Video ads initialised" + std::string(testMode ? " (test mode)" : ""));
}

void VideoAds::show(const std::string& placement, std::function<void(ShowResult)> onResult) {
    shown_.push_back(placement);
    ShowResult r = defaultResult;
    if (!nextResults.empty()) {
        r = nextResults.front();
        nextResults.pop_front();
    }
    if (EventTap* tap = eventTap())
        tap->outcome(std::string("video ") + (r == ShowResult::Finished ? "finished" : r == ShowResult::Skipped ? "skipped" : "failed"));
    if (onResult) pending_.emplace_back(std::move(onResult), r);
    Engine& e = engine();
    e.addFrameHook(this, [this] { deliver(); });
}

void VideoAds::deliver() {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [fn, r] : due) fn(r);
}

VideoAds& videoAds() { return engine().service<VideoAds>(); }

}  // namespace eng
