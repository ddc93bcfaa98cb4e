/*
 * Measures what the progress store costs: single reads from an in-memory store, end-of-frame
 * commits and checkpoints on a file store, and a full demo run. The file benchmarks work in a
 * temporary directory that is declared ahead of the store, so the store is destroyed before its
 * files are deleted. Where a median or maximum matters, each call is timed by hand into a vector,
 * which must be sorted before the counters are read from it. The demo benchmark instead slips a
 * timing wrapper between the engine's store and the file backend and groups the waits by frame.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "playtest/playtest.h"
#include "progress/SceneList.h"
#include "scene/scenefile.h"
#include "store/store.h"
#include "store/store_sqlite.h"

namespace {

namespace fs = std::filesystem;

// Gives n distinct keys, "Level0Unlock" to "Level199Unlock" for 200. None equals the plain "Level"
// key that some benchmarks write beside them.
std::vector<std::string> someKeys(int n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keys.push_back("Level" + std::to_string(i) + "Unlock");
    return keys;
}

// Owns a fresh directory for one benchmark run. Declare it before whatever opens files inside it,
// as locals are destroyed in reverse order.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "busgame-store-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so tmpl holds the real name
        // afterwards. On failure path stays empty, which the destructor checks.
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal through ec, so no filesystem_error is
        // thrown out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// About as many keys as a played-through game holds.
void BM_ReadInt(benchmark::State& state) {
    auto store = eng::ProgressStore::inMemory();
    auto keys = someKeys(200);
    for (std::size_t i = 0; i < keys.size(); ++i) store->writeInt(keys[i], static_cast<std::int32_t>(i));
    store->commitFrame();
    std::size_t i = 0;
    for (auto _ : state) {
        // The value read is otherwise unused; without this the compiler could drop the work.
        benchmark::DoNotOptimize(store->readInt(keys[i]));
        // Steps through the keys in order and wraps from 199 to 0, so the reads are spread over
        // the whole set.
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_ReadInt);

void BM_ReadString(benchmark::State& state) {
    auto store = eng::ProgressStore::inMemory();
    auto keys = someKeys(200);
    for (const auto& k : keys) store->writeString(k, "2024-05-01 12:00:00");
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->readString(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_ReadString);

// Frame with five changed keys, committed to a file store.
void BM_FrameOfFiveWritesToFile(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::openStoreFile((dir.path / "progress.db").string());
    if (!opened.problem.empty()) {
        state.SkipWithError(opened.problem.c_str());
        return;
    }
    auto& store = *opened.store;
    auto keys = someKeys(200);
    // Creates the 200 keys and commits them before the loop, so the timed frames update existing
    // rows for the rotating key instead of adding them.
    for (const auto& k : keys) store.writeInt(k, 0);
    store.commitFrame();
    std::int32_t frame = 0;
    for (auto _ : state) {
        // Counting up from 1 makes each value differ from the one stored before, the initial 0
        // included, so all five writes are real changes.
        ++frame;
        store.writeInt("Coins", frame);
        store.writeInt("Level", frame);
        store.writeInt(keys[static_cast<std::size_t>(frame) % keys.size()], frame);
        store.writeInt("TotalScore", frame);
        store.writeString("LastRewardTime", std::to_string(frame));
        store.commitFrame();  // the log's length starts checkpoints on their own thread
    }
    if (!store.lastError().empty()) state.SkipWithError(store.lastError().c_str());
}
BENCHMARK(BM_FrameOfFiveWritesToFile);

// The same frame when the game rewrites values it already holds.
void BM_FrameOfUnchangedWritesToFile(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::openStoreFile((dir.path / "progress.db").string());
    auto& store = *opened.store;
    // Only the first pass brings new values; from the second on, each write repeats what the store
    // already has.
    for (auto _ : state) {
        store.writeInt("Coins", 100);
        store.writeInt("Level", 3);
        store.writeInt("Mode", 1);
        store.writeInt("TotalScore", 12);
        store.writeString("LastRewardTime", "2024-05-01 12:00:00");
        store.commitFrame();
    }
}
BENCHMARK(BM_FrameOfUnchangedWritesToFile);

// The checkpoint at a scene load after a minute of frames with writes: what
// the frame waits for it (asking for it: frameMaxUs), and how long it then
// runs away from the frame (backgroundMs, with the log's own checkpoints
// started on the way).
void BM_CheckpointAfterAMinute(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::openStoreFile((dir.path / "progress.db").string());
    auto& store = *opened.store;
    std::int32_t frame = 0;
    double backgroundMs = 0;
    std::vector<double> frameUs;
    for (auto _ : state) {
        state.PauseTiming();
        // 3600 frames are a minute at 60 per second. The counter runs on across iterations, so
        // each of these commits carries a changed value.
        for (int i = 0; i < 3600; ++i) {
            store.writeInt("Coins", ++frame);
            store.commitFrame();
        }
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        store.checkpoint();
        frameUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        store.saveNow();
        // Still measured from t0, so the figure covers the checkpoint request as well as saveNow.
        backgroundMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.ResumeTiming();
    }
    state.counters["backgroundMs"] = backgroundMs / static_cast<double>(state.iterations());
    std::sort(frameUs.begin(), frameUs.end());
    // With the 20 fixed iterations this is index 10, the upper of the two middle samples.
    state.counters["frameMedianUs"] = frameUs[frameUs.size() / 2];
    state.counters["frameMaxUs"] = frameUs.back();
}
// The count is fixed because the 3600 commits before each sample run with the timer paused: the
// library would not see their cost when picking a count itself.
BENCHMARK(BM_CheckpointAfterAMinute)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The end-of-frame commit of a frame with 1 or 10 changed keys, on a file
// store. Goal: median under 20 us.
void BM_CommitFrameWrites(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::openStoreFile((dir.path / "progress.db").string());
    if (!opened.problem.empty()) {
        state.SkipWithError(opened.problem.c_str());
        return;
    }
    auto& store = *opened.store;
    auto keys = someKeys(200);
    for (const auto& k : keys) store.writeInt(k, 0);
    store.commitFrame();
    store.checkpoint();
    const int writes = static_cast<int>(state.range(0));
    std::vector<double> us;
    // Room for 1,048,576 samples up front, since push_back runs while the library's timer is on
    // and regrowing the vector would be counted.
    us.reserve(1 << 20);
    std::int32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++frame;
        // Takes the next block of keys each frame: with 10 writes, frame 1 uses keys 10 to 19 and
        // frame 20 wraps to 0 to 9. A frame's keys are distinct, so it commits exactly that many
        // changes.
        for (int w = 0; w < writes; ++w)
            store.writeInt(keys[static_cast<std::size_t>(frame * writes + w) % keys.size()], frame);
        state.ResumeTiming();
        // Timed separately because the library's figure includes the overhead of pausing and
        // resuming, and gives no median or maximum.
        auto t0 = std::chrono::steady_clock::now();
        store.commitFrame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    if (!store.lastError().empty()) state.SkipWithError(store.lastError().c_str());
    std::sort(us.begin(), us.end());
    state.counters["medianUs"] = us[us.size() / 2];
    state.counters["maxUs"] = us.back();
}
BENCHMARK(BM_CommitFrameWrites)->Arg(1)->Arg(10);

// 100,000 frames of play (about half an hour) that each write a key, with no
// scene load in between (the log's length alone starts checkpoints): the
// longest any frame waits on the store. Goal: never more than 1 ms.
void BM_LongestCommitOverAGame(benchmark::State& state) {
    for (auto _ : state) {
        ScratchDir dir;
        auto opened = eng::openStoreFile((dir.path / "progress.db").string());
        if (!opened.problem.empty()) {
            state.SkipWithError(opened.problem.c_str());
            return;
        }
        auto& store = *opened.store;
        auto keys = someKeys(200);
        std::vector<double> us;
        us.reserve(100000);
        for (std::int32_t frame = 1; frame <= 100000; ++frame) {
            store.writeInt(keys[static_cast<std::size_t>(frame) % keys.size()], frame);
            auto t0 = std::chrono::steady_clock::now();
            store.commitFrame();
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        if (!store.lastError().empty()) state.SkipWithError(store.lastError().c_str());
        std::sort(us.begin(), us.end());
        state.counters["medianUs"] = us[us.size() / 2];
        // Index 99,900 of the 100,000 sorted samples, leaving 99 above it.
        state.counters["p999Us"] = us[us.size() * 999 / 1000];
        state.counters["maxUs"] = us.back();
        // Counts samples strictly above 1000 us: 900, 1000 and 1200 would give 1.
        state.counters["over1ms"] = static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
    }
}
BENCHMARK(BM_LongestCommitOverAGame)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- a whole demo

// Forwards to the file backend and adds up, per engine frame, the time the
// caller spent inside it: what a frame waits on the store.
class TimedBackend final : public eng::StoreBackend {
public:
    // Takes ownership of the inner backend but only refers to the engine, which must outlive any
    // timed call.
    TimedBackend(std::unique_ptr<eng::StoreBackend> inner, const eng::Engine& e) : inner_(std::move(inner)), e_(e) {}
    std::map<std::string, eng::StoreValue> loadAll() override { return inner_->loadAll(); }
    bool commit(const std::vector<Change>& changes, std::string& error) override {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = inner_->commit(changes, error);
        add(t0);
        return ok;
    }
    void checkpoint() override {
        auto t0 = std::chrono::steady_clock::now();
        inner_->checkpoint();
        add(t0);
        ++checkpoints;
    }
    // Indexed by engine frame number; 0 means that no time was recorded for that frame.
    std::vector<double> usPerFrame;
    int checkpoints = 0;

private:
    // Sums by frame, so a commit and a checkpoint in the same frame count as one wait. A first
    // call in frame 5 grows the vector to six entries, the earlier five being 0.
    void add(std::chrono::steady_clock::time_point t0) {
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        auto f = static_cast<std::size_t>(e_.time().frame);
        if (usPerFrame.size() <= f) usPerFrame.resize(f + 1, 0.0);
        usPerFrame[f] += us;
    }
    std::unique_ptr<eng::StoreBackend> inner_;
    const eng::Engine& e_;
};

// The headless demo on a file store: the longest any frame (scene loads
// included) waits on the store. Goal: never more than 1 ms.
void BM_StoreWaitsOverTheDemo(benchmark::State& state) {
    const std::string content = std::string(BUSGAME_SOURCE_DIR) + "/content";
    for (auto _ : state) {
        ScratchDir dir;
        eng::clearSceneFileCache();
        eng::Log::clear();
        eng::Engine e;
        auto opened = eng::SqliteBackend::open((dir.path / "progress.db").string());
        if (!opened.backend) {
            state.SkipWithError(opened.reason.c_str());
            return;
        }
        auto timedOwned = std::make_unique<TimedBackend>(std::move(opened.backend), e);
        // Keeps a plain pointer for reading the results, as ownership passes to the store and then
        // to the engine. It is valid only while the engine keeps that store.
        TimedBackend* timed = timedOwned.get();
        // Installed before the first scene opens, so store work done during scene loads is
        // measured too.
        e.setStore(std::make_unique<eng::ProgressStore>(std::move(timedOwned)));
        eng::registerSceneFileLoader();
        game::addGameScenes(e, content);
        e.openScene(0);
        eng::PlaytestRunner runner(e);
        auto r = runner.runFile(content + "/demo.play");
        if (!r.ok) state.SkipWithError(r.message.c_str());
        std::vector<double> us;
        // Drops frames without store work, which would otherwise pull the median towards 0.
        for (double v : timed->usPerFrame)
            if (v > 0) us.push_back(v);
        std::sort(us.begin(), us.end());
        // back() and the median index need at least one sample.
        if (us.empty()) continue;
        state.counters["framesWithStoreWork"] = static_cast<double>(us.size());
        state.counters["checkpoints"] = timed->checkpoints;
        state.counters["medianUs"] = us[us.size() / 2];
        state.counters["maxUs"] = us.back();
        state.counters["over1ms"] = static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
    }
}
BENCHMARK(BM_StoreWaitsOverTheDemo)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
