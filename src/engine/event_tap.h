#pragma once
// What drivers feed the engine from outside: keys, pointer and touches, UI
// presses made by a window's hit test, the frames and their durations, and
// the outcomes the outside world decides (ad results). A tap set here sees
// each of them as it comes in, so a session can be written down and
// replayed (see the playtest recorder). At most one tap is installed.

#include <string>
#include <vector>

#include "engine/input.h"

namespace eng {

class Node;

class EventTap {
public:
    virtual ~EventTap() = default;
    // Input queued for the next frame. `tap` events are released one frame later by the input itself.
    virtual void key(Key k, bool down, bool tap) = 0;
    virtual void pointer(bool down, Vec2 at, bool tap) = 0;
    virtual void touches(const std::vector<Touch>& fingers) = 0;
    // UI reached by a driver between frames ("down", "up", "click", "drag-begin", "drag", "drag-end",
    // "slider", "toggle"); `value` carries the drag's delta or the slider's value.
    virtual void ui(const char* what, Node& n, Vec2 value) = 0;
    // An outcome decided outside the game, as the playtest line that would set it ("video finished").
    virtual void outcome(const std::string& line) = 0;
    // An outcome the player decides later (an ad being watched): reserves its
    // place now, before the event that started it; fillOutcome() gives the line.
    virtual int reserveOutcome() = 0;
    virtual void fillOutcome(int slot, const std::string& line) = 0;
    // A frame of `realSeconds` is about to run.
    virtual void frame(double realSeconds) = 0;
};

// `text` as one double-quoted word of a playtest line (quotes, backslashes and
// line breaks escaped), for the lines a tap is given.
std::string scriptWord(const std::string& text);

// The installed tap, or null. Events raised by game code while a frame runs are
// not the driver's: sources report only while `driverEvent()` holds.
EventTap* eventTap();
void setEventTap(EventTap* tap);
// True outside Engine::step and outside nested UI calls: the event came from a driver.
bool driverEvent();

// Marks a UI call in progress, so that what it causes is not reported twice.
class UiCallScope {
public:
    UiCallScope();
    ~UiCallScope();
    UiCallScope(const UiCallScope&) = delete;
    UiCallScope& operator=(const UiCallScope&) = delete;
    // The tap to report this call to, or null when it is nested or inside a frame.
    EventTap* tap() const { return tap_; }

private:
    EventTap* tap_;
};

}  // namespace eng
