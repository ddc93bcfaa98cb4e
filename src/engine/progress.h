#pragma once
// The progress store: a persistent map from text keys to 32-bit integers and
// strings. Reads are served from memory; writes are collected during a frame
// and committed together at the end of the frame (commitFrame), so a crash
// loses at most the last frame's writes and never half of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

using StoreValue = std::variant<std::int32_t, std::string>;

// Where the store keeps its values between runs.
class StoreBackend {
public:
    struct Change {
        std::string key;
        std::optional<StoreValue> value;  // empty: the key was deleted
    };
    virtual ~StoreBackend() = default;
    // All stored values, read once when the store opens.
    virtual std::map<std::string, StoreValue> loadAll() = 0;
    // Writes one frame's changes atomically (all or none). Returns false and
    // fills `error` when the write failed; the changes stay pending then.
    virtual bool commit(const std::vector<Change>& changes, std::string& error) = 0;
    // Moves the write-ahead log into the main file; called where a pause is natural.
    virtual void checkpoint() {}
};

class ProgressStore {
public:
    explicit ProgressStore(std::unique_ptr<StoreBackend> backend);
    // Commits what is pending, then checkpoints.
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
    // engine calls it at the end of every frame; a frame without writes costs nothing.
    void commitFrame();
    // Folds the write-ahead log back into the file (scene loads, quitting).
    // Pending writes stay pending: committing them here would split a frame.
    void checkpoint();
    // Number of keys with writes waiting for commitFrame() (repeated writes
    // of a key in one frame count once; a failed commit keeps them waiting).
    std::size_t pendingWrites() const { return pending_.size(); }
    // The last commit error, empty when the last commit succeeded. Each new
    // error is logged once, not on every frame that retries.
    const std::string& lastError() const { return lastError_; }

private:
    void queue(const std::string& key, std::optional<StoreValue> value);
    bool acceptable(const std::string& key, std::size_t valueBytes) const;

    std::unique_ptr<StoreBackend> backend_;
    std::map<std::string, StoreValue> values_;
    std::vector<StoreBackend::Change> pending_;
    std::unordered_map<std::string, std::size_t> pendingIndex_;  // key -> its entry in pending_
    std::string lastError_;
};

}  // namespace eng
