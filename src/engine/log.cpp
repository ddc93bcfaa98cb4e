// The log. The sink keeps every line; the terminal and the file are outputs
// that each fold a run of identical lines into the first one and a count,
// written when the run ends (a different line, closing, or exit), so a line
// logged every frame costs two lines however long it goes on.
#include "engine/log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace eng {

namespace {

constexpr int kKeptFiles = 4;                    // busgame.1.log ... busgame.4.log
constexpr long kRotateBytes = 4L * 1024 * 1024;  // a run's file past this is rotated

const char* prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "[info] ";
        case LogLevel::Warning:
            return "[warning] ";
        case LogLevel::Error:
            return "[error] ";
    }
    return "";
}

// One output: folds back-to-back repeats.
struct Output {
    std::FILE* f = nullptr;
    bool stamped = false;  // lines start with the local time
    bool hasLast = false;
    LogLevel lastLevel = LogLevel::Info;
    std::string lastText;
    long repeats = 0;
    long bytes = 0;

    void raw(LogLevel level, std::string_view text) {
        char when[32] = "";
        if (stamped) {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S ", &tm);
        }
        int n = std::fprintf(f, "%s%s%.*s\n", when, prefix(level), static_cast<int>(text.size()), text.data());
        if (n > 0) bytes += n;
    }
    void endRun() {
        if (f && repeats > 0) {
            std::string note =
                "(the line above came " + std::to_string(repeats) + " more time" + (repeats == 1 ? "" : "s") + ")";
            raw(lastLevel, note);
        }
        repeats = 0;
        hasLast = false;
    }
    void put(LogLevel level, std::string_view text) {
        if (!f) return;
        if (hasLast && level == lastLevel && text == lastText) {
            ++repeats;
            return;
        }
        endRun();
        raw(level, text);
        hasLast = true;
        lastLevel = level;
        lastText.assign(text);
    }
};

struct LogState {
    std::vector<LogLine> lines;
    std::size_t capacity = 100000;
    std::uint64_t written = 0;
    bool echo = false;
    LogLevel echoLeast = LogLevel::Warning;
    Output terminal;
    Output file;
    std::string dir, path;
    LogState() { terminal.f = stderr; }
    ~LogState() {
        terminal.endRun();
        closeFile();
    }
    void closeFile() {
        file.endRun();
        if (file.f) std::fclose(file.f);
        file.f = nullptr;
        path.clear();
    }
};
LogState& state() {
    static LogState s;
    return s;
}

std::filesystem::path numbered(const std::filesystem::path& dir, int i) {
    return dir / (i == 0 ? std::string("busgame.log") : "busgame." + std::to_string(i) + ".log");
}

// busgame.log -> busgame.1.log -> ... ; the oldest goes.
void rotate(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove(numbered(dir, kKeptFiles), ec);
    for (int i = kKeptFiles - 1; i >= 0; --i)
        if (std::filesystem::exists(numbered(dir, i), ec))
            std::filesystem::rename(numbered(dir, i), numbered(dir, i + 1), ec);
}

std::string openIn(LogState& s, const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot make the log folder " + dir + ": " + ec.message();
    rotate(dir);
    std::filesystem::path p = numbered(dir, 0);
    std::FILE* f = std::fopen(p.c_str(), "w");
    if (!f) return "cannot write the log file " + p.string();
    std::setvbuf(f, nullptr, _IOLBF, 0);  // whole lines reach the disk, even if the game dies
    s.file.f = f;
    s.file.stamped = true;
    s.file.bytes = 0;
    s.dir = dir;
    s.path = p.string();
    return "";
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    if (s.lines.size() >= s.capacity) s.lines.erase(s.lines.begin(), s.lines.begin() + s.capacity / 2);
    s.lines.push_back({level, std::string(text)});
    ++s.written;
    if (s.echo && level >= s.echoLeast) s.terminal.put(level, text);
    if (s.file.f) {
        s.file.put(level, text);
        if (s.file.bytes > kRotateBytes) {
            std::string dir = s.dir;
            s.closeFile();
            openIn(s, dir);
        }
    }
}

const std::vector<LogLine>& Log::lines() { return state().lines; }
std::uint64_t Log::written() { return state().written; }
void Log::clear() { state().lines.clear(); }
void Log::setEcho(bool on, LogLevel least) {
    auto& s = state();
    if (!on) s.terminal.endRun();
    s.echo = on;
    s.echoLeast = least;
}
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

std::string Log::defaultDir() {
    if (const char* x = std::getenv("XDG_STATE_HOME"); x && x[0] == '/') return std::string(x) + "/busgame";
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return std::string(h) + "/.local/state/busgame";
    return "";
}

std::string Log::openFile(const std::string& dir) {
    auto& s = state();
    s.closeFile();
    if (dir.empty()) return "no folder for the log file (neither XDG_STATE_HOME nor HOME is set)";
    return openIn(s, dir);
}

std::string Log::filePath() { return state().path; }

void Log::closeFile() { state().closeFile(); }

}  // namespace eng
