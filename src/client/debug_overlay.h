#pragma once
// The F1 overlay (Dear ImGui): frame times split into game, 3D and UI, the
// scene tree with each object's components and their fields, the progress
// store's keys, the last log lines, and the graphics settings.

#include <SDL.h>

#include <string>

#include "client/graphics_settings.h"

namespace eng {
class Engine;
}

namespace client {

struct FrameTimes;

class DebugOverlay {
public:
    bool init(SDL_Window* window, SDL_GLContext context);
    void shutdown();
    // True when the overlay takes the event (it is open and the pointer or
    // keyboard is on one of its windows).
    bool handleEvent(const SDL_Event& ev);
    // Draws the overlay; returns true when the player changed a setting.
    bool draw(eng::Engine& e, const FrameTimes& t, GraphicsSettings& settings, const std::string& settingsNote,
              int drawCalls);
    bool visible = false;

private:
    bool ready_ = false;
    double history_[120] = {};
    int historyAt_ = 0;
};

}  // namespace client
