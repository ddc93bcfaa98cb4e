// Opening the progress store file: a file that is not a store is moved aside
// with its bytes unchanged, one that may be a good store that cannot be used
// now is left where it is.

#include "store/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "store/store_sqlite.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// SQLite keeps state next to the file; it belongs to the file and moves with
// it, or a fresh store at the same path would pick up the old log.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// rename() that refuses to replace an existing file. Returns 0 or an errno value.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS) return err;
    // A file system without RENAME_NOREPLACE: check first, there is no one to race with.
    if (exists(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Renames `path` (and its sidecars) to a free "<path>.corrupt-<timestamp>[-n]".
// Returns the new name, or empty with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".corrupt-" + timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        bool taken = exists(target);
        for (const char* s : kSidecars) taken = taken || exists(target + s);
        if (taken) continue;
        if (int err = renameNoReplace(path, target)) {
            if (err == EEXIST) continue;
            error = std::strerror(err);
            return {};
        }
        for (const char* s : kSidecars) {
            if (!exists(path + s)) continue;
            if (int err = renameNoReplace(path + s, target + s)) {
                error = "moved the file to " + target + " but not its " + s + " file (" + std::strerror(err) + ")";
                return {};
            }
        }
        return target;
    }
    error = "no free name to move it to";
    return {};
}

StoreOpenResult inMemoryResult(std::string problem) {
    problem += "; progress will not be saved this run";
    Log::error("Progress store: " + problem);
    return {ProgressStore::inMemory(), std::move(problem), {}};
}

}  // namespace

StoreOpenResult openStoreFile(const std::string& path) {
    if (path.empty()) return inMemoryResult("no store path was given");
    const fs::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(p.parent_path(), ec);
        if (ec) return inMemoryResult("could not create the folder " + p.parent_path().string() + ": " + ec.message());
    }

    auto opened = SqliteBackend::open(path);
    if (opened.backend) {
        StoreOpenResult r{std::make_unique<ProgressStore>(std::move(opened.backend)), {}, {}};
        if (!opened.reason.empty()) {
            r.problem = path + ": " + opened.reason;
            Log::error("Progress store: " + r.problem);
        }
        return r;
    }
    if (!exists(path)) return inMemoryResult("could not create a store at " + path + " (" + opened.reason + ")");
    if (opened.failure == SqliteBackend::Failure::Unavailable)
        return inMemoryResult("could not open " + path + " (" + opened.reason + "); the file was left as it is");

    const std::string why = path + " is not a usable progress store (" + opened.reason + ")";
    std::string moveError;
    std::string movedTo = moveAside(path, moveError);
    if (movedTo.empty()) return inMemoryResult(why + " and could not be moved aside: " + moveError);

    auto fresh = SqliteBackend::open(path);
    if (!fresh.backend) {
        auto r = inMemoryResult(why + "; moved it to " + movedTo + " but could not start a fresh store there (" +
                                fresh.reason + ")");
        r.movedTo = movedTo;
        return r;
    }
    StoreOpenResult r{std::make_unique<ProgressStore>(std::move(fresh.backend)),
                 why + "; moved it to " + movedTo + " and started a fresh store", movedTo};
    Log::error("Progress store: " + r.problem);
    return r;
}

std::string defaultStorePath(const std::string& override) {
    if (!override.empty()) return override;
    if (std::string s = env("BUSGAME_STORE"); !s.empty()) return s;
    const fs::path tail = fs::path("busgame") / "progress.db";
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return (fs::path(xdg) / tail).string();
    std::string home = env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return tail.string();  // no home at all: next to where the game runs
    return (fs::path(home) / ".local" / "share" / tail).string();
}

}  // namespace eng
