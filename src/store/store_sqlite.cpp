// The store file is a SQLite database with one table, `progress`, keyed by the
// store key; `kind` says whether the row holds an integer (`ival`) or a string
// (`sval`). The file is marked with our application id and a format version so
// that a database belonging to something else is recognised and left alone.
//
// Durability: WAL mode with synchronous=NORMAL. A commit is a few appended
// pages in the WAL and survives the game being killed (not a power cut, which
// is the trade the design makes for ~10 µs commits). The automatic checkpoint
// is off because it can stall a frame for milliseconds; checkpoint() is called
// where a pause is natural.
//
// Opening is split in two: first only reads (schema, integrity check, every
// row), then the writes that set the file up. So a file that turns out not to
// be a store has not been modified when it is moved aside, and closing a
// connection during validation must not checkpoint either (NO_CKPT_ON_CLOSE).

#include "store/store_sqlite.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/log.h"

namespace eng {

namespace {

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
};

// Codes that say the file could not be reached right now, not that it is bad;
// moving a good store aside because of them would hide the player's progress.
SqliteBackend::Failure classify(int rc) {
    switch (rc & 0xff) {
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
    throw OpenFailure{classify(rc), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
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

std::string quoted(std::string_view key) {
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
            unusable("the value of key " + quoted(key) + " is neither a 32-bit integer nor a string");
        }
    }
    return false;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) fail(db, rc);
    return s;
}

}  // namespace

SqliteBackend::Opened SqliteBackend::open(const std::string& path) {
    std::unique_ptr<SqliteBackend> b(new SqliteBackend(path));
    Opened result;
    try {
        int rc = sqlite3_open_v2(
            path.c_str(), &b->db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
        if (rc != SQLITE_OK) fail(b->db_, rc);
        sqlite3_db_config(b->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(b->db_, kOpenBusyTimeoutMs);
        // SQLite quietly falls back to read-only when the file is write-protected.
        b->readOnly_ = sqlite3_db_readonly(b->db_, "main") == 1;

        bool fresh = validateAndLoad(b->db_, b->loaded_);
        if (b->readOnly_) {
            if (fresh) throw OpenFailure{Failure::Unavailable, "the file is read-only and holds no store yet"};
            result.reason = "the file is read-only: progress is read but will not be saved";
        } else {
            {
                Query q(b->db_, "PRAGMA journal_mode=WAL");
                std::string mode = q.next() ? q.text(0) : std::string();
                if (mode != "wal")
                    Log::warning("Progress store: " + path + " could not use a write-ahead log (journal mode '" + mode +
                                 "'); saving still works but is slower");
            }
            exec(b->db_, "PRAGMA synchronous=NORMAL");
            sqlite3_wal_autocheckpoint(b->db_, 0);
            if (fresh) exec(b->db_, kCreateSchema);
            b->begin_ = prepare(b->db_, "BEGIN IMMEDIATE");
            b->commit_ = prepare(b->db_, "COMMIT");
            b->rollback_ = prepare(b->db_, "ROLLBACK");
            b->upsert_ =
                prepare(b->db_, "INSERT OR REPLACE INTO progress (key, kind, ival, sval) VALUES (?1, ?2, ?3, ?4)");
            b->erase_ = prepare(b->db_, "DELETE FROM progress WHERE key = ?1");
            // The file is ours now: let the last close fold the log back in.
            sqlite3_db_config(b->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
        sqlite3_busy_timeout(b->db_, 0);
    } catch (const OpenFailure& f) {
        result.failure = f.failure;
        result.reason = f.reason;
        return result;
    }
    result.backend = std::move(b);
    return result;
}

SqliteBackend::~SqliteBackend() {
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_, erase_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

std::map<std::string, StoreValue> SqliteBackend::loadAll() { return std::exchange(loaded_, {}); }

bool SqliteBackend::commit(const std::vector<Change>& changes, std::string& error) {
    if (changes.empty()) return true;
    if (readOnly_) {
        error = "Progress store: could not save to " + path_ + ": the file is read-only";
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

    if (!run(begin_)) return failed();
    for (const Change& c : changes) {
        sqlite3_stmt* s = c.value ? upsert_ : erase_;
        bool bound = bindText(s, 1, c.key);
        if (bound && c.value) {
            if (const auto* i = std::get_if<std::int32_t>(&*c.value)) {
                sqlite3_bind_int(s, 2, kKindInt);
                sqlite3_bind_int(s, 3, *i);
                sqlite3_bind_null(s, 4);
            } else {
                sqlite3_bind_int(s, 2, kKindString);
                sqlite3_bind_null(s, 3);
                bound = bindText(s, 4, std::get<std::string>(*c.value));
            }
        }
        bool ok = bound && run(s);
        // Bindings point into `changes`; drop them before it can go away.
        sqlite3_clear_bindings(s);
        if (!ok) return failed();
    }
    if (!run(commit_)) return failed();
    return true;
}

void SqliteBackend::checkpoint() {
    if (!db_ || readOnly_) return;
    // TRUNCATE also gives the log's disk space back; it needs no other
    // connection reading, so fall back to what can be done without waiting.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY)
        rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Log::warning("Progress store: could not fold the write-ahead log into " + path_ + ": " + sqlite3_errmsg(db_));
}

}  // namespace eng
