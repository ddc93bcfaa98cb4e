#pragma once
// The progress store's file backend: one SQLite database in WAL mode. Only
// openStoreFile uses it directly; the rest of the game goes through
// ProgressStore.

#include <chrono>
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
// retried by the caller). Checkpoints run on a thread of their own with a
// connection of their own, so the frame never waits for the main file.
class SqliteBackend final : public StoreBackend {
public:
    enum class Failure {
        None,
        Unusable,     // not a store (damaged, foreign): move it aside
        Unavailable,  // may well be a good store we cannot reach now (locked, I/O error, permissions): leave it alone
    };
    struct Opened {
        std::unique_ptr<SqliteBackend> backend;  // set when failure is None
        Failure failure = Failure::None;
        // Why it failed; on success, a warning when the store cannot save (read-only file).
        std::string reason;
    };
    // Opens or creates the store at `path`; the parent folder must exist.
    // Nothing is written to an existing file before it has been validated.
    // `readOnly` opens without ever writing (the caller could not lock the store).
    static Opened open(const std::string& path, bool readOnly = false);

    // Stops the checkpoint thread, then closes; the last close folds the log in.
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    // The values read at open; later calls return an empty map.
    std::map<std::string, StoreValue> loadAll() override;
    bool commit(const std::vector<Change>& changes, std::string& error) override;
    void checkpoint() override;
    void finishCheckpoints() override;
    // True when commits cannot succeed (the file or its folder is read-only).
    bool readOnly() const { return readOnly_; }
    // Keeps a file descriptor (the store's lock) open until the store closes.
    void holdUntilClosed(int fd) { heldFd_ = fd; }

    // A log this many pages long asks for a checkpoint by itself, at most
    // once a second: a checkpoint slows the commits that run beside it.
    static constexpr int kCheckpointPages = 1000;
    static constexpr double kCheckpointIntervalSeconds = 1.0;
    // Rows written by one statement; a frame with more uses several in one transaction.
    static constexpr std::size_t kBatchRows = 16;

private:
    class Checkpointer;
    explicit SqliteBackend(std::string path);
    sqlite3_stmt* upsertStatement(std::size_t rows);
    sqlite3_stmt* eraseStatement(std::size_t rows);
    static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Prepared on first use, one per batch size (index = rows).
    std::vector<sqlite3_stmt*> upserts_;
    std::vector<sqlite3_stmt*> erases_;
    bool readOnly_ = false;
    int heldFd_ = -1;
    std::chrono::steady_clock::time_point lastAutoCheckpoint_{};
    std::map<std::string, StoreValue> loaded_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

}  // namespace eng
