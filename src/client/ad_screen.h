#pragma once
// A simulated ad on screen, for the ad networks' presenter: a full-window
// card with the placement, a bar that fills while the "video" plays, a skip
// button (skippable ads, after a few seconds) and a close button. While it is
// up it takes every click; the game beneath sees none.

#include <functional>
#include <string>

#include "client/ui_painter.h"
#include "packages/adpresenter.h"

namespace client {

class AdScreen : public eng::AdPresenter {
public:
    // Seconds an ad plays, and after how many a skippable one can be skipped.
    double length = 6;
    double skipAfter = 3;

    void present(const eng::AdShowRequest& request, std::function<void(eng::AdOutcome)> done) override;
    bool showing() const { return static_cast<bool>(done_); }
    // Between frames: reports the outcome once the ad has played or was left.
    void update(double now);
    // A click while showing (always taken).
    void click(float x, float y, double now);
    void draw(UiPainter& p, int width, int height, double now);

    // Where the buttons are on a width × height window (tests press them).
    Rect skipButton(int width, int height) const;
    Rect closeButton(int width, int height) const;

private:
    void finish(eng::AdOutcome o);
    eng::AdShowRequest request_;
    std::function<void(eng::AdOutcome)> done_;
    double started_ = -1;
    int width_ = 1280, height_ = 720;
};

}  // namespace client
