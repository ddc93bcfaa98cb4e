/*
 * Appends events to a log file, flushing each one, and keeps a running byte count to decide when
 * to rotate. A successful open must come first: the file handle is the state that says whether
 * events are kept. A failed open, write or reopening leaves it null, and later events are dropped
 * until open succeeds again.
 */
#include "engine/analytics.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/log.h"

namespace eng {

namespace fs = std::filesystem;

AnalyticsFile::~AnalyticsFile() {
    if (file_) std::fclose(file_);
}

bool AnalyticsFile::open(const std::string& path, std::string& error, std::size_t maxBytes, int keep) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    // Limits under 256 bytes are raised to 256; a negative keep becomes 0, which makes rotation
    // delete the old file.
    maxBytes_ = maxBytes < 256 ? 256 : maxBytes;
    keep_ = keep < 0 ? 0 : keep;
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Append mode keeps earlier content, so counting starts from the size on disk.
    const auto size = fs::file_size(path, ec);
    size_ = ec ? 0 : static_cast<std::size_t>(size);
    return true;
}

std::string AnalyticsFile::line(const std::string& event, std::int64_t utcMicros) {
    std::time_t secs = static_cast<std::time_t>(utcMicros / 1000000);
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char when[40];
    if (std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) std::strcpy(when, "1970-01-01T00:00:00Z");
    std::string out = std::string("{\"time\": \"") + when + "\", \"event\": \"";
    for (unsigned char c : event) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char u[8];
                    std::snprintf(u, sizeof u, "\\u%04x", c);
                    out += u;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"}";
}

void AnalyticsFile::append(const std::string& event, std::int64_t utcMicros) {
    if (!file_) return;
    const std::string l = line(event, utcMicros) + "\n";
    // An empty file takes even an oversized line, since rotating would gain no room. With a limit
    // of 256 and 200 bytes written, a 57-byte line makes 257 and rotates first.
    if (size_ > 0 && size_ + l.size() > maxBytes_) rotate();
    if (!file_) return;
    if (std::fwrite(l.data(), 1, l.size(), file_) != l.size() || std::fflush(file_) != 0) {
        Log::warning("Analytics: cannot write " + path_ + "; events are no longer kept");
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    size_ += l.size();
}

void AnalyticsFile::rotate() {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ec;
    if (keep_ == 0) {
        fs::remove(path_, ec);
    } else {
        // The oldest goes first, then the rest shift from high to low so that no rename overwrites
        // a file still to be moved. With keep at 3, .3 is removed, .2 becomes .3, .1 becomes .2
        // and the live file becomes .1.
        fs::remove(path_ + "." + std::to_string(keep_), ec);
        for (int k = keep_ - 1; k >= 1; --k)
            fs::rename(path_ + "." + std::to_string(k), path_ + "." + std::to_string(k + 1), ec);
        fs::rename(path_, path_ + ".1", ec);
    }
    file_ = std::fopen(path_.c_str(), "a");
    size_ = 0;
    if (!file_) Log::warning("Analytics: cannot reopen " + path_ + " after rotating it");
}

std::string AnalyticsFile::defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Only an absolute XDG_STATE_HOME counts; otherwise the home folder comes from HOME, then the
    // password database, then the current directory.
    if (state && *state == '/') return std::string(state) + "/busgame/analytics.jsonl";
    const char* home = std::getenv("HOME");
    std::string h = home && *home ? home : "";
    if (h.empty())
        if (const passwd* pw = getpwuid(getuid())) h = pw->pw_dir ? pw->pw_dir : "";
    if (h.empty()) h = ".";
    return h + "/.local/state/busgame/analytics.jsonl";
}

}  // namespace eng
