// Opening the progress store file: a file that is not a store is moved aside
// with its bytes unchanged, one that may be a good store that cannot be used
// now is left where it is. One running game owns its store: an flock on
// "<path>.lock" (a file of its own, so that moving the store aside never
// moves the lock) is held for as long as the store is open, and the file
// names the process that holds it for the message the next program shows.

#include "store/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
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

// The store of a run that cannot save: the values it could read, and every
// commit failing with the reason, so that the game tells the player and
// keeps the writes pending.
class UnsavedBackend final : public StoreBackend {
public:
    explicit UnsavedBackend(std::string reason) : reason_(std::move(reason)) {}
    std::map<std::string, StoreValue> loadAll() override { return {}; }
    bool commit(const std::vector<Change>&, std::string& error) override {
        error = "Progress store: cannot save: " + reason_;
        return false;
    }

private:
    std::string reason_;
};

StoreOpenResult unsavedResult(std::string problem, std::string movedTo = {}) {
    auto backend = std::make_unique<UnsavedBackend>(problem);
    problem += "; progress will not be saved this run";
    Log::error("Progress store: " + problem);
    return {std::make_unique<ProgressStore>(std::move(backend)), std::move(problem), std::move(movedTo)};
}

StoreOpenResult refusedResult(std::string problem) {
    Log::error("Progress store: " + problem);
    return {nullptr, std::move(problem), {}};
}

struct Lock {
    int fd = -1;
    std::string inUse;    // set when another program holds it: what to tell the player
    std::string problem;  // set when no lock could be taken for another reason
};

Lock lockStore(const std::string& path) {
    const std::string lockPath = path + ".lock";
    Lock lock;
    bool writable = true;
    lock.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock.fd < 0) {
        const int err = errno;
        writable = false;
        lock.fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock.fd < 0) {
            lock.problem = "could not create the lock file " + lockPath + " (" + std::strerror(err) + ")";
            return lock;
        }
    }
    if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char buf[32] = {};
            ssize_t n = ::pread(lock.fd, buf, sizeof buf - 1, 0);
            long pid = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
            lock.inUse = path + " is in use by another running game" +
                         (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string());
        } else {
            lock.problem = "could not lock " + lockPath + " (" + std::strerror(err) + ")";
        }
        ::close(lock.fd);
        lock.fd = -1;
        return lock;
    }
    if (writable) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(lock.fd, 0) != 0 || ::pwrite(lock.fd, pid.data(), pid.size(), 0) < 0) {
            // The lock holds all the same; only the message of a second program lacks the process.
        }
    }
    return lock;
}

// Why `path` cannot be read, or empty when it can.
std::string unreadable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    char c;
    std::string why = ::read(fd, &c, 1) < 0 ? std::strerror(errno) : "";
    ::close(fd);
    return why;
}

}  // namespace

StoreOpenResult openStoreFile(const std::string& path) {
    if (path.empty()) return unsavedResult("no store path was given");
    const fs::path p(path);
    if (p.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(p.parent_path(), ec);
        if (ec) return unsavedResult("could not create the folder " + p.parent_path().string() + ": " + ec.message());
    }

    Lock lock = lockStore(path);
    if (!lock.inUse.empty()) return refusedResult(lock.inUse);
    // Closes the lock on every way out that does not hand it to the store.
    struct Closer {
        int& fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } closer{lock.fd};
    auto handOver = [&](SqliteBackend& b) {
        if (lock.fd >= 0) b.holdUntilClosed(std::exchange(lock.fd, -1));
    };
    // Without the lock another game may be writing: read, never write.
    const bool readOnly = lock.fd < 0;

    auto opened = SqliteBackend::open(path, readOnly);
    if (opened.backend) {
        handOver(*opened.backend);
        std::string note = opened.reason;
        if (readOnly) note += " (" + lock.problem + ")";
        StoreOpenResult r{std::make_unique<ProgressStore>(std::move(opened.backend)), {}, {}};
        if (!note.empty()) {
            r.problem = path + ": " + note;
            Log::error("Progress store: " + r.problem);
        }
        return r;
    }
    if (!exists(path))
        return unsavedResult("could not create a store at " + path + " (" + opened.reason +
                             (readOnly ? "; " + lock.problem : std::string()) + ")");
    if (opened.failure == SqliteBackend::Failure::Unavailable)
        return refusedResult("could not open " + path + " (" + opened.reason + "); the file was left as it is");

    // Only a file we can read may be judged not to be a store.
    if (std::string why = unreadable(path); !why.empty())
        return refusedResult("could not read " + path + " (" + why + "); the file was left as it is");
    const std::string why = path + " is not a usable progress store (" + opened.reason + ")";
    if (readOnly) return unsavedResult(why + "; it was left as it is (" + lock.problem + ")");

    std::string moveError;
    std::string movedTo = moveAside(path, moveError);
    if (movedTo.empty()) return unsavedResult(why + " and could not be moved aside: " + moveError);
    auto fresh = SqliteBackend::open(path);
    if (!fresh.backend || fresh.backend->readOnly())
        return unsavedResult(why + "; moved it to " + movedTo + " but could not start a fresh store there (" +
                                 fresh.reason + ")",
                             movedTo);
    handOver(*fresh.backend);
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
