/*
 * Runs one simulated ad at a time, with a non-empty done_ meaning that an ad is up. present stores
 * the request, update and click decide the outcome from the time since started_, and finish
 * reports it. draw also records the window size, which click uses to place the buttons, so hits
 * are tested against the last frame drawn.
 */
#include "client/ad_screen.h"

#include <algorithm>
#include <cmath>

namespace client {

void AdScreen::present(const eng::AdShowRequest& request, std::function<void(eng::AdOutcome)> done) {
    // One ad at a time: a second request while one shows could not be seen.
    if (done_) {
        // The refused caller is answered at once, and the running ad keeps its own request and
        // callback.
        if (done) done(eng::AdOutcome::Failed);
        return;
    }
    request_ = request;
    done_ = std::move(done);
    started_ = -1;  // the clock starts at the first frame it is on screen
}

void AdScreen::finish(eng::AdOutcome o) {
    auto done = std::move(done_);
    // done_ is cleared before the callback runs, so the callback may call present for another ad
    // without being refused. The explicit nullptr matters because a moved-from std::function has
    // an unspecified value.
    done_ = nullptr;
    if (done) done(o);
}

void AdScreen::update(double now) {
    if (!done_) return;
    if (started_ < 0) started_ = now;
    if (now - started_ >= length) finish(eng::AdOutcome::Watched);
}

Rect AdScreen::skipButton(int w, int h) const {
    // Sizes are given for 1920 × 1080 and shrink by the tighter axis. At 1280 × 720 s is 2/3, so
    // the skip button starts at x = 1040 and is 200 wide.
    const float s = std::min(w / 1920.0f, h / 1080.0f);
    return {w - 360 * s, h - 190 * s, 300 * s, 110 * s};
}

Rect AdScreen::closeButton(int w, int h) const {
    const float s = std::min(w / 1920.0f, h / 1080.0f);
    return {w - 150 * s, 40 * s, 110 * s, 110 * s};
}

void AdScreen::click(float x, float y, double now) {
    if (!done_) return;
    // A click may arrive before the first update; starting the clock here makes the elapsed time 0
    // instead of counting from -1.
    if (started_ < 0) started_ = now;
    const bool canSkip = request_.skippable && now - started_ >= skipAfter;
    if (canSkip && skipButton(width_, height_).contains(x, y))
        finish(eng::AdOutcome::Skipped);
    else if (closeButton(width_, height_).contains(x, y))
        finish(now - started_ >= length ? eng::AdOutcome::Watched : eng::AdOutcome::ClosedEarly);
}

void AdScreen::draw(UiPainter& p, int w, int h, double now) {
    width_ = w;
    height_ = h;
    if (!done_) return;
    const double t = started_ < 0 ? 0 : now - started_;
    const float s = std::min(w / 1920.0f, h / 1080.0f);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    p.roundRectGradient({0, 0, fw, fh}, 0, {0.16f, 0.08f, 0.3f, 1}, {0.04f, 0.02f, 0.1f, 1});
    const char* kind = request_.kind == eng::AdShowRequest::Kind::Rewarded ? "Rewarded ad" : "Advertisement";
    const float title = 72 * s;
    p.text(kind, fw / 2 - p.textWidth(kind, title, true) / 2, fh * 0.4f, title, true, {1, 1, 1, 1});
    const std::string what =
        "(simulated: " + (request_.placement.empty() ? std::string("ad") : request_.placement) + ")";
    p.text(what, fw / 2 - p.textWidth(what, 36 * s, false) / 2, fh * 0.4f + 70 * s, 36 * s, false,
           {0.8f, 0.8f, 0.9f, 1});
    // The bar of the playing video.
    const Rect bar{fw * 0.2f, fh * 0.62f, fw * 0.6f, 24 * s};
    p.roundRect(bar, bar.h / 2, {1, 1, 1, 0.2f});
    // With length 6, 1.5 seconds fill a quarter of the bar; the clamp keeps a late frame from
    // drawing past its end.
    const float f = static_cast<float>(std::clamp(t / length, 0.0, 1.0));
    p.roundRect({bar.x, bar.y, bar.w * f, bar.h}, bar.h / 2, {1.0f, 0.72f, 0.1f, 1});
    // services hook: the seconds left, beside the bar.
    if (t < length) {
        // Rounds up, so 3.5 seconds left reads "4 s" and the label does not reach 0 while the ad
        // still plays.
        const std::string left = std::to_string(static_cast<int>(std::ceil(length - t))) + " s";
        p.text(left, bar.x + bar.w + 20 * s, bar.y + bar.h, 36 * s, true, {1, 1, 1, 1});
    }
    // Close, and skip once it may be skipped.
    const Rect c = closeButton(w, h);
    p.circle(c.cx(), c.cy(), c.w / 2, {1, 1, 1, 0.9f});
    p.line({c.x + c.w * 0.3f, c.y + c.h * 0.3f}, {c.x + c.w * 0.7f, c.y + c.h * 0.7f}, 8 * s, {0.1f, 0.1f, 0.15f, 1});
    p.line({c.x + c.w * 0.7f, c.y + c.h * 0.3f}, {c.x + c.w * 0.3f, c.y + c.h * 0.7f}, 8 * s, {0.1f, 0.1f, 0.15f, 1});
    if (request_.skippable) {
        const Rect b = skipButton(w, h);
        // The same limit as in click, so the button changes colour when it begins to work.
        const bool can = t >= skipAfter;
        p.roundRect(b, 20 * s, can ? eng::Color{1.0f, 0.72f, 0.1f, 1} : eng::Color{0.4f, 0.4f, 0.45f, 1});
        const std::string label = can ? "Skip" : "Skip in " + std::to_string(static_cast<int>(skipAfter - t) + 1);
        const float px = 40 * s;
        p.text(label, b.cx() - p.textWidth(label, px, true) / 2, b.cy() + p.ascent(px) / 2 - px * 0.1f, px, true,
               {0.1f, 0.11f, 0.14f, 1});
    }
}

}  // namespace client
