#pragma once
// Playtest scripts: a small line-based language that plays the game as a
// player would (taps, button clicks, keys, an autopilot for the bus), sets the
// outside world (ad results, the device clock) and checks what a player or
// the store would see. The format is documented in docs/playtest.md.
//
// A failed expectation stops the script and reports the line, what was
// expected and what was seen.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Engine;

struct PlaytestResult {
    bool ok = true;
    int line = 0;          // 1-based line of the failure
    std::string message;   // "<file>:<line>: <command>: expected ..., saw ..."
    int commands = 0;      // commands run
    int expectations = 0;  // expectations checked
};

class PlaytestRunner {
public:
    explicit PlaytestRunner(Engine& engine) : engine_(engine) {}
    // Frame duration used by waits (real seconds).
    double frame = 1.0 / 60.0;
    // Commands the game adds (e.g. "ads rewarded ..."): called with the words
    // of the line; return false and fill `error` to fail the script.
    using Extension = std::function<bool(Engine&, const std::vector<std::string>& words, std::string& error)>;
    void addCommand(const std::string& name, Extension fn);

    PlaytestResult runFile(const std::string& path);
    PlaytestResult runText(const std::string& text, const std::string& name = "<script>");

    // True when the file is a recorded session (its first command is "session
    // begin"): the first scene must not be open when it runs; it opens it itself.
    static bool isSessionFile(const std::string& path);

    // Splits a line into words; "double quoted" words keep their blanks.
    static std::vector<std::string> split(const std::string& line, std::string& error);

    // A script's commands as words by line, read without running any (blank
    // and comment lines left out). False at the first malformed line, with
    // `r` saying where and why, as runText would.
    struct Line {
        int number = 0;
        std::vector<std::string> words;
    };
    static bool parse(const std::string& text, const std::string& name, std::vector<Line>& out, PlaytestResult& r);

private:
    bool run(const std::vector<std::string>& w, std::string& error, PlaytestResult& r);
    bool waitUntil(const std::function<bool()>& cond, double timeoutSeconds);
    // One frame of `seconds`; the device clock follows when asked to.
    void stepFrame(double seconds);
    bool runSession(const std::vector<std::string>& w, std::string& error);
    bool runRaw(const std::vector<std::string>& w, std::string& error);
    Engine& engine_;
    bool clockFollowsFrames_ = false;
    bool sessionStarted_ = false;
    std::size_t markedLines_ = 0;  // log lines before the last "mark"
    std::uint64_t logBase_ = 0;
    std::vector<std::pair<std::string, Extension>> extensions_;
};

}  // namespace eng
