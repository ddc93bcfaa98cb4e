#pragma once
// The platform's services as a desktop player meets them, beside the window
// client: the mobile network's banners drawn as marked test placeholders,
// vibration as a game pad rumble, the game's screen and resolution requests
// applied to the window, and the game's sound held off while an ad covers
// the window. The window client calls frame() before it draws each frame.

#include <SDL.h>

#include <vector>

#include "client/ui_painter.h"

namespace eng {
class Engine;
enum class AdPosition;
enum class AdSize;
}  // namespace eng

namespace client {

class CanvasView;

class PlatformServices {
public:
    // Once per frame, before drawing: rumbles for new vibrations, applies new
    // screen requests to `window` and mutes the game while `adShowing`.
    void frame(eng::Engine& engine, SDL_Window* window, SDL_GameController* pad, bool adShowing);
    // Draws the banners that are shown, over the game's UI (below an ad).
    void drawBanners(eng::Engine& engine, const CanvasView& canvas, UiPainter& p, int width, int height);

    // Where a banner goes on a width × height window, kept clear of `keepClear`
    // (the driving controls): moved towards the middle, then shrunk to fit.
    static Rect bannerRect(eng::AdPosition pos, eng::AdSize size, int width, int height,
                           const std::vector<Rect>& keepClear = {});
    // The rectangles of the driving controls on screen, when they are shown.
    static std::vector<Rect> drivingControls(eng::Engine& engine, const CanvasView& canvas);

    int rumbles() const { return rumbles_; }
    // The 3D view's share of the window's pixels the game asked for (a full
    // screen request below the display's size renders the world smaller).
    float renderScale() const { return renderScale_; }

private:
    void applyScreen(eng::Engine& engine, SDL_Window* window);
    bool started_ = false;
    bool muting_ = false;
    int vibrations_ = 0;
    int rumbles_ = 0;
    int askedW_ = 0, askedH_ = 0;  // the last resolution request seen
    bool askedFull_ = false;
    float renderScale_ = 1;
};

}  // namespace client
