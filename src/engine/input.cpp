/*
 * Queues driver events between frames and turns them into per-frame key, pointer and touch state.
 * Each queueing call first tells the installed tap, if the event is a driver's, and then stores
 * it; what components read does not change until beginFrame(). That call clears the last frame's
 * edges, applies deferred releases and then the queue in order, and finally takes over a new touch
 * set or ages the current one.
 */
#include "engine/input.h"

#include "engine/event_tap.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace eng {

namespace {
// Must follow the order of Key, since both lookups use the enum value as index. The assertion
// below checks only the count, so two swapped names would go unnoticed.
const char* const kNames[] = {"escape", "up",  "down", "left", "right", "space", "enter", "backspace", "tab",
                              "leftshift", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n",
                              "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3",
                              "4", "5", "6", "7", "8", "9"};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(Key::Count));
}  // namespace

Key keyFromName(const std::string& name) {
    std::string n;
    // The cast matters: std::tolower is undefined for negative values, which a plain char can
    // hold.
    for (char c : name) n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (n == "back" || n == "esc") n = "escape";
    if (n == "downarrow") n = "down";
    if (n == "uparrow") n = "up";
    if (n == "leftarrow") n = "left";
    if (n == "rightarrow") n = "right";
    if (n == "return") n = "enter";
    for (int i = 0; i < static_cast<int>(Key::Count); ++i)
        if (n == kNames[i]) return static_cast<Key>(i);
    return Key::Count;
}

const char* keyName(Key k) {
    int i = static_cast<int>(k);
    return i >= 0 && i < static_cast<int>(Key::Count) ? kNames[i] : "?";
}

namespace {
EventTap* driverTap() { return eventTap() && driverEvent() ? eventTap() : nullptr; }
}  // namespace

void Input::pressKey(Key k) {
    // keyFromName() gives Key::Count for an unknown name. Queued as a key event, it would make
    // beginFrame() index past the end of held_.
    if (k == Key::Count) return;
    if (EventTap* t = driverTap()) t->key(k, true, false);
    queue_.push_back({Event::KeyDown, k, {}, false});
}
void Input::releaseKey(Key k) {
    if (k == Key::Count) return;
    if (EventTap* t = driverTap()) t->key(k, false, false);
    queue_.push_back({Event::KeyUp, k, {}, false});
}
void Input::tapKey(Key k) {
    if (k == Key::Count) return;
    if (EventTap* t = driverTap()) t->key(k, true, true);
    queue_.push_back({Event::KeyDown, k, {}, true});
}
void Input::pointerDown(Vec2 at) {
    if (EventTap* t = driverTap()) t->pointer(true, at, false);
    queue_.push_back({Event::PointerDown, Key::Count, at, false});
}
void Input::pointerUp() {
    if (EventTap* t = driverTap()) t->pointer(false, {}, false);
    queue_.push_back({Event::PointerUp, Key::Count, {}, false});
}
void Input::tap(Vec2 at) {
    if (EventTap* t = driverTap()) t->pointer(true, at, true);
    queue_.push_back({Event::PointerDown, Key::Count, at, true});
}

void Input::setTouches(std::vector<Touch> touches) {
    if (EventTap* t = driverTap()) t->touches(touches);
    nextTouches_ = std::move(touches);
    touchesQueued_ = true;
}

void Input::beginFrame() {
    std::memset(down_, 0, sizeof(down_));
    std::memset(up_, 0, sizeof(up_));
    primaryDown_ = false;
    // The release halves of last frame's taps come first.
    std::vector<Event> events;
    // A key tapped in two frames running gets a fresh down edge in the second, because its release
    // clears held_ before the new press is looked at. The swap also empties deferred_ for this
    // frame's taps.
    events.swap(deferred_);
    for (auto& e : queue_) events.push_back(e);
    queue_.clear();
    for (auto& e : events) {
        int k = static_cast<int>(e.key);
        switch (e.kind) {
            case Event::KeyDown:
                // An edge needs a change of state, so repeated presses of a held key add none. A
                // press and release queued for the same frame set both edges and leave the key not
                // held.
                if (!held_[k]) down_[k] = true;
                held_[k] = true;
                if (e.releaseNextFrame) deferred_.push_back({Event::KeyUp, e.key, {}, false});
                break;
            case Event::KeyUp:
                if (held_[k]) up_[k] = true;
                held_[k] = false;
                break;
            case Event::PointerDown:
                if (!primaryHeld_) primaryDown_ = true;
                primaryHeld_ = true;
                pointer_ = e.at;
                if (e.releaseNextFrame) deferred_.push_back({Event::PointerUp, Key::Count, {}, false});
                break;
            case Event::PointerUp: primaryHeld_ = false; break;
        }
    }
    if (touchesQueued_) {
        touches_ = std::move(nextTouches_);
        nextTouches_.clear();
        touchesQueued_ = false;
        // A finger that begins counts as a primary press, but primaryHeld_ follows pointer events
        // alone.
        for (auto& t : touches_)
            if (t.phase == TouchPhase::Began) primaryDown_ = true;
    } else {
        // Fingers stay where they are; a held finger no longer moves; a lifted
        // one is gone (it reports Ended for exactly one frame).
        touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                      [](const Touch& t) { return t.phase == TouchPhase::Ended; }),
                       touches_.end());
        // A touch set once as Began reads so for one frame, then as Stationary with no movement
        // until the next setTouches().
        for (auto& t : touches_) {
            if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
            t.delta = {};
        }
    }
}

}  // namespace eng
