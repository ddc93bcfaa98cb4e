#pragma once
// The application around the game: quitting, links, frame rate, screen and
// resolution, vibration, analytics events, the device clock and the global
// audio listener. Headless by default; the game program plugs in what the
// machine offers (a browser for links, the real clock).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct Resolution {
    int width = 1920;
    int height = 1080;
    int refreshRate = 60;
};

class App {
public:
    // ---- quitting ----
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void clearQuit() { quitRequested_ = false; }

    // ---- links ----
    // Opens a web link in the system's browser. Only http and https links are
    // accepted; anything else is refused with a log line. Returns whether the
    // link was handed on. The opener runs the browser without a shell.
    bool openLink(const std::string& url);
    // Links handed on so far (tests read them).
    const std::vector<std::string>& openedLinks() const { return opened_; }
    // Replaces how links are opened (default: record only; the program sets a
    // browser launcher).
    void setLinkOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
    static bool isWebLink(const std::string& url);
    // Launches xdg-open (or $BROWSER) with the link as one argument, no shell.
    static bool launchBrowser(const std::string& url);

    // ---- frame rate and screen ----
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    void setScreenSize(int w, int h) {
        screenW_ = w;
        screenH_ = h;
    }
    const Resolution& currentResolution() const { return resolution_; }
    void setCurrentResolution(Resolution r) { resolution_ = r; }
    // Asks for a rendering resolution; the screen size follows it.
    void setResolution(int w, int h, bool fullScreen);
    bool fullScreen() const { return fullScreen_; }

    // ---- vibration ----
    void vibrate() { ++vibrations_; }
    int vibrations() const { return vibrations_; }

    // ---- analytics ----
    // Every event is kept (the overlay lists them) and passed to the sink, if one is set.
    void sendEvent(const std::string& name) {
        events_.push_back(name);
        if (eventSink_) eventSink_(name);
    }
    const std::vector<std::string>& events() const { return events_; }
    void setEventSink(std::function<void(const std::string&)> sink) { eventSink_ = std::move(sink); }

    // ---- background / resume ----
    // Set by the driver when the application returns from the background; the
    // engine then calls onAppResume on active components at the next frame.
    void signalResume() { resumePending_ = true; }
    bool takeResume() {
        bool r = resumePending_;
        resumePending_ = false;
        return r;
    }

private:
    bool quitRequested_ = false;
    std::vector<std::string> opened_;
    std::function<bool(const std::string&)> opener_;
    int targetFrameRate_ = -1;
    int screenW_ = 1920, screenH_ = 1080;
    Resolution resolution_{};
    bool fullScreen_ = true;
    int vibrations_ = 0;
    std::vector<std::string> events_;
    std::function<void(const std::string&)> eventSink_;
    bool resumePending_ = false;
};

// Local wall-clock time of the device. Tests and playtests set it; by default
// it follows the system clock and time zone.
class DeviceClock {
public:
    struct LocalTime {
        // Microseconds since the Unix epoch, UTC, and the local offset.
        std::int64_t utcMicros = 0;
        int offsetMinutes = 0;
    };
    LocalTime now() const;
    // Fixes the clock at `t` (it then advances only with advance()).
    void set(LocalTime t) {
        fixed_ = true;
        fixedTime_ = t;
    }
    void advance(double seconds) { fixedTime_.utcMicros += static_cast<std::int64_t>(seconds * 1e6); }
    void useSystemClock() { fixed_ = false; }
    bool isFixed() const { return fixed_; }

private:
    bool fixed_ = false;
    LocalTime fixedTime_{};
};

// The global audio listener: volume (0..1) and pause of all sound.
class AudioListener {
public:
    float volume = 1.0f;
    bool paused = false;
    // Something outside the game has the sound (a full-window ad): nothing is
    // heard, while the game's own volume and pause stay as the game set them.
    bool interrupted = false;
};

}  // namespace eng
