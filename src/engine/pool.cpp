// Slot pools. Each 64 KiB block starts with a pointer to its pool, so that a
// slot is returned by address alone. Under AddressSanitizer free slots are
// poisoned, so a use after free of a pooled object is still reported (until
// the slot is handed out again).
#include "engine/pool.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define BUSGAME_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define BUSGAME_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define BUSGAME_POISON(p, n) ((void)(p), (void)(n))
#define BUSGAME_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace eng {

namespace {
struct BlockHead {
    SlotPool* pool;
};
std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

SlotPool::SlotPool(std::size_t size, std::size_t align)
    : size_(roundUp(std::max(size, sizeof(void*)), align)), first_(roundUp(sizeof(BlockHead), align)) {
    assert(fits(size, align));
}

SlotPool::~SlotPool() {
    assert(live_ == 0);
    for (unsigned char* b : blocks_) {
        BUSGAME_UNPOISON(b, kBlock);
        ::operator delete (b, std::align_val_t{kBlock});
    }
}

void SlotPool::addBlock() {
    auto* b = static_cast<unsigned char*>(::operator new (kBlock, std::align_val_t{kBlock}));
    new (b) BlockHead{this};
    BUSGAME_POISON(b + first_, kBlock - first_);
    blocks_.push_back(b);
}

void* SlotPool::take() {
    void* p;
    if (!free_.empty()) {
        if (!sorted_) {
            std::sort(free_.begin(), free_.end(), std::greater<>());
            sorted_ = true;
        }
        p = free_.back();
        free_.pop_back();
    } else {
        if (left_ == 0) {
            std::size_t nextBlock = carving_ ? block_ + 1 : 0;
            if (nextBlock == blocks_.size()) addBlock();
            block_ = nextBlock;
            carving_ = true;
            next_ = blocks_[block_] + first_;
            left_ = (kBlock - first_) / size_;
        }
        p = next_;
        next_ += size_;
        --left_;
    }
    ++live_;
    BUSGAME_UNPOISON(p, size_);
    return p;
}

void SlotPool::give(void* p) {
    BUSGAME_POISON(p, size_);
    assert(live_ > 0);
    if (--live_ == 0) {
        // Everything is free: carve from the first block again, in order.
        free_.clear();
        sorted_ = true;
        carving_ = false;
        left_ = 0;
        return;
    }
    if (!free_.empty() && p > free_.back()) sorted_ = false;
    free_.push_back(p);
}

void SlotPool::free(void* p) {
    auto addr = reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(kBlock - 1);
    reinterpret_cast<BlockHead*>(addr)->pool->give(p);
}

}  // namespace eng
