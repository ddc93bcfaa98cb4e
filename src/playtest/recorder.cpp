// Lines are written as they come, except the last, which is held until the
// next one arrives (see hold()). Runs of frames of one duration collapse into
// one "step S xN" line, so an hour of play stays a readable file.

#include "playtest/recorder.h"

#include <cerrno>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {

namespace {

// Seventeen significant digits are enough to read a double back unchanged, so positions and frame
// times survive the trip through text; 0.1 is written as 0.10000000000000001.
std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
    }
    return "ended";
}

}  // namespace

std::string nodePath(const Node& n) {
    std::string p = n.name();
    for (const Node* a = n.parent(); a; a = a->parent()) p = a->name() + "/" + p;
    return p;
}

// finish() reads the scene and the store from the engine given to start(), so that engine must
// still exist here if a recording is open.
SessionRecorder::~SessionRecorder() { finish(); }

bool SessionRecorder::start(Engine& e, const std::string& path, std::string& error) {
    // Ends a recording in progress first, so that its closing lines go to the old file before
    // file_ is replaced.
    finish();
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    engine_ = &e;
    DeviceClock::LocalTime t = e.clock().now();
    e.clock().set(t);
    write("# A recorded session. Replay: busgame --script THIS_FILE (it clears the store first).");
    write("session begin");
    write("clock epoch-us " + std::to_string(t.utcMicros) + " offset " + std::to_string(t.offsetMinutes));
    write("clock follow-frames");
    for (const auto& [key, value] : e.store().values()) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            write("set key " + scriptWord(key) + " = " + std::to_string(*i));
        else
            write("set key " + scriptWord(key) + " = " + scriptWord(std::get<std::string>(value)));
    }
    held_ = "session start";  // outcomes taken while the first scene opens go before it
    // Installed after the opening lines are written, so no event can land ahead of them.
    setEventTap(this);
    return true;
}

void SessionRecorder::finish() {
    if (!file_) return;
    if (eventTap() == this) setEventTap(nullptr);
    // The order matters: the held line and its outcomes, then the last run of frames, then
    // whatever waits in queue_, and only then the expectations, which describe the state after all
    // of these.
    flush();
    if (stepRun_ > 0) write("step " + num(stepSeconds_) + (stepRun_ > 1 ? " x" + std::to_string(stepRun_) : ""));
    stepRun_ = 0;
    // An undecided slot would block the lines behind it in drain(), so it becomes a comment line.
    for (auto& q : queue_)
        if (!q.ready) {
            q.text = "# an ad was still showing when the session ended";
            q.ready = true;
        }
    drain();
    write("# what the session ended with");
    write("expect scene " + scriptWord(engine_->sceneName()));
    for (const auto& [key, value] : engine_->store().values()) {
        if (const auto* i = std::get_if<std::int32_t>(&value))
            write("expect key " + scriptWord(key) + " = " + std::to_string(*i));
        else
            write("expect key " + scriptWord(key) + " = " + scriptWord(std::get<std::string>(value)));
    }
    std::fclose(file_);
    file_ = nullptr;
}

namespace {
// How a reserved outcome travels through the pending lines until it is written.
constexpr char kSlotMark = '\x01';
}  // namespace

// Fixes the outcome's place in the file now and leaves its text to fillOutcome(). Until then a
// mark, \x01 followed by the slot number, stands in outcomes_ like an ordinary line.
int SessionRecorder::reserveOutcome() {
    const int slot = nextSlot_++;
    outcomes_.push_back(std::string(1, kSlotMark) + std::to_string(slot));
    return slot;
}

// The slot is still in outcomes_ if nothing was flushed since it was reserved, and the text simply
// replaces the mark. Otherwise it is in queue_, and filling it may release the lines waiting
// behind it.
void SessionRecorder::fillOutcome(int slot, const std::string& line) {
    const std::string mark = std::string(1, kSlotMark) + std::to_string(slot);
    for (auto& o : outcomes_)
        if (o == mark) {
            o = line;
            return;
        }
    for (auto& q : queue_)
        if (!q.ready && q.slot == slot) {
            q.text = line;
            q.ready = true;
        }
    drain();
}

// A line goes straight to the file unless an undecided outcome is ahead of it. If slot 0 is
// reserved during a click, the next frame queues the slot, then the click; later lines queue
// behind them until fillOutcome(0, ...) lets them out in that order.
void SessionRecorder::write(const std::string& line) {
    if (!line.empty() && line[0] == kSlotMark) {
        queue_.push_back({"", std::stoi(line.substr(1)), false});
        return;
    }
    if (!queue_.empty()) {
        queue_.push_back({line});
        return;
    }
    emit(line);
}

// Stops at the first undecided entry: if slot 1 is filled before slot 0, both wait for slot 0.
void SessionRecorder::drain() {
    while (!queue_.empty() && queue_.front().ready) {
        emit(queue_.front().text);
        queue_.pop_front();
    }
}

// Once a write has failed file_ is null, so later lines are dropped here and a later finish()
// returns at once.
void SessionRecorder::emit(const std::string& line) {
    if (!file_) return;
    if (std::fputs(line.c_str(), file_) < 0 || std::fputc('\n', file_) < 0) {
        Log::error("Recording: cannot write the session file (" + std::string(std::strerror(errno)) + "); recording stopped");
        std::fclose(file_);
        file_ = nullptr;
        if (eventTap() == this) setEventTap(nullptr);
    }
}

void SessionRecorder::flush() {
    for (const auto& o : outcomes_) {
        // With ten equal frames counted and an outcome taken in the tenth, this writes "step S
        // x9", keeps one frame in the run and then writes the outcome. A second outcome finds a
        // run of one and follows directly.
        if (stepRun_ > 0 && held_.empty()) {
            // An outcome taken during the last frame of a run belongs before that frame.
            if (stepRun_ > 1) write("step " + num(stepSeconds_) + " x" + std::to_string(stepRun_ - 1));
            stepRun_ = 1;
        }
        write(o);
    }
    outcomes_.clear();
    if (!held_.empty()) {
        if (stepRun_ > 0) write("step " + num(stepSeconds_) + (stepRun_ > 1 ? " x" + std::to_string(stepRun_) : ""));
        stepRun_ = 0;
        write(held_);
        held_.clear();
    }
}

void SessionRecorder::hold(std::string line) {
    flush();
    if (stepRun_ > 0) {
        write("step " + num(stepSeconds_) + (stepRun_ > 1 ? " x" + std::to_string(stepRun_) : ""));
        stepRun_ = 0;
    }
    held_ = std::move(line);
}

void SessionRecorder::key(Key k, bool down, bool tap) {
    hold(std::string("key ") + (tap ? "tap " : down ? "down " : "up ") + keyName(k));
}

void SessionRecorder::pointer(bool down, Vec2 at, bool tap) {
    if (!down) return hold("pointer up");
    hold(std::string("pointer ") + (tap ? "tap " : "down ") + num(at.x) + " " + num(at.y));
}

void SessionRecorder::touches(const std::vector<Touch>& fingers) {
    std::string line = "touches";
    for (const Touch& t : fingers)
        line += " " + std::to_string(t.id) + " " + num(t.position.x) + " " + num(t.position.y) + " " +
                phaseName(t.phase) + " " + num(t.delta.x) + " " + num(t.delta.y);
    hold(line);
}

void SessionRecorder::ui(const char* what, Node& n, Vec2 value) {
    // `value` is read according to `what`: both coordinates for a drag, x for a slider, x as zero
    // or not for a toggle. Other kinds write the path alone.
    std::string line = std::string("ui ") + what + " " + scriptWord(nodePath(n));
    if (std::strcmp(what, "drag") == 0) line += " " + num(value.x) + " " + num(value.y);
    if (std::strcmp(what, "slider") == 0) line += " " + num(value.x);
    if (std::strcmp(what, "toggle") == 0) line += value.x != 0 ? " on" : " off";
    hold(line);
}

void SessionRecorder::outcome(const std::string& line) { outcomes_.push_back(line); }

void SessionRecorder::frame(double realSeconds) {
    if (!held_.empty() || !outcomes_.empty()) {
        flush();
    }
    if (engine_) engine_->clock().advance(realSeconds);
    // Compared exactly, so that the replay gets the very same durations. Frames of S, S and T
    // write "step S x2" when T arrives, and T starts a run of one.
    if (stepRun_ > 0 && realSeconds == stepSeconds_) {
        ++stepRun_;
        return;
    }
    if (stepRun_ > 0) write("step " + num(stepSeconds_) + (stepRun_ > 1 ? " x" + std::to_string(stepRun_) : ""));
    stepSeconds_ = realSeconds;
    stepRun_ = 1;
}

}  // namespace eng
