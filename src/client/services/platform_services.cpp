#include "client/services/platform_services.h"

#include <algorithm>
#include <string>

#include "client/canvas_view.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "packages/mobileads.h"

namespace client {

void PlatformServices::frame(eng::Engine& engine, SDL_Window* window, SDL_GameController* pad, bool adShowing) {
    eng::App& app = engine.app();
    // Whatever the game set for its own volume and pause stays; the ad only
    // holds the sound off, and lets go of it only if it took it.
    if (adShowing != muting_) {
        muting_ = adShowing;
        engine.listener().interrupted = adShowing;
    }
    if (!started_) {
        // What the game asked before the first frame is the baseline: the
        // player's window at launch wins over the game's start-up request.
        started_ = true;
        vibrations_ = app.vibrations();
        askedW_ = app.currentResolution().width;
        askedH_ = app.currentResolution().height;
        askedFull_ = app.fullScreen();
    }
    if (app.vibrations() != vibrations_) {
        vibrations_ = app.vibrations();
        if (pad && SDL_GameControllerRumble(pad, 0x7000, 0xB000, 250) == 0)
            ++rumbles_;
        else
            eng::Log::info("Vibration: no game pad to rumble");
    }
    applyScreen(engine, window);
}

void PlatformServices::applyScreen(eng::Engine& engine, SDL_Window* window) {
    eng::App& app = engine.app();
    const eng::Resolution r = app.currentResolution();
    const bool full = app.fullScreen();
    if (r.width == askedW_ && r.height == askedH_ && full == askedFull_) return;
    const bool fullChanged = full != askedFull_;
    askedW_ = r.width;
    askedH_ = r.height;
    askedFull_ = full;
    if (!window) return;
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    SDL_Rect usable{0, 0, r.width, r.height};
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0 || mode.w <= 0) mode.w = r.width, mode.h = r.height;
    SDL_GetDisplayUsableBounds(display, &usable);
    if (fullChanged) SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (full) {
        // The desktop keeps its mode; a smaller request renders the world smaller.
        const float sx = static_cast<float>(r.width) / static_cast<float>(mode.w);
        const float sy = static_cast<float>(r.height) / static_cast<float>(mode.h);
        renderScale_ = std::clamp(std::min(sx, sy), 0.25f, 1.0f);
    } else {
        renderScale_ = 1;
        const int w = std::clamp(r.width, 320, std::max(320, usable.w));
        const int h = std::clamp(r.height, 180, std::max(180, usable.h));
        SDL_SetWindowSize(window, w, h);
        if (w != r.width || h != r.height)
            eng::Log::info("Resolution " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                           " kept to the display: " + std::to_string(w) + "x" + std::to_string(h));
    }
}

namespace {

// Pixels per density-independent pixel: one at 1280 × 720, so a standard
// banner takes about the share of the screen it takes on a phone held sideways.
float dpScale(int width, int height) { return std::min(width / 1280.0f, height / 720.0f); }

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

Rect PlatformServices::bannerRect(eng::AdPosition pos, eng::AdSize size, int width, int height,
                                  const std::vector<Rect>& keepClear) {
    const float s = dpScale(width, height);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    eng::AdPixels px = eng::adPixels(size);
    float bw = px.width * s, bh = px.height * s;
    if (size == eng::AdSize::SmartBanner) {
        bw = fw;
        bh = (height <= 400 * s ? 32 : height <= 720 * s ? 50 : 90) * s;
    }
    bw = std::min(bw, fw);
    bh = std::min(bh, fh);
    float x = (fw - bw) / 2, y = (fh - bh) / 2;
    switch (pos) {
        case eng::AdPosition::Top:
            y = 0;
            break;
        case eng::AdPosition::Bottom:
            y = fh - bh;
            break;
        case eng::AdPosition::TopLeft:
            x = 0, y = 0;
            break;
        case eng::AdPosition::TopRight:
            x = fw - bw, y = 0;
            break;
        case eng::AdPosition::BottomLeft:
            x = 0, y = fh - bh;
            break;
        case eng::AdPosition::BottomRight:
            x = fw - bw, y = fh - bh;
            break;
        case eng::AdPosition::Center:
            break;
    }
    Rect r{x, y, bw, bh};
    // Clear of the controls: slide between the left and right groups, and
    // shrink (keeping its shape) when the gap between them is narrower.
    float gapL = 0, gapR = fw;
    bool hit = false;
    for (const Rect& c : keepClear) {
        if (!overlaps(r, c) && !(r.y < c.y + c.h && c.y < r.y + r.h)) continue;
        if (c.cx() < fw / 2)
            gapL = std::max(gapL, c.x + c.w);
        else
            gapR = std::min(gapR, c.x);
        hit = hit || overlaps(r, c);
    }
    if (!hit) return r;
    const float gap = std::max(0.0f, gapR - gapL);
    if (r.w > gap) {
        const float k = gap / r.w;
        const float bottom = r.y + r.h;
        r.w *= k;
        r.h *= k;
        if (pos != eng::AdPosition::Center && r.y > 0) r.y = bottom - r.h;  // stays on its edge
    }
    r.x = std::clamp(r.x, gapL, gapR - r.w);
    return r;
}

std::vector<Rect> PlatformServices::drivingControls(eng::Engine& engine, const CanvasView& canvas) {
    std::vector<Rect> out;
    auto add = [&](const eng::Node* n) {
        if (!n || !n->activeInTree()) return;
        Rect r = canvas.rectOf(n);
        if (r.w > 0 && r.h > 0) out.push_back(r);
    };
    // The driving scenes' pedals and steering, and the engine start beside them.
    if (eng::Node* controls = engine.findByName("Controls"); controls && controls->activeInTree())
        for (eng::Node* c : controls->children()) add(c);
    add(engine.findByName("StartEngine"));
    return out;
}

void PlatformServices::drawBanners(eng::Engine& engine, const CanvasView& canvas, UiPainter& p, int w, int h) {
    std::vector<Rect> clear;
    bool looked = false;
    for (const auto& weak : eng::mobileAds().banners()) {
        auto b = weak.lock();
        if (!b || !b->shown() || b->destroyed()) continue;
        if (!looked) {
            clear = drivingControls(engine, canvas);
            looked = true;
        }
        const Rect r = bannerRect(b->position(), b->size(), w, h, clear);
        if (r.w < 4 || r.h < 4) continue;
        // A test placeholder, plainly so: striped grey card with its label and size.
        p.roundRect(r, std::min(r.h * 0.12f, 8.0f), {0.93f, 0.93f, 0.9f, 0.96f});
        p.roundRect(r, std::min(r.h * 0.12f, 8.0f), {0.85f, 0.55f, 0.05f, 1}, std::clamp(r.h * 0.04f, 2.0f, 4.0f));
        const float px = std::clamp(r.h * 0.36f, 8.0f, 28.0f);
        const std::string label = "Test ad";
        const std::string detail = std::string(eng::adSizeName(b->size())) + " " + eng::adPositionName(b->position());
        const float lw = p.textWidth(label, px, true);
        p.text(label, r.cx() - lw / 2, r.cy() + p.ascent(px) * 0.5f - (r.h > 3 * px ? px * 0.6f : 0), px, true,
               {0.2f, 0.2f, 0.22f, 1});
        if (r.h > 3 * px) {
            const float dpx = px * 0.6f;
            p.text(detail, r.cx() - p.textWidth(detail, dpx, false) / 2, r.cy() + px, dpx, false,
                   {0.35f, 0.35f, 0.38f, 1});
        }
    }
}

}  // namespace client
