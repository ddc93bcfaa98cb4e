#pragma once
// The progress store: a persistent map from text keys to 32-bit integers and
// strings. Reads are served from memory; writes are collected during a frame
// and committed together at the end of the frame (commitFrame), so a crash
// loses at most the last frame's writes and never half of them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

using StoreValue = std::variant<std::int32_t, std::string>;

// Where the store keeps its values between runs. Every call is made on the
// main thread; commit and checkpoint are made inside frames and must not wait
// on the disk for long.
class StoreBackend {
public:
    struct Change {
        std::string key;
        std::optional<StoreValue> value;  // empty: the key was deleted
    };
    virtual ~StoreBackend() = default;
    // All stored values, read once when the store opens.
    virtual std::map<std::string, StoreValue> loadAll() = 0;
    // Writes one frame's changes atomically (all or none); each key appears
    // at most once. Returns false and fills `error` when the write failed;
    // the changes stay pending then.
    virtual bool commit(const std::vector<Change>& changes, std::string& error) = 0;
    // Asks for the write-ahead log to be folded into the main file. Returns
    // at once: the work happens away from the frame.
    virtual void checkpoint() {}
    // Waits until the checkpoints asked for so far have run (quitting, tests).
    virtual void finishCheckpoints() {}
};

// The game's saved state as the game sees it: every value in memory, the
// writes of the current frame waiting for commitFrame, and what is known
// about saving (failing or not) for the player to be told.
class ProgressStore {
public:
    explicit ProgressStore(std::unique_ptr<StoreBackend> backend);
    // Commits what is pending and lets the backend finish its checkpoints.
    ~ProgressStore();

    // A store that keeps nothing between runs (tests, or a fallback).
    static std::unique_ptr<ProgressStore> inMemory();

    // Longest key or string value accepted; longer writes are refused with an error.
    static constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;

    // Writes take effect for reads at once. Writing the value a key already
    // holds, or deleting an absent key, queues nothing.
    std::int32_t readInt(const std::string& key) const;  // absent, or a string: 0
    void writeInt(const std::string& key, std::int32_t value);
    std::string readString(const std::string& key) const;  // absent, or an int: ""
    void writeString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    // Every key with its value, in key order (tools, the overlay, recordings).
    const std::map<std::string, StoreValue>& values() const { return values_; }
    void deleteKey(const std::string& key);

    // Commits the writes made since the last commit in one transaction. The
    // engine calls it at the end of every frame; a frame without writes costs
    // nothing. A failed commit keeps its writes and they are retried with the
    // next frame's.
    void commitFrame();
    // Asks for the write-ahead log to be folded back into the file (scene
    // loads); returns at once, no frame waits for it. Pending writes stay
    // pending: committing them here would split a frame.
    void checkpoint();
    // Commits what is pending and waits for the checkpoints asked for; for
    // quitting and tests, never inside a frame. True when nothing is left unsaved.
    bool saveNow();
    // Number of keys with writes waiting for commitFrame() (repeated writes
    // of a key in one frame count once; a failed commit keeps them waiting).
    std::size_t pendingWrites() const { return pending_.size(); }
    // The last commit error, empty when the last commit succeeded. Each new
    // error is logged once, not on every frame that retries.
    const std::string& lastError() const { return lastError_; }
    // True while progress is not being saved: writes are waiting and the
    // last attempt to commit them failed. What a window shows as a notice.
    bool notSaving() const { return !lastError_.empty() && !pending_.empty(); }
    // lastError() without its "Progress store: " prefix, for the player.
    std::string saveProblem() const;
    // The keys whose writes are not saved yet, for the message at exit:
    // "Coins, Level and 3 more keys".
    std::string unsavedSummary() const;
    // Called with a line for the player each time saving starts failing
    // (once per new error) and when it works again; the program prints it
    // even when the log is quiet. Called on the main thread.
    void setAlert(std::function<void(const std::string&)> alert) { alert_ = std::move(alert); }

private:
    void queue(const std::string& key, std::optional<StoreValue> value);
    bool acceptable(const std::string& key, std::size_t valueBytes) const;

    std::unique_ptr<StoreBackend> backend_;
    std::map<std::string, StoreValue> values_;
    std::vector<StoreBackend::Change> pending_;
    std::unordered_map<std::string, std::size_t> pendingIndex_;  // key -> its entry in pending_
    std::string lastError_;
    std::function<void(const std::string&)> alert_;
};

}  // namespace eng
