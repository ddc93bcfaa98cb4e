#pragma once
// Analytics events kept on this machine: each event the game sends is
// appended to a file as one JSON line, {"time": "...Z", "event": "..."};
// nothing leaves the machine. The file is rotated by size, keeping a few old
// ones beside it (analytics.jsonl.1 is the newest of those).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace eng {

class AnalyticsFile {
public:
    AnalyticsFile() = default;
    ~AnalyticsFile();
    AnalyticsFile(const AnalyticsFile&) = delete;
    AnalyticsFile& operator=(const AnalyticsFile&) = delete;

    // Opens `path` for appending (its folder is made if missing). False with
    // `error` set when it cannot be written; events are then dropped.
    bool open(const std::string& path, std::string& error, std::size_t maxBytes = std::size_t{1} << 20, int keep = 3);
    // Appends one event at `utcMicros`; rotates first when the file would pass its size.
    void append(const std::string& event, std::int64_t utcMicros);
    const std::string& path() const { return path_; }

    // $XDG_STATE_HOME/busgame/analytics.jsonl, else ~/.local/state/busgame/analytics.jsonl.
    static std::string defaultPath();
    // The JSON line for an event (no newline).
    static std::string line(const std::string& event, std::int64_t utcMicros);

private:
    void rotate();
    std::FILE* file_ = nullptr;
    std::string path_;
    std::size_t size_ = 0, maxBytes_ = 0;
    int keep_ = 3;
};

}  // namespace eng
