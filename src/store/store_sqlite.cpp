// The store file is a SQLite database with one table, `progress`, keyed by the
// store key; `kind` says whether the row holds an integer (`ival`) or a string
// (`sval`). The file is marked with our application id and a format version so
// that a database belonging to something else is recognised and left alone.
//
// Durability: WAL mode with synchronous=NORMAL. A commit is a few appended
// pages in the WAL and survives the game being killed (not a power cut, which
// is the trade the design makes for ~10 µs commits). A frame's changes go out
// as one multi-row statement (one per kind: upserts, deletes), so ten writes
// cost about what one does; only a frame that needs more than one statement
// pays for BEGIN and COMMIT.
//
// Checkpoints: SQLite's automatic checkpoint runs inside a commit and can
// stall a frame for milliseconds, so it is off. A thread of our own with its
// own connection runs passive checkpoints instead, which WAL lets go on beside
// the main connection's commits: at scene loads, and whenever the log has
// grown past kCheckpointPages, at most once a second (a checkpoint slows the
// commits beside it; it must not run all the time). Once a checkpoint has
// copied the whole log, the next commit starts the log again from its
// beginning. Checkpoints are crash safe by SQLite's design: a SIGKILL at any
// moment leaves whole frames. The last connection to close, the game's own,
// folds in what is left and removes the log.
//
// Read-only: a file or folder we may not write is still read (a read-only
// connection, or an immutable one when the folder cannot even hold SQLite's
// shared-memory file and no log is waiting); its commits fail and say why.
//
// Opening is split in two: first only reads (schema, integrity check, every
// row), then the writes that set the file up. So a file that turns out not to
// be a store has not been modified when it is moved aside, and closing a
// connection during validation must not checkpoint either (NO_CKPT_ON_CLOSE).

#include "store/store_sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

constexpr int kApplicationId = 0x42757347;  // "BusG"
constexpr int kFormatVersion = 1;
constexpr int kKindInt = 0;
constexpr int kKindString = 1;
// Another program may hold the file for a moment while we open it; frame
// commits, by contrast, never wait (a busy frame is retried on the next one).
constexpr int kOpenBusyTimeoutMs = 500;

constexpr const char* kCreateSchema = R"sql(
BEGIN IMMEDIATE;
CREATE TABLE progress (
    key  TEXT PRIMARY KEY NOT NULL,
    kind INTEGER NOT NULL,
    ival INTEGER,
    sval TEXT,
    CHECK ((kind = 0 AND typeof(ival) = 'integer' AND ival BETWEEN -2147483648 AND 2147483647 AND sval IS NULL)
        OR (kind = 1 AND ival IS NULL AND typeof(sval) = 'text'))
) WITHOUT ROWID;
PRAGMA application_id = 1114993479;
PRAGMA user_version = 1;
COMMIT;
)sql";
static_assert(kApplicationId == 1114993479, "the schema script repeats the application id");

struct OpenFailure {
    SqliteBackend::Failure failure;
    std::string reason;
    int rc = 0;
};

// Codes that say the file could not be reached right now, not that it is bad;
// moving a good store aside because of them would hide the player's progress.
SqliteBackend::Failure classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CANTOPEN:  // permissions, a read-only folder or file system
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
        case SQLITE_PROTOCOL:
            return SqliteBackend::Failure::Unavailable;
        default:
            return SqliteBackend::Failure::Unusable;
    }
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw OpenFailure{classify(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc};
}

[[noreturn]] void unusable(std::string reason) {
    throw OpenFailure{SqliteBackend::Failure::Unusable, std::move(reason)};
}

void exec(sqlite3* db, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A script stopped halfway must not leave its transaction open.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(db, rc);
    }
}

// A one-off statement used while opening; errors become OpenFailure.
class Query {
public:
    Query(sqlite3* db, const char* sql) : db_(db) {
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) fail(db, rc);
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    bool next() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, rc);
    }
    int type(int col) const { return sqlite3_column_type(stmt_, col); }
    std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string text(int col) const {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

int pragmaInt(sqlite3* db, const char* sql) {
    Query q(db, sql);
    return q.next() ? static_cast<int>(q.integer(0)) : 0;
}

std::string shownKey(std::string_view key) {
    constexpr std::size_t kShown = 60;
    std::string s = "'";
    s += key.substr(0, kShown);
    if (key.size() > kShown) s += "...";
    return s + "'";
}

// Reads everything through `db` without writing. Returns true when the file
// holds no store yet (new or empty) and the schema has to be created.
bool validateAndLoad(sqlite3* db, std::map<std::string, StoreValue>& values) {
    std::vector<std::pair<std::string, std::string>> objects;  // (type, name)
    {
        Query q(db, "SELECT type, name FROM sqlite_schema ORDER BY name");
        while (q.next()) objects.emplace_back(q.text(0), q.text(1));
    }
    int appId = pragmaInt(db, "PRAGMA application_id");
    if (objects.empty() && appId == 0) return true;
    if (appId != kApplicationId) {
        std::string names;
        for (auto& [type, name] : objects) {
            if (!names.empty()) names += ", ";
            names.append(type).append(" ").append(name);
        }
        unusable("it is a database of another program (" + (names.empty() ? std::string("no tables") : names) + ")");
    }
    int version = pragmaInt(db, "PRAGMA user_version");
    if (version > kFormatVersion)
        throw OpenFailure{SqliteBackend::Failure::Unavailable,
                          "it was written by a newer version of the game (store format " + std::to_string(version) +
                              ", this game reads format " + std::to_string(kFormatVersion) + ")"};
    if (version != kFormatVersion) unusable("it has an unknown store format (" + std::to_string(version) + ")");
    if (objects.size() != 1 || objects[0] != std::pair<std::string, std::string>{"table", "progress"})
        unusable("it does not hold exactly the table 'progress'");
    {
        std::vector<std::string> columns;
        Query q(db, "SELECT name FROM pragma_table_info('progress') ORDER BY cid");
        while (q.next()) columns.push_back(q.text(0));
        if (columns != std::vector<std::string>{"key", "kind", "ival", "sval"})
            unusable("its table 'progress' has the wrong columns");
    }
    {
        Query q(db, "PRAGMA quick_check");
        std::string verdict = q.next() ? q.text(0) : std::string("no answer");
        if (verdict != "ok") unusable("it is damaged (" + verdict + ")");
    }
    Query q(db, "SELECT key, kind, ival, sval FROM progress");
    while (q.next()) {
        if (q.type(0) != SQLITE_TEXT) unusable("it holds a key that is not text");
        std::string key = q.text(0);
        std::int64_t kind = q.type(1) == SQLITE_INTEGER ? q.integer(1) : -1;
        if (kind == kKindInt && q.type(2) == SQLITE_INTEGER && q.type(3) == SQLITE_NULL &&
            q.integer(2) >= std::numeric_limits<std::int32_t>::min() &&
            q.integer(2) <= std::numeric_limits<std::int32_t>::max()) {
            values.emplace(std::move(key), static_cast<std::int32_t>(q.integer(2)));
        } else if (kind == kKindString && q.type(2) == SQLITE_NULL && q.type(3) == SQLITE_TEXT) {
            values.emplace(std::move(key), q.text(3));
        } else {
            unusable("the value of key " + shownKey(key) + " is neither a 32-bit integer nor a string");
        }
    }
    return false;
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
    return s;
}

std::string repeated(const char* item, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.append(i ? "," : "").append(item);
    return s;
}

// "file:" URI of a path, for the immutable fallback.
std::string fileUri(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

bool nonEmptyFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Why opening for reading failed, or empty when the file can be read.
std::string unreadable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    char c;
    std::string why = ::read(fd, &c, 1) < 0 ? std::strerror(errno) : "";
    ::close(fd);
    return why;
}

enum class Access { ReadWrite, ReadOnly, Immutable };

// Takes the write lock and lets it go, writing nothing: whether a commit
// could land. Empty when it could, else why not.
std::string cannotWrite(sqlite3* db) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return {};
    }
    const int code = rc & 0xff;
    if (code != SQLITE_READONLY && code != SQLITE_CANTOPEN && code != SQLITE_PERM) fail(db, rc);
    return std::string("its write-ahead log cannot be written (") + sqlite3_errmsg(db) + ")";
}

}  // namespace

// Runs checkpoints on its own thread and connection. The frame only moves a
// counter under a mutex that the thread never holds while it works.
class SqliteBackend::Checkpointer {
public:
    explicit Checkpointer(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void request(bool onlyIfIdle) {
        {
            std::lock_guard lock(mutex_);
            if (onlyIfIdle && asked_ != done_) return;
            ++asked_;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = asked_;
        done_changed_.wait(lock, [&] { return done_ >= target || stop_; });
    }
    // A warning from the thread, to be logged on the main thread (the log is not thread-safe).
    std::string takeWarning() {
        std::lock_guard lock(mutex_);
        return std::exchange(warning_, {});
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || asked_ != done_; });
            if (stop_) break;
            const std::uint64_t target = asked_;
            lock.unlock();
            std::string warning = checkpointOnce();
            lock.lock();
            done_ = target;
            if (!warning.empty()) warning_ = std::move(warning);
            done_changed_.notify_all();
        }
        lock.unlock();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    std::string checkpointOnce() {
        if (!db_) {
            int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
            if (rc != SQLITE_OK) {
                std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return "Progress store: could not open " + path_ + " to fold its write-ahead log in: " + why;
            }
            // The game's connection closes last and folds the log in then.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_wal_autocheckpoint(db_, 0);
            // A connection finds the log at its first read; until then it has nothing to checkpoint.
            rc = sqlite3_exec(db_, "PRAGMA user_version", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                std::string why = sqlite3_errmsg(db_);
                sqlite3_close_v2(db_);
                db_ = nullptr;
                return "Progress store: could not read " + path_ + " to fold its write-ahead log in: " + why;
            }
        }
        // Passive: copies what no reader still needs and never holds up the
        // game's commits.
        int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY) return {};
        return "Progress store: could not fold the write-ahead log into " + path_ + ": " + sqlite3_errmsg(db_);
    }

    std::string path_;
    sqlite3* db_ = nullptr;  // used on the thread only
    std::mutex mutex_;
    std::condition_variable wake_, done_changed_;
    std::uint64_t asked_ = 0, done_ = 0;
    bool stop_ = false;
    std::string warning_;
    std::thread thread_;  // last: starts once the rest is set up
};

SqliteBackend::SqliteBackend(std::string path) : path_(std::move(path)) {}

SqliteBackend::Opened SqliteBackend::open(const std::string& path, bool readOnly) {
    Opened result;
    auto attempt = [&](Access access) {
        std::unique_ptr<SqliteBackend> b(new SqliteBackend(path));
        const int common = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
        int rc = access == Access::ReadWrite
                     ? sqlite3_open_v2(path.c_str(), &b->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | common,
                                       nullptr)
                 : access == Access::ReadOnly
                     ? sqlite3_open_v2(path.c_str(), &b->db_, SQLITE_OPEN_READONLY | common, nullptr)
                     : sqlite3_open_v2(fileUri(path).c_str(), &b->db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | common, nullptr);
        if (rc != SQLITE_OK) fail(b->db_, rc);
        sqlite3_db_config(b->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(b->db_, kOpenBusyTimeoutMs);
        // SQLite quietly falls back to read-only when the file is write-protected.
        b->readOnly_ = access != Access::ReadWrite || sqlite3_db_readonly(b->db_, "main") == 1;

        bool fresh = validateAndLoad(b->db_, b->loaded_);
        if (b->readOnly_) {
            if (fresh) throw OpenFailure{Failure::Unavailable, "it cannot be written and holds no store yet"};
            const std::string folder = fs::path(path).has_parent_path() ? fs::path(path).parent_path().string() : ".";
            result.reason = std::string(::access(path.c_str(), W_OK) != 0     ? "the file is read-only"
                                        : ::access(folder.c_str(), W_OK) != 0 ? "its folder is read-only"
                                                                              : "it is open for reading only") +
                            ": progress is read but will not be saved";
        } else if (std::string why = cannotWrite(b->db_); !why.empty()) {
            // A log or shared-memory file left write-protected (by another
            // user, or a copy): readable, but no commit could land.
            if (fresh) throw OpenFailure{Failure::Unavailable, why};
            b->readOnly_ = true;
            result.reason = why + ": progress is read but will not be saved";
        } else {
            {
                Query q(b->db_, "PRAGMA journal_mode=WAL");
                std::string mode = q.next() ? q.text(0) : std::string();
                if (mode != "wal")
                    Log::warning("Progress store: " + path + " could not use a write-ahead log (journal mode '" + mode +
                                 "'); saving still works but is slower");
            }
            exec(b->db_, "PRAGMA synchronous=NORMAL");
            // The log is started again from its beginning after each full
            // checkpoint; this only trims it after a burst no checkpoint kept up with.
            exec(b->db_, "PRAGMA journal_size_limit=4194304");
            sqlite3_wal_autocheckpoint(b->db_, 0);
            if (fresh) exec(b->db_, kCreateSchema);
            b->begin_ = prepare(b->db_, "BEGIN IMMEDIATE");
            b->commit_ = prepare(b->db_, "COMMIT");
            b->rollback_ = prepare(b->db_, "ROLLBACK");
            b->upserts_.assign(kBatchRows + 1, nullptr);
            b->erases_.assign(kBatchRows + 1, nullptr);
            for (std::size_t n = 1; n <= kBatchRows; ++n) {
                b->upserts_[n] = prepare(b->db_, "INSERT OR REPLACE INTO progress (key, kind, ival, sval) VALUES " +
                                                     repeated("(?,?,?,?)", n));
                b->erases_[n] = prepare(b->db_, "DELETE FROM progress WHERE key IN (" + repeated("?", n) + ")");
            }
            // The file is ours now: let the last close fold the log back in.
            sqlite3_db_config(b->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            sqlite3_wal_hook(b->db_, &SqliteBackend::onWalCommit, b.get());
            try {
                b->checkpointer_ = std::make_unique<Checkpointer>(path);
            } catch (const std::system_error& e) {
                // No thread: the log is folded in when the store closes.
                Log::warning("Progress store: no thread for checkpoints (" + std::string(e.what()) +
                             "); the write-ahead log grows until the game quits");
            }
        }
        sqlite3_busy_timeout(b->db_, 0);
        return b;
    };

    try {
        try {
            // Reading a write-protected file through an immutable connection
            // leaves no shared-memory file behind, which would carry the
            // protection over to the next run. It skips the log, so not while
            // the log holds frames.
            const bool logWaiting = nonEmptyFile(path + "-wal");
            const bool protectedFile = ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0;
            Access first = Access::ReadWrite;
            if (readOnly || protectedFile) first = logWaiting ? Access::ReadOnly : Access::Immutable;
            result.backend = attempt(first);
        } catch (const OpenFailure& f) {
            // A good store in a folder we may not write: read it without
            // writing. Only a file we can read; an unreadable one stays an
            // error. Immutable reading skips the log, so not with a log holding frames.
            if ((f.rc & 0xff) != SQLITE_CANTOPEN && (f.rc & 0xff) != SQLITE_READONLY) throw;
            if (!unreadable(path).empty() || nonEmptyFile(path + "-wal")) throw;
            result.reason.clear();
            result.backend = attempt(Access::Immutable);
        }
    } catch (const OpenFailure& f) {
        result.backend.reset();
        result.failure = f.failure;
        result.reason = f.reason;
        if ((f.rc & 0xff) == SQLITE_CANTOPEN) {
            if (std::string why = unreadable(path); !why.empty()) result.reason = "it cannot be read: " + why;
        }
    }
    return result;
}

SqliteBackend::~SqliteBackend() {
    checkpointer_.reset();
    for (sqlite3_stmt* s : {begin_, commit_, rollback_}) sqlite3_finalize(s);
    for (sqlite3_stmt* s : upserts_) sqlite3_finalize(s);
    for (sqlite3_stmt* s : erases_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
    if (heldFd_ >= 0) ::close(heldFd_);
}

std::map<std::string, StoreValue> SqliteBackend::loadAll() { return std::exchange(loaded_, {}); }

int SqliteBackend::onWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto* b = static_cast<SqliteBackend*>(self);
    if (pages < kCheckpointPages || !b->checkpointer_) return SQLITE_OK;
    const auto now = std::chrono::steady_clock::now();
    if (now - b->lastAutoCheckpoint_ < std::chrono::duration<double>(kCheckpointIntervalSeconds)) return SQLITE_OK;
    b->lastAutoCheckpoint_ = now;
    b->checkpointer_->request(true);
    return SQLITE_OK;
}

bool SqliteBackend::commit(const std::vector<Change>& changes, std::string& error) {
    if (changes.empty()) return true;
    if (readOnly_) {
        error = "Progress store: could not save to " + path_ + ": it is open for reading only";
        return false;
    }
    std::string message;
    auto run = [&](sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) message = sqlite3_errmsg(db_);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    };
    auto bindText = [&](sqlite3_stmt* s, int index, const std::string& text) {
        if (sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK)
            return true;
        message = sqlite3_errmsg(db_);
        return false;
    };
    auto failed = [&] {
        if (!sqlite3_get_autocommit(db_)) run(rollback_);
        error = "Progress store: could not save to " + path_ + ": " + message;
        return false;
    };

    std::size_t upserts = 0;
    for (const Change& c : changes) upserts += c.value.has_value();
    const std::size_t erases = changes.size() - upserts;
    // One statement is a transaction of its own.
    const bool oneStatement = (upserts == 0 || erases == 0) && changes.size() <= kBatchRows;
    if (!oneStatement && !run(begin_)) return failed();

    // Sends the changes of one kind in statements of up to kBatchRows rows.
    auto send = [&](bool upsert, std::size_t total) {
        std::size_t sent = 0;
        auto it = changes.begin();
        while (sent < total) {
            const std::size_t rows = std::min(kBatchRows, total - sent);
            sqlite3_stmt* s = upsert ? upserts_[rows] : erases_[rows];
            bool bound = true;
            for (std::size_t r = 0; r < rows && bound; ++it) {
                if (it->value.has_value() != upsert) continue;
                if (!upsert) {
                    bound = bindText(s, static_cast<int>(r + 1), it->key);
                } else {
                    const int p = static_cast<int>(4 * r);
                    bound = bindText(s, p + 1, it->key);
                    if (const auto* i = std::get_if<std::int32_t>(&*it->value)) {
                        sqlite3_bind_int(s, p + 2, kKindInt);
                        sqlite3_bind_int(s, p + 3, *i);
                        sqlite3_bind_null(s, p + 4);
                    } else {
                        sqlite3_bind_int(s, p + 2, kKindString);
                        sqlite3_bind_null(s, p + 3);
                        bound = bound && bindText(s, p + 4, std::get<std::string>(*it->value));
                    }
                }
                ++r;
            }
            bool ok = bound && run(s);
            // Bindings point into `changes`; drop them before it can go away.
            sqlite3_clear_bindings(s);
            if (!ok) return false;
            sent += rows;
        }
        return true;
    };
    if (!send(true, upserts) || !send(false, erases)) return failed();
    if (!oneStatement && !run(commit_)) return failed();
    return true;
}

void SqliteBackend::checkpoint() {
    if (!checkpointer_) return;
    if (std::string w = checkpointer_->takeWarning(); !w.empty()) Log::warning(w);
    checkpointer_->request(false);
}

void SqliteBackend::finishCheckpoints() {
    if (!checkpointer_) return;
    checkpointer_->wait();
    if (std::string w = checkpointer_->takeWarning(); !w.empty()) Log::warning(w);
}

}  // namespace eng
