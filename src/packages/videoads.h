#pragma once
// The video ad network: shows a rewarded video at a named placement and
// reports finished, skipped or failed to a result handler. Results are set by
// configuration or by a test (nextResults, then defaultResult); they are
// delivered on the main thread at the start of the next frame, as a real
// network calls back between frames.

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class ShowResult { Failed, Skipped, Finished };

class VideoAds {
public:
    // The network's game identifier; a build setting (seven decimal digits).
    void initialize(const std::string& gameId, bool testMode = false);
    bool initialized() const { return initialized_; }
    const std::string& gameId() const { return gameId_; }
    // Shows a video; `onResult` is called once, at the start of the next frame.
    void show(const std::string& placement, std::function<void(ShowResult)> onResult);
    // Outcomes for the next shows, in order; afterwards defaultResult (or,
    // with an ad presenter installed, what the player does). Each result
    // arrives nextResultFrames.front() frames after the show (default 1).
    std::deque<ShowResult> nextResults;
    std::deque<int> nextResultFrames;
    ShowResult defaultResult = ShowResult::Finished;
    // Placements asked for, in order (tests read it).
    const std::vector<std::string>& shown() const { return shown_; }
    // Engine hook: delivers the results due (called by the engine each frame).
    void deliver();

private:
    bool initialized_ = false;
    std::string gameId_;
    std::vector<std::string> shown_;
    struct Pending {
        std::function<void(ShowResult)> fn;
        ShowResult result;
        int frames;  // frame starts until delivery
    };
    void queue(std::function<void(ShowResult)> fn, ShowResult r, int frames);
    std::vector<Pending> pending_;
};

VideoAds& videoAds();

}  // namespace eng
