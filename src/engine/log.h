#pragma once
// The game's log: plain text lines at three levels. Every line is kept in
// memory (the sink), so that tests and playtests can read what was logged.
// Lines may also go to the terminal (stderr; warnings and errors unless told
// otherwise) and to a log file (every level). On those two, a line repeated
// back to back is written once, followed by how many times it came again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // The sink: every line since the last clear(). Valid until the next write; do not keep.
    static const std::vector<LogLine>& lines();
    // Lines written since the start, dropped and cleared ones included: the
    // first line of lines() is number written() - lines().size().
    static std::uint64_t written();
    static void clear();
    // True when some line at `level` (any level when omitted) equals `text` exactly.
    static bool has(std::string_view text);
    static bool has(LogLevel level, std::string_view text);
    // Number of lines whose text equals `text`.
    static int count(std::string_view text);
    // Echo lines to stderr (off by default; the game program turns it on),
    // those at `least` and above.
    static void setEcho(bool on, LogLevel least = LogLevel::Warning);
    // Upper bound on kept lines; the oldest half is dropped past it (long runs).
    static void setCapacity(std::size_t lines);

    // ---- the log file ----
    // $XDG_STATE_HOME/busgame, else ~/.local/state/busgame; "" when neither is known.
    static std::string defaultDir();
    // Starts a fresh "busgame.log" in `dir` (made if missing); the previous
    // ones become busgame.1.log ... busgame.4.log, the oldest dropped. A file
    // that grows past a few MiB is rotated the same way. Returns "" or why
    // the file could not be opened (the game goes on without it).
    static std::string openFile(const std::string& dir);
    // The open log file's path, "" when none.
    static std::string filePath();
    // Writes what is pending (a repeat count) and closes the file.
    static void closeFile();
};

}  // namespace eng
