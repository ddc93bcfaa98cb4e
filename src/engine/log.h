#pragma once
// The game's log: plain text lines at three levels. Lines go to stderr (when
// echo is on) and are kept in memory so that tests and playtests can read what
// was logged.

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
    // Echo lines to stderr (off by default; the game program turns it on).
    static void setEcho(bool on);
    // Upper bound on kept lines; the oldest half is dropped past it (long runs).
    static void setCapacity(std::size_t lines);
};

}  // namespace eng
