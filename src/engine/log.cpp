/*
 * Keeps log lines in one shared in-memory list, with an optional echo to stderr. Log::write()
 * makes room if the list is full, appends the line and counts it. The queries scan only what is
 * kept, so a dropped or cleared line is no longer found.
 */
#include "engine/log.h"

#include <cstdint>
#include <cstdio>

namespace eng {

namespace {
struct LogState {
    std::vector<LogLine> lines;
    bool echo = false;
    std::size_t capacity = 100000;
    std::uint64_t written = 0;
};
// Created on first use, so logging works even from another file's static initialisers.
LogState& state() {
    static LogState s;
    return s;
}
const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}
}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    // With a capacity of 10, the eleventh write drops the oldest 5 and leaves 6 lines.
    if (s.lines.size() >= s.capacity) s.lines.erase(s.lines.begin(), s.lines.begin() + s.capacity / 2);
    s.lines.push_back({level, std::string(text)});
    ++s.written;
    if (s.echo) std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
std::uint64_t Log::written() { return state().written; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool on) { state().echo = on; }
// At least 2, because half of 1 rounds down to 0: nothing would be dropped and the list would grow
// without limit.
void Log::setCapacity(std::size_t lines) { state().capacity = lines < 2 ? 2 : lines; }

bool Log::has(std::string_view text) {
    for (auto& l : state().lines)
        if (l.text == text) return true;
    return false;
}

bool Log::has(LogLevel level, std::string_view text) {
    for (auto& l : state().lines)
        if (l.level == level && l.text == text) return true;
    return false;
}

int Log::count(std::string_view text) {
    int n = 0;
    for (auto& l : state().lines)
        if (l.text == text) ++n;
    return n;
}

}  // namespace eng
