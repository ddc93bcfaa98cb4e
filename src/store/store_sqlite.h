#pragma once
// The progress store's file backend: one SQLite database in WAL mode. Only
// openStoreFile uses it directly; the rest of the game goes through
// ProgressStore.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/progress.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// One open store file. Opening validates the whole file and reads every value,
// so a damaged or foreign file is found before anything is written to it.
// Frame commits never wait for a lock held elsewhere (they fail and are
// retried by the caller); only checkpoint() touches the main file.
class SqliteBackend final : public StoreBackend {
public:
    enum class Failure {
        None,
        Unusable,     // not a store (damaged, foreign, cannot be opened): move it aside
        Unavailable,  // may well be a good store we cannot reach now (locked, I/O error): leave it alone
    };
    struct Opened {
        std::unique_ptr<SqliteBackend> backend;  // set when failure is None
        Failure failure = Failure::None;
        // Why it failed; on success, a warning when the store cannot save (read-only file).
        std::string reason;
    };
    // Opens or creates the store at `path`; the parent folder must exist.
    // Nothing is written to an existing file before it has been validated.
    static Opened open(const std::string& path);

    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    // The values read at open; later calls return an empty map.
    std::map<std::string, StoreValue> loadAll() override;
    bool commit(const std::vector<Change>& changes, std::string& error) override;
    void checkpoint() override;

private:
    explicit SqliteBackend(std::string path) : path_(std::move(path)) {}

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    bool readOnly_ = false;
    std::map<std::string, StoreValue> loaded_;
};

}  // namespace eng
