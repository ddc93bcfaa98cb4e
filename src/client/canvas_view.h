#pragma once
// The scene's canvases in screen space: lays out every UI rectangle from its
// anchored position and size, scaled from the canvas's reference size to the
// window, draws panels, texts, images, buttons, toggles, sliders and scroll
// views, and turns pointer presses, drags and releases into the same calls
// the playtest driver makes (pointer handlers, clicks, drags).

#include <map>
#include <vector>

#include "client/ui_painter.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace eng {
class Engine;
class Node;
class UiScrollView;
}  // namespace eng

namespace client {

class CanvasView {
public:
    // Lays out and draws all shown canvases by sort order; remembers where
    // every element landed for the pointer calls that follow.
    void draw(eng::Engine& e, UiPainter& p, int width, int height);

    // A finger or the mouse (`id`), in window pixels. Returns whether the UI
    // took the press (false: it landed on the 3D view).
    bool pointerDown(int id, float x, float y);
    void pointerMove(int id, float x, float y, double now);
    void pointerUp(int id, float x, float y, double now);
    // Lifts every finger (focus lost, scene change).
    void cancelAll();
    // Between frames: scroll views let go of with some speed glide on and
    // slow down (those that snap to pages do their own gliding).
    void glide(double dt);

    // Where `n` was drawn last time (zero size when it was not).
    Rect rectOf(const eng::Node* n) const;
    // The topmost element the pointer would land on at (x, y), or nullptr.
    eng::Node* elementAt(float x, float y) const;
    // Window pixels per reference unit.
    float scale() const { return scale_; }

private:
    enum class Kind { Button, Toggle, Slider, Scroll, Handler, Blocker };
    struct Hit {
        Rect rect;
        Rect clip;
        eng::Ref<eng::Node> node;
        Kind kind;
    };
    struct Press {
        eng::Ref<eng::Node> node;  // what was pressed
        Kind kind = Kind::Blocker;
        eng::Ref<eng::Node> scroll;  // the scroll view around it, if any
        float startX = 0, startY = 0, lastX = 0, lastY = 0;
        double lastTime = 0;
        float vx = 0, vy = 0;
        bool dragging = false;
        bool cancelled = false;
    };
    struct Style {
        float alpha = 1;
        bool onBright = false;
        Rect bright;  // the bright picture behind, where onBright holds
        bool onSurface = false;  // some opaque UI lies behind (else texts sit on the 3D view)
        bool disabled = false;
        bool inButton = false;
        Rect clip;
        eng::Ref<eng::Node> scroll;
    };
    void visit(eng::Node& n, const Rect& parent, Style st, UiPainter& p, const eng::Vec2* placed = nullptr);
    const Hit* hitAt(float x, float y) const;
    bool isPressed(const eng::Node* n) const;
    void setSlider(eng::Node& n, const Rect& r, float x);
    // Moves a scroll view's content by `delta` (reference units), kept so that
    // a content no larger than its view stays put.
    static void moveContent(eng::UiScrollView& sv, eng::Vec2 delta);
    std::vector<eng::Ref<eng::Node>> gliding_;

    float scale_ = 1;
    float refW_ = 1920, refH_ = 1080;
    int width_ = 0, height_ = 0;
    std::vector<Hit> hits_;
    std::map<const eng::Node*, Rect> rects_;
    std::map<int, Press> presses_;
};

}  // namespace client
