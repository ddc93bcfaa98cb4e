#pragma once
// Keyboard, touch and pointer input. Drivers (the window client, the headless
// driver, tests, playtests) queue events between frames; they become current
// at step 4 of the next frame, so "went down in this frame" holds for exactly
// one frame.

#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

enum class Key {
    Escape,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Backspace,
    Tab,
    LeftShift,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Count
};

// "escape", "down", "n", "space", ... ; Key::Count when unknown.
Key keyFromName(const std::string& name);
const char* keyName(Key k);

// Analog controls (a pad's stick), -1 .. 1; 0 when nothing moves them.
enum class Axis { Steer, Count };

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int id = 0;
    Vec2 position;
    Vec2 delta;  // movement since the last frame, in pixels
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // ---- what components read ----
    bool keyHeld(Key k) const { return held_[static_cast<int>(k)]; }
    bool keyWentDown(Key k) const { return down_[static_cast<int>(k)]; }
    bool keyWentUp(Key k) const { return up_[static_cast<int>(k)]; }
    // Fingers on the screen this frame.
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // A touch began or the left mouse button went down in this frame.
    bool primaryWentDown() const { return primaryDown_; }
    bool primaryHeld() const { return primaryHeld_; }
    Vec2 pointerPosition() const { return pointer_; }
    float axis(Axis a) const { return axes_[static_cast<int>(a)]; }

    // ---- what drivers call between frames ----
    void pressKey(Key k);
    void releaseKey(Key k);
    // Press and release within one frame: down for one frame, then up.
    void tapKey(Key k);
    void pointerDown(Vec2 at = {});
    void pointerUp();
    // A tap: primary pointer down for one frame, then up.
    void tap(Vec2 at = {});
    // Fingers for the next frame (replaces the previous set; empty lifts all).
    void setTouches(std::vector<Touch> touches);
    // An analog control's position from the next frame on, held until set
    // again (clamped to -1 .. 1; not a number reads as 0).
    void setAxis(Axis a, float value);

    // Engine: makes queued events current (step 4 of the frame).
    void beginFrame();

private:
    bool held_[static_cast<int>(Key::Count)] = {};
    bool down_[static_cast<int>(Key::Count)] = {};
    bool up_[static_cast<int>(Key::Count)] = {};
    struct Event {
        enum Kind { KeyDown, KeyUp, PointerDown, PointerUp } kind;
        Key key = Key::Count;
        Vec2 at;
        bool releaseNextFrame = false;
    };
    std::vector<Event> queue_;
    std::vector<Event> deferred_;  // the "up" halves of taps
    std::vector<Touch> touches_;
    std::vector<Touch> nextTouches_;
    bool touchesQueued_ = false;
    bool primaryDown_ = false;
    bool primaryHeld_ = false;
    Vec2 pointer_;
    float axes_[static_cast<int>(Axis::Count)] = {};
    float nextAxes_[static_cast<int>(Axis::Count)] = {};
};

}  // namespace eng
