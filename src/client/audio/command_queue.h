#pragma once
// A fixed-size single-producer, single-consumer queue without locks: the main
// thread pushes, the mixing thread pops. Neither side ever waits for the
// other; a full queue refuses the push (the producer decides what to drop).

#include <array>
#include <atomic>
#include <cstddef>

namespace client::audio {

template <class T, std::size_t N>
class CommandQueue {
    static_assert((N & (N - 1)) == 0, "capacity must be a power of two");

public:
    // Producer side only.
    bool push(const T& v) {
        std::size_t h = head_.load(std::memory_order_relaxed);
        if (h - tail_.load(std::memory_order_acquire) == N) return false;
        items_[h & (N - 1)] = v;
        head_.store(h + 1, std::memory_order_release);
        return true;
    }
    // Consumer side only.
    bool pop(T& out) {
        std::size_t t = tail_.load(std::memory_order_relaxed);
        if (t == head_.load(std::memory_order_acquire)) return false;
        out = items_[t & (N - 1)];
        tail_.store(t + 1, std::memory_order_release);
        return true;
    }
    std::size_t capacity() const { return N; }

private:
    std::array<T, N> items_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace client::audio
