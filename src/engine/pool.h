#pragma once
// Fixed-size slots carved from 64 KiB blocks, so that objects of one kind made
// one after another lie one after another, and a pass over them walks memory
// in order. Freed slots are handed out again lowest address first; a pool
// whose every slot is free starts again from its first block, so a scene
// loaded after another is laid out in its own order.
//
// Contract: make and free on the engine's thread (the engine runs on one
// thread). A slot's block is found from its address, so free() needs only
// the pointer. Slots larger than kMaxSlot are not pooled (fits() says so).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

class SlotPool {
public:
    static constexpr std::size_t kBlock = 64 * 1024;
    static constexpr std::size_t kMaxSlot = kBlock / 16;
    static constexpr bool fits(std::size_t size, std::size_t align) { return size <= kMaxSlot && align <= 64; }

    SlotPool(std::size_t size, std::size_t align);
    ~SlotPool();  // every slot must be free by then
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    void* take();
    // Returns a slot taken from any pool to its own.
    static void free(void* p);
    std::size_t live() const { return live_; }
    std::size_t slotSize() const { return size_; }

    // One pool per type, never destroyed (objects may outlive static destruction).
    template <class T>
    static SlotPool& of() {
        static SlotPool* pool = new SlotPool(sizeof(T), alignof(T));
        return *pool;
    }

private:
    void give(void* p);
    void addBlock();

    std::size_t size_, first_;  // slot size; offset of the first slot in a block
    std::vector<unsigned char*> blocks_;
    std::size_t block_ = 0;  // block being carved, when carving_
    bool carving_ = false;
    unsigned char* next_ = nullptr;
    std::size_t left_ = 0;     // slots left to carve in it
    std::vector<void*> free_;  // sorted high to low when sorted_
    bool sorted_ = true;
    std::size_t live_ = 0;
};

}  // namespace eng
