/*
 * Exercises the progress store from the outside: its value rules in memory, its per-frame batching
 * against a scripted backend, and its file form under locks, full disks, kills, damaged files and
 * missing permissions. Most file tests write through one store, close it, then open the same path
 * again and compare, so closing must come before reopening because a path already open is refused.
 * Tests that need a second process fork and talk to the child over pipes, with the child leaving
 * through _exit. Log lines are shared by the whole process, so tests that count them clear the log
 * first.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// Owns one directory for the length of a scope. Copying is disabled because two owners would both
// delete the same tree.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "busgame-store-XXXXXX").string();
        // mkdtemp overwrites the trailing XXXXXX in place, so it needs the string's own writable
        // buffer, and tmpl holds the real name afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload does not report a failed removal by throwing, which matters
        // inside a destructor. Whatever could not be deleted simply stays behind.
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so a
// comparison against "" does not prove that the file exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary destroyed at the end of this statement, so the bytes are flushed
    // and the file is closed before the caller's next step reads or opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// mt19937 is fully specified by the standard, so a given seed gives the same bytes on every run
// and a failure can be repeated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Counts matching error lines since the last Log::clear(). A line counts once however often the
// text occurs in it.
int errorsContaining(std::string_view part) {
    int n = 0;
    for (const auto& line : Log::lines())
        if (line.level == LogLevel::Error && line.text.find(part) != std::string::npos) ++n;
    return n;
}

// Runs SQL on a file through a connection of its own, standing in for another
// program (or a hand-made file).
class Sql {
public:
    // The file is created when it does not exist, which the makers of foreign databases below
    // depend on. Even a failed open leaves a handle that has to be closed, so the destructor
    // closes it in either case.
    explicit Sql(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~Sql() { sqlite3_close(db_); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    void run(const char* sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        // ASSERT_EQ needs a function returning void, and a failure returns from run() only: the
        // calling test is marked failed but carries on.
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }

private:
    sqlite3* db_ = nullptr;
};

// Opens a store and expects no complaint and no file moved aside. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value, so the result can still be null and callers
// that go on to use it may want to assert it.
std::unique_ptr<ProgressStore> openClean(const std::string& path) {
    auto r = openStoreFile(path);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.movedTo, "");
    return std::move(r.store);
}

// ---------------------------------------------------------------- values

TEST(ProgressStoreValues, AbsentAndOtherTypeReadAsAbsent) {
    auto store = ProgressStore::inMemory();
    EXPECT_EQ(store->readInt("Coins"), 0);
    EXPECT_EQ(store->readString("Coins"), "");
    EXPECT_FALSE(store->hasKey("Coins"));

    store->writeInt("Coins", 250);
    store->writeString("LastRewardTime", "2024-01-01 10:00:00");
    EXPECT_EQ(store->readInt("Coins"), 250);
    // A value of the other type reads as that type's default, 0 or "", exactly like a missing key.
    // Only hasKey() tells the two apart.
    EXPECT_EQ(store->readString("Coins"), "");
    EXPECT_EQ(store->readInt("LastRewardTime"), 0);
    EXPECT_EQ(store->readString("LastRewardTime"), "2024-01-01 10:00:00");
    EXPECT_TRUE(store->hasKey("Coins"));
    EXPECT_FALSE(store->hasKey("coins")) << "keys are case-sensitive";

    // Writing the other type replaces the value rather than keeping both.
    store->writeString("Coins", "many");
    EXPECT_EQ(store->readInt("Coins"), 0);
    EXPECT_EQ(store->readString("Coins"), "many");

    // An empty string is a present key, unlike an absent one.
    store->writeString("Empty", "");
    EXPECT_TRUE(store->hasKey("Empty"));

    store->deleteKey("Coins");
    // Deleting a key that was never written must be harmless.
    store->deleteKey("NeverWritten");
    EXPECT_FALSE(store->hasKey("Coins"));
    EXPECT_EQ(store->readString("Coins"), "");
}

TEST(ProgressStoreValues, OversizedWritesAreRefusedAndKeepTheOldValue) {
    auto store = ProgressStore::inMemory();
    store->writeString("Name", "old");
    // Empties the pending list, so the zero checked further down shows that the refused writes
    // queued nothing.
    store->commitFrame();
    Log::clear();

    // The limit is inclusive and holds for keys as well as values: one byte over is refused with a
    // logged error, while exactly kMaxTextBytes is accepted at the end of the test.
    store->writeString("Name", std::string(ProgressStore::kMaxTextBytes + 1, 'x'));
    store->writeInt(std::string(ProgressStore::kMaxTextBytes + 1, 'k'), 1);
    EXPECT_EQ(store->readString("Name"), "old");
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(errorsContaining("refused to write key"), 2);

    store->writeString("Name", std::string(ProgressStore::kMaxTextBytes, 'x'));
    EXPECT_EQ(store->readString("Name").size(), ProgressStore::kMaxTextBytes);
}

// ---------------------------------------------------------------- frames

// Records what reaches the backend; fails while `failures` has entries.
struct ScriptedBackend : StoreBackend {
    // Borrowed from the test, which declares the vector before the store so that it outlives the
    // backend.
    std::vector<std::vector<Change>>* commits;
    std::vector<std::string> failures;
    ScriptedBackend(std::vector<std::vector<Change>>* c, std::vector<std::string> f)
        : commits(c), failures(std::move(f)) {}
    // Gives the store one value that was there before it started, so tests can check loading and
    // have a stored key to delete.
    std::map<std::string, StoreValue> loadAll() override { return {{"Old", std::int32_t{7}}}; }
    bool commit(const std::vector<Change>& changes, std::string& error) override {
        // Recorded before success or failure is decided, so the vector counts attempts and not
        // only commits that worked.
        commits->push_back(changes);
        if (failures.empty()) return true;
        error = failures.front();
        // Each failing call uses up one entry, so the length of the list is the number of commits
        // that fail before the first success.
        failures.erase(failures.begin());
        return false;
    }
};

// Drops the order of the batch so that tests depend only on its contents, and fails if one batch
// names a key twice.
std::map<std::string, std::optional<StoreValue>> asMap(const std::vector<StoreBackend::Change>& changes) {
    std::map<std::string, std::optional<StoreValue>> m;
    for (const auto& c : changes) EXPECT_TRUE(m.emplace(c.key, c.value).second) << "key sent twice: " << c.key;
    return m;
}

TEST(ProgressStoreFrames, OneBatchPerFrameHoldingTheLastWriteOfEachKey) {
    std::vector<std::vector<StoreBackend::Change>> commits;
    ProgressStore store(std::make_unique<ScriptedBackend>(&commits, std::vector<std::string>{}));
    EXPECT_EQ(store.readInt("Old"), 7);

    store.commitFrame();
    EXPECT_TRUE(commits.empty()) << "a frame without writes reaches the backend";

    store.writeInt("a", 1);
    store.writeInt("a", 2);
    store.writeString("b", "x");
    store.writeString("a", "s");
    store.writeInt("c", 5);
    store.deleteKey("Old");
    // Six operations touch four keys: a, b, c and Old. The three writes to a collapse into the
    // last one, the string "s".
    EXPECT_EQ(store.pendingWrites(), 4u);
    store.commitFrame();
    ASSERT_EQ(commits.size(), 1u);
    using V = std::optional<StoreValue>;
    // A change without a value stands for a deletion, as for Old here.
    EXPECT_EQ(asMap(commits[0]), (std::map<std::string, V>{{"a", StoreValue("s")},
                                                           {"b", StoreValue("x")},
                                                           {"c", StoreValue(std::int32_t{5})},
                                                           {"Old", std::nullopt}}));
    EXPECT_EQ(store.pendingWrites(), 0u);

    // Rewriting what is already there, or deleting what is gone, is no write.
    store.writeString("a", "s");
    store.writeInt("c", 5);
    store.deleteKey("Old");
    store.commitFrame();
    EXPECT_EQ(commits.size(), 1u);
    // ...but the same number as a string is a different value.
    store.writeString("c", "5");
    store.commitFrame();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(asMap(commits[1]), (std::map<std::string, V>{{"c", StoreValue("5")}}));
}

TEST(ProgressStoreFrames, FailedCommitKeepsChangesAndLogsEachNewFailureOnce) {
    Log::clear();
    std::vector<std::vector<StoreBackend::Change>> commits;
    // Six failures cover the calls below exactly: three frames fail with the first text, then two
    // frames and the first saveNow() with the second. The seventh attempt, the second saveNow(),
    // succeeds.
    ProgressStore store(std::make_unique<ScriptedBackend>(
        &commits, std::vector<std::string>{"Progress store: disk full", "Progress store: disk full",
                                           "Progress store: disk full", "locked", "locked", "locked"}));
    std::vector<std::string> alerts;
    store.setAlert([&](const std::string& line) { alerts.push_back(line); });
    EXPECT_FALSE(store.notSaving());
    store.writeInt("Coins", 100);
    store.writeInt("Bus2", 1);
    for (int frame = 0; frame < 3; ++frame) store.commitFrame();
    EXPECT_EQ(store.lastError(), "Progress store: disk full");
    // Three failed frames with the same text give one log line. A store that logged each retry
    // would add a line per frame for as long as the trouble lasts.
    EXPECT_EQ(errorsContaining("disk full"), 1);
    EXPECT_EQ(store.readInt("Coins"), 100) << "a failed commit must not lose the value in memory";
    EXPECT_EQ(store.pendingWrites(), 2u);
    EXPECT_TRUE(store.notSaving());
    // The alert carries the backend's text without its "Progress store: " prefix, while
    // lastError() keeps the text whole.
    EXPECT_EQ(alerts, (std::vector<std::string>{"progress is not being saved (disk full); trying again every frame"}));
    // Keys are named in the order they first became pending, not alphabetically. Coins is written
    // again below and still comes first.
    EXPECT_EQ(store.unsavedSummary(), "'Coins' and 'Bus2'");

    // The next frame's writes join the ones still waiting.
    store.writeInt("Coins", 90);
    store.writeInt("Level", 3);
    store.commitFrame();
    store.commitFrame();
    EXPECT_EQ(errorsContaining("locked"), 1);
    EXPECT_FALSE(store.saveNow()) << "quitting with writes that failed is not a clean exit";
    EXPECT_EQ(store.unsavedSummary(), "'Coins', 'Bus2' and 'Level'");
    EXPECT_TRUE(store.saveNow());
    EXPECT_EQ(store.lastError(), "");
    EXPECT_FALSE(store.notSaving());
    // One alert for each of the two different failures and one for the recovery, although seven
    // commits were tried.
    EXPECT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts.back(), "progress is being saved again");
    EXPECT_TRUE(Log::has(LogLevel::Info, "Progress store: saving works again"));
    using V = std::optional<StoreValue>;
    // The batch that finally succeeds holds everything from the failed frames, each key once, with
    // Coins at its latest value of 90 rather than 100.
    EXPECT_EQ(asMap(commits.back()), (std::map<std::string, V>{{"Coins", StoreValue(std::int32_t{90})},
                                                               {"Bus2", StoreValue(std::int32_t{1})},
                                                               {"Level", StoreValue(std::int32_t{3})}}));
    EXPECT_EQ(store.pendingWrites(), 0u);
}

// ---------------------------------------------------------------- file store

class StoreFile : public ::testing::Test {
protected:
    void SetUp() override { Log::clear(); }
    // Must stay declared before path, whose initializer uses it. The folders in path do not exist
    // yet, so opening the store has to create them.
    TempDir dir;
    std::string path = dir / "nested/folder/progress.db";
};

TEST_F(StoreFile, ValuesSurviveClosingAndReopening) {
    auto key = [](int i) {
        std::string k = "k";
        k += std::to_string(i);
        return k;
    };
    // The length is given because the text contains a NUL, at which a plain C string would end: 3
    // letters, the NUL, 7 more characters and a two-byte UTF-8 letter make 13 bytes.
    const std::string odd("nul\0inside \xc3\xa9", 13);
    {
        auto store = openClean(path);
        ASSERT_TRUE(store);
        store->writeInt("Min", std::numeric_limits<std::int32_t>::min());
        store->writeInt("Max", std::numeric_limits<std::int32_t>::max());
        store->writeInt("Gone", 1);
        store->writeInt("Flip", 12);
        store->writeString("Odd", odd);
        store->writeString("", "empty key");
        store->commitFrame();
        // Gone and Flip were committed by the previous frame, so this frame has to remove and
        // retype stored rows rather than just change pending writes.
        store->deleteKey("Gone");
        store->writeString("Flip", "now a string");
        store->commitFrame();
        // Frames larger than one statement's batch, with deletes among the writes.
        for (int i = 0; i < 40; ++i) store->writeInt(key(i), i);
        store->commitFrame();
        // Every third key goes, 14 of the 40, and the other 26 change from a number to a string.
        // The negated number makes the value differ from its key: k5 holds "k-5".
        for (int i = 0; i < 40; ++i) {
            if (i % 3 == 0)
                store->deleteKey(key(i));
            else
                store->writeString(key(i), key(-i));
        }
        store->commitFrame();
        ASSERT_EQ(store->lastError(), "");
        store->writeInt("Unflushed", 5);  // left for the destructor
    }
    // The first store was destroyed with its scope. While it was open, this path would have been
    // refused.
    auto store = openClean(path);
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0)
            EXPECT_FALSE(store->hasKey(key(i))) << i;
        else
            EXPECT_EQ(store->readString(key(i)), key(-i)) << i;
    }
    ASSERT_TRUE(store);
    EXPECT_EQ(store->readInt("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->readInt("Max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_FALSE(store->hasKey("Gone"));
    EXPECT_EQ(store->readInt("Flip"), 0);
    EXPECT_EQ(store->readString("Flip"), "now a string");
    EXPECT_EQ(store->readString("Odd"), odd);
    EXPECT_EQ(store->readString(""), "empty key");
    EXPECT_EQ(store->readInt("Unflushed"), 5);
}

TEST_F(StoreFile, CheckpointFoldsTheLogIntoTheMainFileOnItsOwnThread) {
    auto store = openClean(path);
    ASSERT_TRUE(store);
    // A copy of the main file alone shows what has been checkpointed.
    auto checkpointed = [&] {
        // The copy leaves out the "-wal" file beside the original, so frames that are only in the
        // log are absent from it.
        std::string copy = dir / "copy.db";
        fs::remove(copy);
        writeBytes(copy, readBytes(path));
        // The temporary store closes at the end of this statement, so the next call can delete and
        // replace the copy. A key that has not reached the main file reads as 0.
        return openClean(copy)->readInt("Frame");
    };
    for (int i = 1; i <= 300; ++i) {
        store->writeInt("Frame", i);
        store->commitFrame();
    }
    EXPECT_EQ(checkpointed(), 0) << "a commit must not checkpoint";
    store->checkpoint();
    // The copy is taken straight afterwards, so the test relies on saveNow() not returning until
    // the requested checkpoint is done. Otherwise the check would race with the other thread.
    EXPECT_TRUE(store->saveNow());
    EXPECT_EQ(checkpointed(), 300);

    // Once a checkpoint has copied the log, the next commit starts it again
    // from its beginning: play with a checkpoint now and then keeps it small.
    const auto logSize = [&] { return fs::file_size(path + "-wal"); };
    std::uintmax_t largest = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 50; ++i) {
            // The last value written is 1000 * 19 + 49 = 19049, which the main file must hold
            // after the final round.
            store->writeInt("Frame", 1000 * round + i);
            // The text changes only from round to round. Within a round the other 49 writes repeat
            // what is there and are no change, so those frames carry Frame alone.
            store->writeString("Round", std::string(3000, static_cast<char>('a' + round)));
            store->commitFrame();
            ASSERT_EQ(store->lastError(), "");
        }
        store->checkpoint();
        store->saveNow();
        largest = std::max(largest, logSize());
    }
    // The first 300 frames took the log to 1.2 MB, a round takes about 0.6 MB:
    // twenty rounds in one log would be 12 MB.
    EXPECT_LT(largest, std::uintmax_t{2} << 20) << "the log was never started again";
    store->saveNow();
    EXPECT_EQ(checkpointed(), 19049);

    store->writeInt("Frame", 1101);
    store.reset();
    EXPECT_EQ(checkpointed(), 1101) << "closing commits and checkpoints";
    // SQLite removes the log when the last connection closes cleanly, so its absence shows that no
    // connection was left open.
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

TEST_F(StoreFile, CommitWhileAnotherProgramHoldsTheLockFailsThenRecovers) {
    auto store = openClean(path);
    ASSERT_TRUE(store);
    {
        Sql other(path);
        // Takes SQLite's write lock at once, without changing anything, so the store's commits
        // fail while its values in memory stay usable.
        other.run("BEGIN IMMEDIATE");
        store->writeInt("Coins", 10);
        store->writeString("Owned", "bus1");
        for (int frame = 0; frame < 3; ++frame) store->commitFrame();
        EXPECT_NE(store->lastError().find("locked"), std::string::npos) << store->lastError();
        EXPECT_EQ(errorsContaining("could not save to " + path), 1);
        EXPECT_EQ(store->pendingWrites(), 2u);
        EXPECT_EQ(store->readInt("Coins"), 10);
        other.run("ROLLBACK");
    }
    store->commitFrame();
    EXPECT_EQ(store->lastError(), "");
    // Closed on a line of its own: in the assignment below, openClean() runs before the old store
    // is destroyed, and would be refused while that store holds the path.
    store.reset();
    store = openClean(path);
    EXPECT_EQ(store->readInt("Coins"), 10);
    EXPECT_EQ(store->readString("Owned"), "bus1");
}

// Files may not grow past the limit while it is set; stands in for a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write past
        // the limit fails with an error that the store can handle.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = saved_;
        // Only the soft limit is lowered. The hard limit stays, so an unprivileged process may
        // raise the soft one again in lift().
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() { lift(); }
    void lift() {
        // lift() runs both when a test calls it and again from the destructor, and must restore
        // only once. The limit covers the whole process, so leaving it set would disturb later
        // tests.
        if (lifted_) return;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
        lifted_ = true;
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
    bool lifted_ = false;
};

TEST_F(StoreFile, CommitThatCannotBeWrittenKeepsTheFrameForLater) {
    auto store = openClean(path);
    ASSERT_TRUE(store);
    store->writeInt("Coins", 1);
    store->commitFrame();

    // Twice the 256 KiB limit set below, so this value alone cannot fit into any file while the
    // limit holds.
    const std::string big(std::size_t{512} * 1024, 'b');
    {
        FileSizeLimit limit(rlim_t{256} * 1024);
        store->writeString("Big", big);
        store->writeInt("Coins", 2);
        store->commitFrame();
        EXPECT_NE(store->lastError(), "");
        // Coins alone would have fitted, but a frame is saved whole or not at all, so both changes
        // go on waiting.
        EXPECT_EQ(store->pendingWrites(), 2u);
        EXPECT_EQ(store->readString("Big"), big);
        limit.lift();
        store->commitFrame();
        EXPECT_EQ(store->lastError(), "");
    }
    store.reset();
    store = openClean(path);
    EXPECT_EQ(store->readString("Big"), big);
    EXPECT_EQ(store->readInt("Coins"), 2);
}

// ---------------------------------------------------------------- crash safety

std::string blobFor(std::int32_t frame) {
    // Several pages long, so a frame spans more than one page of the file.
    std::string unit = "frame " + std::to_string(frame) + ";";
    // The text depends on the frame number alone, so the parent can work out what a given frame
    // must have stored. For frame 1 the unit is 8 bytes and 1125 copies reach 9000.
    std::string s;
    while (s.size() < 9000) s += unit;
    return s;
}

// Child: commits frames as fast as it can, reporting each one after its commit.
[[noreturn]] void runFrames(const std::string& path, int reportFd) {
    auto r = openStoreFile(path);
    // _exit skips the exit handlers and stream buffers inherited from the parent across fork. The
    // codes 2, 3 and 4 tell which step failed, and show up in the status the parent prints.
    if (!r.problem.empty()) _exit(2);
    for (std::int32_t frame = 1;; ++frame) {
        // The same number goes in under a, b and c with other writes in between, so a frame saved
        // only in part would leave them unequal. The key "odd" comes and goes to cover deletions
        // too.
        r.store->writeInt("a", frame);
        r.store->writeString("s", "frame " + std::to_string(frame));
        r.store->writeInt("b", frame);
        r.store->writeString("blob", blobFor(frame));
        if (frame % 2)
            r.store->writeInt("odd", 1);
        else
            r.store->deleteKey("odd");
        r.store->writeInt("c", frame);
        r.store->commitFrame();
        if (!r.store->lastError().empty()) _exit(3);
        // The kill points at 40, 120 and 400 frames come after at least one of these requests, so
        // recovery is also tried once checkpoints are in play.
        if (frame % 25 == 0) r.store->checkpoint();
        // Sent only once the commit has succeeded, so each number in the pipe is a promise that
        // the frame is in the store. A write this small goes into a pipe whole, so the parent does
        // not see half a number.
        if (write(reportFd, &frame, sizeof frame) != sizeof frame) _exit(4);
    }
}

TEST(StoreCrash, KilledMidRunKeepsWholeFramesOnly) {
    struct KillPoint {
        // Number of frames the parent must have heard of before it kills the child.
        int afterFrames;
        // Extra delay during which the child keeps committing, so the kill can land at various
        // points inside a frame.
        int extraMicros;
    };
    for (KillPoint kp :
         {KillPoint{1, 0}, KillPoint{3, 150}, KillPoint{40, 0}, KillPoint{120, 700}, KillPoint{400, 2500}}) {
        SCOPED_TRACE("kill after " + std::to_string(kp.afterFrames) + " frames + " + std::to_string(kp.extraMicros) +
                     " us");
        TempDir dir;
        const std::string path = dir / "progress.db";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            runFrames(path, fds[1]);
        }
        // The parent must give up its own write end, or the read loop after the kill would not see
        // the end of the pipe and would wait forever.
        close(fds[1]);
        std::int32_t reported = 0, frame = 0;
        while (reported < kp.afterFrames && read(fds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
        if (kp.extraMicros) usleep(kp.extraMicros);
        kill(child, SIGKILL);
        int status = 0;
        // Once the child has been reaped its reports are all in the pipe and it holds nothing
        // open. The loop below then collects the ones sent between the last read and the kill.
        waitpid(child, &status, 0);
        while (read(fds[0], &frame, sizeof frame) == sizeof frame) reported = frame;
        close(fds[0]);
        // The child loops until killed, so a normal exit means that its store failed with one of
        // the codes in runFrames().
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, status " << status;
        ASSERT_GE(reported, kp.afterFrames);

        auto r = openStoreFile(path);
        EXPECT_EQ(r.problem, "");
        ASSERT_TRUE(r.store);
        std::int32_t a = r.store->readInt("a");
        // Every frame reported was committed; at most the one in flight follows it.
        EXPECT_GE(a, reported);
        // If 41 was the last report, both 41 and 42 are right: the kill may fall after the commit
        // of frame 42 but before its report.
        EXPECT_LE(a, reported + 1);
        EXPECT_EQ(r.store->readInt("b"), a);
        EXPECT_EQ(r.store->readInt("c"), a);
        EXPECT_EQ(r.store->readString("s"), "frame " + std::to_string(a));
        EXPECT_EQ(r.store->readString("blob"), blobFor(a));
        EXPECT_EQ(r.store->hasKey("odd"), a % 2 == 1);
    }
}

// ---------------------------------------------------------------- unusable files

struct BadFile {
    const char* name;
    // Called with a path whose folder exists but where there is no file yet.
    std::function<void(const std::string& path)> make;
};

// The entries get steadily closer to a real store, so each has to be caught by a later check than
// a look at the first bytes. The second is 16 bytes of genuine SQLite header text plus 8176 random
// ones, the same 8192 bytes as the first.
const BadFile kBadFiles[] = {
    {"random bytes", [](const std::string& p) { writeBytes(p, randomBytes(8192, 1)); }},
    {"SQLite header over garbage",
     [](const std::string& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + randomBytes(8176, 2)); }},
    {"database of another program",
     [](const std::string& p) {
         Sql db(p);
         db.run("CREATE TABLE users (name TEXT); INSERT INTO users VALUES ('ann')");
     }},
    {"our mark on the wrong table",
     [](const std::string& p) {
         Sql db(p);
         // Both identifying numbers are set here, so the file can be told from a store only by
         // looking at the table itself.
         db.run(
             "PRAGMA application_id = 1114993479; PRAGMA user_version = 1;"
             "CREATE TABLE progress (key TEXT PRIMARY KEY, value)");
     }},
    {"damaged store",
     [](const std::string& p) {
         {
             // The inner scope closes the store, which folds its log into the main file. Only then
             // does readBytes() see all 2000 rows.
             auto store = openStoreFile(p).store;
             for (int i = 0; i < 2000; ++i) store->writeString("key" + std::to_string(i), std::string(40, 'v'));
         }
         std::string bytes = readBytes(p);
         ASSERT_GT(bytes.size(), 12u * 4096);
         constexpr std::size_t kPage = 4096;
         // Overwrites pages 2 to 9, bytes 4096 to 36863, and keeps the length. The first page,
         // with the header and the schema, stays intact, so the file still looks like a store
         // until its contents are checked.
         bytes.replace(kPage, 8 * kPage, randomBytes(8 * kPage, 3));
         writeBytes(p, bytes);
     }},
};

TEST_F(StoreFile, UnusableFileIsMovedAsideUnchangedAndAFreshStoreStarts) {
    // The inner replacement puts a backslash before the characters in the path that mean something
    // in a regex, such as the dot in "progress.db". What follows accepts names like
    // ".corrupt-20240101-100000", with "-1" or another number at the end if that name was taken.
    const std::regex movedName(std::regex_replace(path, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                               R"(\.corrupt-\d{8}-\d{6}(-\d+)?)");
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        Log::clear();
        // Clears the previous round's store and moved copy, so each bad file starts in an empty
        // folder.
        fs::remove_all(dir.path() / "nested");
        fs::create_directories(fs::path(path).parent_path());
        bad.make(path);
        // Drops side files that the maker may have left, so the main file is judged alone.
        for (const char* s : {"-wal", "-shm"}) fs::remove(path + s);
        const std::string before = readBytes(path);

        auto r = openStoreFile(path);
        ASSERT_TRUE(r.store);
        EXPECT_TRUE(std::regex_match(r.movedTo, movedName)) << r.movedTo;
        EXPECT_EQ(readBytes(r.movedTo), before);
        EXPECT_NE(r.problem.find(path), std::string::npos) << r.problem;
        EXPECT_NE(r.problem.find(r.movedTo), std::string::npos) << r.problem;
        EXPECT_EQ(errorsContaining(r.movedTo), 1);

        r.store->writeInt("Coins", 3);
        r.store.reset();
        // openClean() also checks that the replacement is accepted as a proper store and is not
        // moved aside in its turn.
        EXPECT_EQ(openClean(path)->readInt("Coins"), 3);
    }
}

TEST_F(StoreFile, MovingAsideNeverReplacesAnEarlierCopyAndTakesTheLogAlong) {
    fs::create_directories(fs::path(path).parent_path());
    // Claim the names the next few seconds would produce.
    std::vector<std::string> claimed;
    // Names for the current second and the two after it are taken, so the move still meets an
    // existing name if the clock ticks on before the store is opened.
    for (int s = 0; s < 3; ++s) {
        std::time_t t = std::time(nullptr) + s;
        std::tm tm{};
        // The stamp is in local time. With UTC the claimed names would miss the ones the store
        // picks wherever the two differ.
        localtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        claimed.push_back(path + ".corrupt-" + stamp);
        writeBytes(claimed.back(), "earlier copy");
    }
    writeBytes(path, randomBytes(4096, 4));
    // SQLite looks for a log under this very name, so an old one left behind would end up beside
    // the fresh store. It has to follow the main file to its new name.
    writeBytes(path + "-wal", "old log");

    auto r = openStoreFile(path);
    ASSERT_FALSE(r.movedTo.empty());
    for (const auto& c : claimed) {
        EXPECT_NE(r.movedTo, c);
        EXPECT_EQ(readBytes(c), "earlier copy");
    }
    EXPECT_EQ(readBytes(r.movedTo + "-wal"), "old log");
    r.store->writeInt("Coins", 4);
    r.store.reset();
    EXPECT_EQ(openClean(path)->readInt("Coins"), 4);
}

TEST_F(StoreFile, EmptyFileBecomesAStoreInPlace) {
    fs::create_directories(fs::path(path).parent_path());
    writeBytes(path, "");
    // No problem and no move are expected: SQLite takes a file of zero bytes as a new database,
    // and there is nothing in it to keep.
    auto store = openClean(path);
    store->writeInt("Coins", 5);
    store.reset();
    EXPECT_EQ(openClean(path)->readInt("Coins"), 5);
}

// Files that may hold good progress but cannot be used right now are left
// exactly as they are, and no store is given: the game must not start on
// an empty one and hide the progress.
TEST_F(StoreFile, FileThatCannotBeUsedNowIsLeftAloneAndNoStoreIsGiven) {
    struct Case {
        const char* name;
        std::function<void(Sql& other)> hold;  // keeps the file busy while openFile runs
        // Changes the file for good and is finished before the store is opened, unlike hold, whose
        // lock must last through the attempt. A case leaves the one it does not need empty.
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"locked by another program", [](Sql& o) { o.run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"); }, {}},
        {"written by a newer game", {}, [&] { Sql(path).run("PRAGMA user_version = 2"); }},
        {"a folder where the file should be", {}, [&] {
             fs::remove(path);
             fs::create_directories(path);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "nested");
        {
            auto store = openClean(path);
            store->writeInt("Coins", 6);
        }
        if (c.prepare) c.prepare();
        // Taken after prepare(), so the case's own change belongs to what must be left alone. A
        // folder has no bytes to compare and is skipped later.
        const std::string before = fs::is_regular_file(path) ? readBytes(path) : "";
        // Lives until the end of the loop body, so a lock taken through it is still held while
        // openStoreFile() runs and while the results are checked.
        Sql other(path);
        if (c.hold) c.hold(other);

        auto r = openStoreFile(path);
        EXPECT_FALSE(r.store);
        EXPECT_NE(r.problem.find(path), std::string::npos) << r.problem;
        EXPECT_NE(r.problem.find("left as it is"), std::string::npos) << r.problem;
        EXPECT_EQ(r.movedTo, "");
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(readBytes(path), before);
        }
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_EQ(entry.path().string().find(".corrupt-"), std::string::npos) << entry.path();
    }
}

TEST_F(StoreFile, FolderThatCannotBeCreatedGivesAStoreThatSaysItCannotSave) {
    // A plain file sits where the first folder of the path should go, so the folder cannot be
    // made. No earlier progress can be hidden behind it, so a store is given, but one that works
    // in memory only.
    writeBytes(dir / "nested", "a file where the folder should be");
    auto r = openStoreFile(path);
    ASSERT_TRUE(r.store);
    EXPECT_NE(r.problem.find("could not create the folder"), std::string::npos) << r.problem;
    r.store->writeInt("Coins", 1);
    r.store->commitFrame();
    EXPECT_EQ(r.store->readInt("Coins"), 1);
    EXPECT_TRUE(r.store->notSaving());
    EXPECT_FALSE(r.store->saveNow());
    EXPECT_EQ(readBytes(dir / "nested"), "a file where the folder should be");
}

// ---------------------------------------------------------------- one game per store

TEST_F(StoreFile, SecondGameOnTheSameStoreIsRefusedAndTheFirstNamed) {
    // The first pipe tells the parent that the child has the store open. The second keeps the
    // child waiting until the parent closes its end.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        close(ready[0]);
        // The child must drop its own copy of this write end, or the read below would not end when
        // the parent closes the other copy.
        close(release[1]);
        auto r = openStoreFile(path);
        if (!r.store) _exit(2);
        r.store->writeInt("Coins", 11);
        r.store->commitFrame();
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        // Nothing is ever sent: the read returns 0 when the parent closes its end, so only a
        // negative result is an error. The child is also let go if the parent ends early.
        if (read(release[0], &c, 1) < 0) _exit(4);  // holds the store until told
        // _exit runs no destructors, so the store is closed by hand to let go of the file
        // properly.
        r.store.reset();
        _exit(0);
    }
    // If the child fails before it is ready, the read below then returns 0 and the test fails
    // instead of hanging.
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);

    auto second = openStoreFile(path);
    EXPECT_FALSE(second.store);
    EXPECT_NE(second.problem.find(path + " is in use by another running game (process " + std::to_string(first) + ")"),
              std::string::npos)
        << second.problem;
    // A second one in this process is refused all the same.
    EXPECT_FALSE(openStoreFile(path).store);

    close(release[1]);
    int status = 0;
    waitpid(first, &status, 0);
    close(ready[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto after = openClean(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->readInt("Coins"), 11);
    // Locks taken with fcntl do not conflict within one process, so a refusal here does not follow
    // from the two-process check above and is tested separately.
    EXPECT_FALSE(openStoreFile(path).store) << "the store holds the lock while it is open";
    after.reset();
    EXPECT_TRUE(openClean(path)) << "closing the store lets the next game in";
}

// ---------------------------------------------------------------- permissions

// Runs `check` in a child process that permissions bind (root's are dropped
// to "nobody"), in a folder it owns; returns the failures it reports.
std::string asPlainUser(const fs::path& folder, const std::function<void(std::vector<std::string>& failures)>& check) {
    int fds[2];
    // Trouble in the set-up is returned as text like any other failure, so the caller only has to
    // compare the result with "".
    if (pipe(fds) != 0) return "pipe failed";
    pid_t child = fork();
    if (child < 0) return "fork failed";
    if (child == 0) {
        close(fds[0]);
        std::vector<std::string> failures;
        // The order matters: changing the owner needs root, and the group must go before the user,
        // because after setuid() the right to change it is gone. Without root the first condition
        // is false and the check runs as the current user.
        if (geteuid() == 0 && (chown(folder.c_str(), 65534, 65534) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            failures.push_back("could not become an unprivileged user");
        else
            check(failures);
        std::string text;
        for (const auto& f : failures) text += f + "\n";
        if (write(fds[1], text.data(), text.size()) < 0) _exit(1);
        // Leaves from here instead of returning, because a return would carry on with the parent's
        // test inside the child.
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    // Reads to the end before waiting for the child. The other way round, a report too long for
    // the pipe would leave both processes waiting for each other.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal may have written nothing, and without this line its empty report
    // would pass for success.
    if (!WIFEXITED(status)) text += "the child died, status " + std::to_string(status);
    return text;
}

TEST(StorePermissions, OnlyAReadableFileThatIsNotAStoreIsMovedAside) {
    TempDir dir;
    // mkdtemp makes the directory accessible to its owner only, so the unprivileged child could
    // not get through it to the folder below.
    chmod(dir.path().c_str(), 0777);
    const fs::path folder = dir.path() / "busgame";
    fs::create_directories(folder);
    const std::string path = (folder / "progress.db").string();
    // The check runs in the child, where a failed gtest expectation would be recorded in memory
    // the parent does not see. Failures are therefore collected as strings and sent back.
    const std::string report = asPlainUser(folder, [&](std::vector<std::string>& failures) {
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) failures.push_back(what);
        };
        auto noCopies = [&] {
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().string().find(".corrupt-") != std::string::npos) return false;
            return true;
        };
        {
            auto r = openStoreFile(path);
            if (!r.store) return failures.push_back("could not create the store: " + r.problem);
            r.store->writeInt("Coins", 3550);
        }
        // Read after the scope above has closed the store, so this is the complete file, which the
        // next cases must leave byte for byte the same.
        const std::string good = readBytes(path);

        // Unreadable: left alone, and the game does not start.
        chmod(path.c_str(), 0);
        auto unreadable = openStoreFile(path);
        expect(!unreadable.store, "an unreadable store gave a store");
        expect(unreadable.problem.find("Permission denied") != std::string::npos &&
                   unreadable.problem.find("left as it is") != std::string::npos,
               "unreadable: " + unreadable.problem);
        chmod(path.c_str(), 0644);
        expect(readBytes(path) == good && noCopies(), "an unreadable store was touched");

        // Readable, not writable: read, and every save fails and says so.
        auto readOnlyRun = [&](const std::string& what, const std::string& why) {
            // The file holds 3550 and the run tries to save 1. The change may live in memory only,
            // and the comparison with good at the end shows whether it got further.
            auto r = openStoreFile(path);
            if (!r.store) return failures.push_back(what + ": no store: " + r.problem);
            expect(r.problem.find(why) != std::string::npos, what + ": " + r.problem);
            expect(r.store->readInt("Coins") == 3550, what + ": the values were not read");
            r.store->writeInt("Coins", 1);
            r.store->commitFrame();
            expect(r.store->notSaving(), what + ": a failed save is not shown");
            expect(!r.store->saveNow(), what + ": saveNow reports success");
            r.store.reset();
            expect(readBytes(path) == good && noCopies(), what + ": the file was touched");
        };
        chmod(path.c_str(), 0444);
        readOnlyRun("read-only file", "the file is read-only");
        // The file becomes writable again so that in the next run the folder is the only obstacle.
        chmod(path.c_str(), 0644);
        // Must happen while the folder is still writable. The next run then finds no lock file and
        // cannot create one, and still has to read the values.
        fs::remove(path + ".lock");
        chmod(folder.c_str(), 0555);
        readOnlyRun("read-only folder", "its folder is read-only");

        // A log left by a game that died, which cannot be written: its frame
        // is read, and the game says it cannot save.
        chmod(folder.c_str(), 0755);
        expect(!fs::exists(path + "-shm"), "a read-only run left a shared-memory file");
        {
            pid_t died = fork();
            if (died == 0) {
                auto r = openStoreFile(path);
                if (!r.store) _exit(2);
                r.store->writeInt("Coins", 4000);
                r.store->commitFrame();
                _exit(r.store->lastError().empty() ? 0 : 3);  // no close: the log stays
            }
            int status = 0;
            waitpid(died, &status, 0);
            expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the dying game failed: " + std::to_string(status));
        }
        // The dead child's 4000 is in this log while the main file still holds 3550, so a store
        // that ignored the log would be caught by the value it reads.
        const std::string log = readBytes(path + "-wal");
        // One side file is protected at a time and made writable again at the end of the round, so
        // each is tested as the only obstacle.
        for (const char* protect : {"-wal", "-shm"}) {
            chmod((path + protect).c_str(), 0444);
            const std::string what = std::string("read-only ") + protect + " file";
            auto r = openStoreFile(path);
            if (!r.store) {
                failures.push_back(what + ": no store: " + r.problem);
                continue;
            }
            expect(r.problem.find("will not be saved") != std::string::npos, what + ": " + r.problem);
            expect(r.store->readInt("Coins") == 4000, what + ": the log's frame was not read");
            r.store->writeInt("Coins", 5);
            r.store->commitFrame();
            expect(r.store->notSaving() && !r.store->saveNow(), what + ": a save that cannot land is not reported");
            r.store.reset();
            expect(readBytes(path + "-wal") == log, what + ": the log was changed");
            chmod((path + protect).c_str(), 0644);
        }
        {
            // With everything writable, the same log must be taken up without complaint. Closing
            // this store folds it into the main file, so no old log lies beside the foreign file
            // written next.
            auto r = openStoreFile(path);
            expect(r.store && r.problem.empty() && r.store->readInt("Coins") == 4000, "writable again: " + r.problem);
        }

        // Not a store, in a folder where it cannot be moved: left as it is.
        chmod(folder.c_str(), 0755);
        writeBytes(path, "not a store at all, but somebody's text");
        chmod(folder.c_str(), 0555);
        auto foreign = openStoreFile(path);
        // A store is given here, unlike for the unreadable file, because a readable file that is
        // no store hides no progress. The game can run, but it must say that it cannot save.
        expect(foreign.store && foreign.movedTo.empty(), "foreign file in a read-only folder: " + foreign.problem);
        expect(foreign.problem.find("not a usable progress store") != std::string::npos,
               "foreign: " + foreign.problem);
        if (foreign.store) {
            foreign.store->writeInt("Coins", 1);
            foreign.store->commitFrame();
            expect(foreign.store->notSaving(), "foreign: a failed save is not shown");
        }
        expect(readBytes(path) == "not a store at all, but somebody's text", "the foreign file was changed");
        // A folder without write permission would keep TempDir from deleting what is in it when
        // the parent is not root.
        chmod(folder.c_str(), 0755);
    });
    EXPECT_EQ(report, "");
}

// ---------------------------------------------------------------- location

class EnvGuard {
public:
    // Remembers the variables as they are now and puts them back at the end of the scope. The name
    // pointers are kept as given, so they must outlive the guard, as string literals do.
    explicit EnvGuard(std::vector<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            // The value is copied because later changes to the environment may invalidate what
            // getenv returned. An unset variable is kept apart from an empty one so that each is
            // restored as it was.
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    ~EnvGuard() {
        for (auto& [n, v] : saved_) set(n, v);
    }
    // No value means that the variable is removed, not set to an empty string. The test cases rely
    // on that difference.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(StoreLocation, DefaultPathPrecedence) {
    EnvGuard guard({"BUSGAME_STORE", "XDG_DATA_HOME", "HOME"});
    using S = std::optional<std::string>;
    struct Case {
        const char* override;
        S store, xdg, home;
        const char* expected;
    };
    // The first usable source wins: the override, BUSGAME_STORE, XDG_DATA_HOME, then HOME with
    // .local/share. An empty variable counts as unset, a relative XDG_DATA_HOME is passed over,
    // and a trailing slash as in "/xdg/" is not doubled in the result.
    const Case cases[] = {
        {"/cli/p.db", "/env/p.db", "/xdg", "/home/u", "/cli/p.db"},
        {"", "/env/p.db", "/xdg", "/home/u", "/env/p.db"},
        {"", "", "/xdg", "/home/u", "/xdg/busgame/progress.db"},
        {"", std::nullopt, "/xdg/", "/home/u", "/xdg/busgame/progress.db"},
        {"", std::nullopt, "", "/home/u", "/home/u/.local/share/busgame/progress.db"},
        {"", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/busgame/progress.db"},
        {"", std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/busgame/progress.db"},
    };
    for (const Case& c : cases) {
        // All three variables are set or removed in every round, so nothing carries over from the
        // case before.
        EnvGuard::set("BUSGAME_STORE", c.store);
        EnvGuard::set("XDG_DATA_HOME", c.xdg);
        EnvGuard::set("HOME", c.home);
        EXPECT_EQ(defaultStorePath(c.override), c.expected)
            << "override '" << c.override << "' store '" << c.store.value_or("<unset>") << "' xdg '"
            << c.xdg.value_or("<unset>") << "'";
    }
}

}  // namespace
}  // namespace eng
