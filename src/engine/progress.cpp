// ProgressStore keeps every value in memory and queues one change per key
// until the end of the frame, so a frame reaches the backend as one batch no
// matter how often the game rewrites a key. The invariant that makes the
// shortcuts safe: `values_` is always the backend's content plus `pending_`,
// even after a failed commit, so a write equal to `values_` changes nothing.

#include "engine/progress.h"

#include <string_view>
#include <utility>

#include "engine/log.h"

namespace eng {

namespace {

// Starts empty and reports every commit as done, so the store's pending list still empties each
// frame and no save error is ever raised.
class MemoryBackend final : public StoreBackend {
public:
    std::map<std::string, StoreValue> loadAll() override { return {}; }
    bool commit(const std::vector<Change>&, std::string&) override { return true; }
};

// Cuts by bytes: a key of 60 is shown whole, one of 61 as its first 60 and "...", so a refused
// huge key cannot flood the log.
std::string shown(const std::string& key) {
    constexpr std::size_t kShown = 60;
    return "'" + (key.size() > kShown ? key.substr(0, kShown) + "..." : key) + "'";
}

}  // namespace

ProgressStore::ProgressStore(std::unique_ptr<StoreBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) {
        Log::error("Progress store: created without a backend; values are kept in memory only");
        backend_ = std::make_unique<MemoryBackend>();
    }
    values_ = backend_->loadAll();
}

ProgressStore::~ProgressStore() { saveNow(); }

std::unique_ptr<ProgressStore> ProgressStore::inMemory() {
    return std::make_unique<ProgressStore>(std::make_unique<MemoryBackend>());
}

// The limit is inclusive. Callers check before touching `values_`, so a refused write leaves both
// the old value and the queue as they were.
bool ProgressStore::acceptable(const std::string& key, std::size_t valueBytes) const {
    if (key.size() <= kMaxTextBytes && valueBytes <= kMaxTextBytes) return true;
    Log::error("Progress store: refused to write key " + shown(key) + ": " +
               (key.size() > kMaxTextBytes ? "the key" : "the string") + " is longer than " +
               std::to_string(kMaxTextBytes) + " bytes");
    return false;
}

std::int32_t ProgressStore::readInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    // No conversion between kinds: a key holding the string "12" reads as 0 here.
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
    // Variant equality also compares the kind held, so writing 0 over the string "0" still counts
    // as a change.
    if (it != values_.end() && it->second == StoreValue(value)) return;
    values_.insert_or_assign(key, value);
    queue(key, value);
}

void ProgressStore::writeString(const std::string& key, const std::string& value) {
    if (!acceptable(key, value.size())) return;
    auto it = values_.find(key);
    if (it != values_.end()) {
        const auto* s = std::get_if<std::string>(&it->second);
        if (s && *s == value) return;
    }
    values_.insert_or_assign(key, value);
    queue(key, value);
}

void ProgressStore::deleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    queue(key, std::nullopt);
}

void ProgressStore::queue(const std::string& key, std::optional<StoreValue> value) {
    // The size is taken before the push, so it is the new entry's position. Writing A, B, A leaves
    // A at 0 with its latest value and B at 1. Entries are never removed singly, only all at once
    // with the index, so stored positions stay right.
    auto [it, added] = pendingIndex_.try_emplace(key, pending_.size());
    if (added)
        pending_.push_back({key, std::move(value)});
    else
        pending_[it->second].value = std::move(value);
}

void ProgressStore::commitFrame() {
    if (pending_.empty()) return;
    std::string error;
    // On failure `pending_` and its index are left alone, so later writes to the same keys replace
    // the waiting values and the next call sends the merged batch.
    if (backend_->commit(pending_, error)) {
        pending_.clear();
        pendingIndex_.clear();
        if (!lastError_.empty()) {
            Log::info("Progress store: saving works again");
            if (alert_) alert_("progress is being saved again");
        }
        lastError_.clear();
        return;
    }
    // An empty `lastError_` means the last commit succeeded, so a failure without a message needs
    // a text of its own.
    if (error.empty()) error = "Progress store: saving failed";
    if (error != lastError_) {
        Log::error(error);
        // Must be set before the alert, because saveProblem() reads `lastError_`.
        lastError_ = std::move(error);
        if (alert_) alert_("progress is not being saved (" + saveProblem() + "); trying again every frame");
        return;
    }
    lastError_ = std::move(error);
}

void ProgressStore::checkpoint() { backend_->checkpoint(); }

bool ProgressStore::saveNow() {
    // Commits first, so the wait that follows comes after the last writes are handed over. The
    // result reflects only whether the commit emptied the queue.
    commitFrame();
    backend_->finishCheckpoints();
    return pending_.empty();
}

std::string ProgressStore::saveProblem() const {
    constexpr std::string_view kPrefix = "Progress store: ";
    std::string_view e = lastError_;
    if (e.substr(0, kPrefix.size()) == kPrefix) e.remove_prefix(kPrefix.size());
    return std::string(e);
}

std::string ProgressStore::unsavedSummary() const {
    constexpr std::size_t kNamed = 5;
    std::string s;
    for (std::size_t i = 0; i < pending_.size() && i < kNamed; ++i) {
        // " and " comes only before the very last pending key: three keys give "'A', 'B' and 'C'".
        // With eight, the five named are joined by commas and " and 3 more keys" follows.
        if (i) s += i + 1 == pending_.size() ? " and " : ", ";
        s += shown(pending_[i].key);
    }
    if (pending_.size() > kNamed) {
        std::size_t more = pending_.size() - kNamed;
        s += " and " + std::to_string(more) + (more == 1 ? " more key" : " more keys");
    }
    return s;
}

}  // namespace eng
