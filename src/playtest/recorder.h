#pragma once
// Records a session as a playtest script while it is played: the store as it
// was at the start, the device clock, every input event and UI press with the
// frame it came in, ad outcomes, and each frame's duration. `busgame --script`
// replays the file to the same store, scene and picture; the file ends with
// the expectations that check it. The format is in docs/playtest.md.

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/event_tap.h"

namespace eng {

class Engine;

class SessionRecorder final : public EventTap {
public:
    SessionRecorder() = default;
    ~SessionRecorder() override;
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Starts writing to `path` (replacing it): call before the first scene
    // opens. Fixes the device clock at the system's time; from then on it
    // advances with the frames, so the replay sees the same times. Installs
    // itself as the event tap. False with `error` set if the file cannot be written.
    bool start(Engine& e, const std::string& path, std::string& error);
    // Writes the closing expectations (the store's keys, the scene) and closes the file.
    void finish();
    bool recording() const { return file_ != nullptr; }

    void key(Key k, bool down, bool tap) override;
    void pointer(bool down, Vec2 at, bool tap) override;
    void touches(const std::vector<Touch>& fingers) override;
    void ui(const char* what, Node& n, Vec2 value) override;
    void outcome(const std::string& line) override;
    int reserveOutcome() override;
    void fillOutcome(int slot, const std::string& line) override;
    void frame(double realSeconds) override;

private:
    // The last line is held back: an outcome decided while it ran (an ad shown by a
    // click, or during a frame) must be set up before it in the replay.
    void hold(std::string line);
    void flush();
    void write(const std::string& line);
    void emit(const std::string& line);
    void drain();

    Engine* engine_ = nullptr;
    std::FILE* file_ = nullptr;
    std::string held_;
    std::vector<std::string> outcomes_;
    // Lines held behind an outcome not yet decided, in file order.
    struct Entry {
        std::string text;
        int slot = -1;
        bool ready = true;
    };
    std::deque<Entry> queue_;
    int nextSlot_ = 0;
    double stepSeconds_ = -1;  // a run of equal frames, written as "step S xN"
    long long stepRun_ = 0;
};

// A path that Engine::findByPath resolves back to `n` ("Canvas/Menu/Play").
std::string nodePath(const Node& n);

}  // namespace eng
