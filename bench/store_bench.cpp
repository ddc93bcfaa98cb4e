#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> someKeys(int n) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) keys.push_back("Level" + std::to_string(i) + "Unlock");
    return keys;
}

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "busgame-store-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) path = tmpl;
    }
    ~ScratchDir() {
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
        benchmark::DoNotOptimize(store->readInt(keys[i]));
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
    auto opened = eng::ProgressStore::openFile((dir.path / "progress.db").string());
    if (!opened.problem.empty()) {
        state.SkipWithError(opened.problem.c_str());
        return;
    }
    auto& store = *opened.store;
    auto keys = someKeys(200);
    for (const auto& k : keys) store.writeInt(k, 0);
    store.commitFrame();
    std::int32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        store.writeInt("Coins", frame);
        store.writeInt("Level", frame);
        store.writeInt(keys[static_cast<std::size_t>(frame) % keys.size()], frame);
        store.writeInt("TotalScore", frame);
        store.writeString("LastRewardTime", std::to_string(frame));
        store.commitFrame();
        // The log only shrinks at checkpoints, which the game does at scene loads.
        if (frame % 1024 == 0) {
            state.PauseTiming();
            store.checkpoint();
            state.ResumeTiming();
        }
    }
    if (!store.lastError().empty()) state.SkipWithError(store.lastError().c_str());
}
BENCHMARK(BM_FrameOfFiveWritesToFile);

// The same frame when the game rewrites values it already holds.
void BM_FrameOfUnchangedWritesToFile(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::ProgressStore::openFile((dir.path / "progress.db").string());
    auto& store = *opened.store;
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

// Cost of the checkpoint at a scene load after a minute of frames with writes.
void BM_CheckpointAfterAMinute(benchmark::State& state) {
    ScratchDir dir;
    auto opened = eng::ProgressStore::openFile((dir.path / "progress.db").string());
    auto& store = *opened.store;
    std::int32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 3600; ++i) {
            store.writeInt("Coins", ++frame);
            store.commitFrame();
        }
        state.ResumeTiming();
        store.checkpoint();
    }
}
BENCHMARK(BM_CheckpointAfterAMinute)->Unit(benchmark::kMillisecond);

}  // namespace
