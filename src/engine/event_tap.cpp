/*
 * Holds the one installed tap and a UI nesting count, which together with the engine's stepping
 * state tell driver events from those the game causes.
 */
#include "engine/event_tap.h"

#include "engine/engine.h"

namespace eng {

namespace {
EventTap* gTap = nullptr;
int gUiDepth = 0;
}  // namespace

EventTap* eventTap() { return gTap; }

std::string scriptWord(const std::string& text) {
    std::string q = "\"";
    for (char c : text) {
        if (c == '\n') {
            q += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}
void setEventTap(EventTap* tap) { gTap = tap; }

bool driverEvent() {
    if (gUiDepth > 0) return false;
    Engine* e = Engine::currentOrNull();
    return !(e && e->stepping());
}

// The tap is chosen before the depth rises; otherwise driverEvent() would be false here and no
// call would be reported.
UiCallScope::UiCallScope() : tap_(gTap && driverEvent() ? gTap : nullptr) { ++gUiDepth; }
UiCallScope::~UiCallScope() { --gUiDepth; }

}  // namespace eng
