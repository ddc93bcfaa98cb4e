#pragma once
// The game in a window: an SDL2 window with an OpenGL 3.3 core context that
// drives the engine like the headless drivers do. Each frame it queues the
// keyboard, mouse, touch and game pad into the engine's input, steps the
// engine with the measured frame time, and draws the 3D view, the canvases
// and the debug overlay from what the engine holds.

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Engine;
}

namespace client {

struct WindowOptions {
    long long frames = -1;     // quit after this many frames (through the game's quit path)
    double frameDuration = 0;  // > 0: fixed frame time (tests, scripts); else measured
    std::vector<std::pair<long long, std::string>> screenshots;  // frame number, PNG file
    long long benchmarkFrames = -1;                              // run this many frames unpaced and print the timings
    std::string script;                                          // a playtest script to run in the window
    std::string scene;                                           // open this scene instead of the first one
    int width = 1280, height = 720;
    std::string settingsFile;  // graphics settings; empty: the default place
    // Called once per frame right after the engine's step (the sound's update).
    std::function<void(eng::Engine&)> afterStep;
};

// runWindow's result when no window could be opened (no display, no OpenGL):
// the caller says so and runs headless.
constexpr int kNoWindow = -1000;

// Why there is no display to open a window on, or empty when there may be one.
std::string noDisplayReason();

// Opens the window, opens the first scene (or options.scene) and plays until
// the game quits. Returns the program's exit status, or kNoWindow.
int runWindow(eng::Engine& engine, const WindowOptions& options);

// Milliseconds spent per part of the last frame.
struct FrameTimes {
    double game = 0, scene = 0, ui = 0, total = 0;
};

class WindowClient {
public:
    WindowClient();
    ~WindowClient();
    WindowClient(const WindowClient&) = delete;
    WindowClient& operator=(const WindowClient&) = delete;

    // Opens the window and its GL context; false with the reason when that fails.
    bool open(const WindowOptions& options, std::string& why);
    // Draws into `engine` from now on: its drawing hook draws and presents every frame.
    void attach(eng::Engine& engine);
    void detach();

    // Reads the window's events and queues what they mean for the next
    // frame. Returns false once the window was closed.
    bool pumpEvents();
    // Draws the current state (3D view, canvases, overlay) into the back buffer.
    void drawFrame();
    void present();
    // The back buffer as top-down RGBA rows (alpha 255).
    bool capture(std::vector<std::uint8_t>& rgba, int& width, int& height);
    bool saveScreenshot(const std::string& file, std::string& error);

    int width() const;
    int height() const;
    const FrameTimes& times() const;
    // The whole frame took `totalMs`; what drawing did not take was the game's.
    void noteFrame(double totalMs);
    // Pixels the UI covered in the last frame, overdraw counted.
    double uiPixelsDrawn() const;
    // Wait for the GPU after each part, so the parts' times are honest (benchmarks).
    void setMeasureGpu(bool on);
    // Draw (and present) from the engine's drawing hook; off while a caller
    // draws itself.
    void setPresentInHook(bool on);
    // Only window events are read while a script plays (it drives the input).
    void setScriptMode(bool on);
    void setVsync(bool on);
    void toggleFullscreen();
    class CanvasView& canvas();
    // The simulated ads the window shows for the ad networks.
    class AdScreen& ads();
    // Banners, rumble and screen requests (services hook).
    class PlatformServices& services();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace client
