// ProgressStore keeps every value in memory and queues one change per key
// until the end of the frame, so a frame reaches the backend as one batch no
// matter how often the game rewrites a key. The invariant that makes the
// shortcuts safe: `values_` is always the backend's content plus `pending_`,
// even after a failed commit, so a write equal to `values_` changes nothing.

#include "platform/store.h"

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

#include "platform/log.h"
#include "platform/store_sqlite.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Accepts every batch without storing it, so `pending_` empties each frame and the values live
// only in `values_`.
class MemoryBackend final : public StoreBackend {
public:
    std::map<std::string, StoreValue> loadAll() override { return {}; }
    bool commit(const std::vector<Change>&, std::string&) override { return true; }
};

// Cuts by bytes for log messages: a 100-byte key prints its first 60 bytes and "...".
std::string shown(const std::string& key) {
    constexpr std::size_t kShown = 60;
    return "'" + (key.size() > kShown ? key.substr(0, kShown) + "..." : key) + "'";
}

// An unset variable and an empty one both come back as "", so callers need one test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Looks at a link itself, not its target, so a dangling link counts as existing. So does a path
// whose status can't be read: only a definite "not found" gives false.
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
    // Only these two errors can mean that the flag or the call is unsupported. Others, such as
    // EEXIST, are real answers and go to the caller.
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
    // The time is read once, so all attempts share one base name: base, base-1, up to base-999.
    const std::string base = path + ".corrupt-" + timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        bool taken = exists(target);
        // A leftover sidecar makes a name unusable too, as SQLite would pair it with the file
        // moved there.
        for (const char* s : kSidecars) taken = taken || exists(target + s);
        if (taken) continue;
        if (int err = renameNoReplace(path, target)) {
            // The name was taken after the check above; try the next number.
            if (err == EEXIST) continue;
            error = std::strerror(err);
            return {};
        }
        for (const char* s : kSidecars) {
            if (!exists(path + s)) continue;
            // The main file already has its new name here, so the message says where it went. The
            // empty return still counts as failure, and openFile() then falls back to memory.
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

ProgressStore::OpenResult inMemoryResult(std::string problem) {
    problem += "; progress will not be saved this run";
    Log::error("Progress store: " + problem);
    return {ProgressStore::inMemory(), std::move(problem), {}};
}

}  // namespace

ProgressStore::ProgressStore(std::unique_ptr<StoreBackend> backend) : backend_(std::move(backend)) {
    // The other methods use `backend_` without a null check, so a missing one is replaced here.
    if (!backend_) {
        Log::error("Progress store: created without a backend; values are kept in memory only");
        backend_ = std::make_unique<MemoryBackend>();
    }
    values_ = backend_->loadAll();
}

ProgressStore::~ProgressStore() {
    // Commit before the checkpoint, so that the checkpoint also covers the last frame's changes.
    commitFrame();
    backend_->checkpoint();
}

std::unique_ptr<ProgressStore> ProgressStore::inMemory() {
    return std::make_unique<ProgressStore>(std::make_unique<MemoryBackend>());
}

// Every return carries a usable store, in memory if need be. Callers learn what went wrong from
// `problem`, and from `movedTo` where an old file now lies.
ProgressStore::OpenResult ProgressStore::openFile(const std::string& path) {
    if (path.empty()) return inMemoryResult("no store path was given");
    const fs::path p(path);
    // A bare file name such as "progress.db" has no folder to create.
    if (p.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(p.parent_path(), ec);
        if (ec) return inMemoryResult("could not create the folder " + p.parent_path().string() + ": " + ec.message());
    }

    auto opened = SqliteBackend::open(path);
    if (opened.backend) {
        OpenResult r{std::make_unique<ProgressStore>(std::move(opened.backend)), {}, {}};
        // A backend can open and still give a reason; the store is used and the reason passed on.
        if (!opened.reason.empty()) {
            r.problem = path + ": " + opened.reason;
            Log::error("Progress store: " + r.problem);
        }
        return r;
    }
    // With no file at the path there is nothing to preserve, so this comes before any attempt to
    // move it aside.
    if (!exists(path)) return inMemoryResult("could not create a store at " + path + " (" + opened.reason + ")");
    if (opened.failure == SqliteBackend::Failure::Unavailable)
        return inMemoryResult("could not open " + path + " (" + opened.reason + "); the file was left as it is");

    const std::string why = path + " is not a usable progress store (" + opened.reason + ")";
    std::string moveError;
    std::string movedTo = moveAside(path, moveError);
    if (movedTo.empty()) return inMemoryResult(why + " and could not be moved aside: " + moveError);

    // The move freed the path, so this open starts from nothing instead of meeting the rejected
    // file again.
    auto fresh = SqliteBackend::open(path);
    if (!fresh.backend) {
        auto r = inMemoryResult(why + "; moved it to " + movedTo + " but could not start a fresh store there (" +
                                fresh.reason + ")");
        // inMemoryResult() leaves this empty, but the old file did move and the caller should be
        // able to name it.
        r.movedTo = movedTo;
        return r;
    }
    OpenResult r{std::make_unique<ProgressStore>(std::move(fresh.backend)),
                 why + "; moved it to " + movedTo + " and started a fresh store", movedTo};
    Log::error("Progress store: " + r.problem);
    return r;
}

std::string ProgressStore::defaultPath(const std::string& override) {
    if (!override.empty()) return override;
    if (std::string s = env("BUSGAME_STORE"); !s.empty()) return s;
    const fs::path tail = fs::path("busgame") / "progress.db";
    // A relative XDG_DATA_HOME is ignored, while "/data" gives "/data/busgame/progress.db".
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return (fs::path(xdg) / tail).string();
    std::string home = env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return tail.string();  // no home at all: next to where the game runs
    return (fs::path(home) / ".local" / "share" / tail).string();
}

// Both limits are inclusive and count bytes, not characters. If key and string are both too long,
// the message names the key.
bool ProgressStore::acceptable(const std::string& key, std::size_t valueBytes) const {
    if (key.size() <= kMaxTextBytes && valueBytes <= kMaxTextBytes) return true;
    Log::error("Progress store: refused to write key " + shown(key) + ": " +
               (key.size() > kMaxTextBytes ? "the key" : "the string") + " is longer than " +
               std::to_string(kMaxTextBytes) + " bytes");
    return false;
}

// A missing key and a key holding a string both read as 0; hasKey() tells a stored 0 from a
// missing key.
std::int32_t ProgressStore::readInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
}

std::string ProgressStore::readString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return {};
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool ProgressStore::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void ProgressStore::writeInt(const std::string& key, std::int32_t value) {
    if (!acceptable(key, 0)) return;
    auto it = values_.find(key);
    // Compares type as well as value: the string "5" is not equal to the integer 5, so replacing
    // one with the other is queued.
    if (it != values_.end() && it->second == StoreValue(value)) return;
    values_.insert_or_assign(key, value);
    queue(key, value);
}

void ProgressStore::writeString(const std::string& key, const std::string& value) {
    if (!acceptable(key, value.size())) return;
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Compares in place, without building a StoreValue copy of the string for each unchanged
        // write.
        const auto* s = std::get_if<std::string>(&it->second);
        if (s && *s == value) return;
    }
    values_.insert_or_assign(key, value);
    queue(key, value);
}

void ProgressStore::deleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    // An empty optional marks a deletion; it replaces any value queued for the key this frame.
    queue(key, std::nullopt);
}

// `pendingIndex_` maps a key to its position in `pending_`. Writing a=1, b=2, a=3 leaves [a=3,
// b=2] with a at 0 and b at 1. Positions stay valid because entries are never removed singly, only
// all at once after a commit.
void ProgressStore::queue(const std::string& key, std::optional<StoreValue> value) {
    auto [it, added] = pendingIndex_.try_emplace(key, pending_.size());
    if (added)
        pending_.push_back({key, std::move(value)});
    else
        pending_[it->second].value = std::move(value);
}

void ProgressStore::commitFrame() {
    if (pending_.empty()) return;
    std::string error;
    // On failure the batch and its index stay, so the next call retries them merged with newer
    // writes.
    if (backend_->commit(pending_, error)) {
        pending_.clear();
        // Must be cleared together with `pending_`, or the next write to an old key would index
        // past its end.
        pendingIndex_.clear();
        if (!lastError_.empty()) Log::info("Progress store: saving works again");
        lastError_.clear();
        return;
    }
    // An empty `lastError_` means saving works, so a failure needs some text for the recovery
    // message to appear later.
    if (error.empty()) error = "Progress store: saving failed";
    // A failure that repeats every frame with the same text is logged once.
    if (error != lastError_) Log::error(error);
    lastError_ = std::move(error);
}

// Changes still in `pending_` are not included; call commitFrame() first to cover them.
void ProgressStore::checkpoint() { backend_->checkpoint(); }

}  // namespace eng
