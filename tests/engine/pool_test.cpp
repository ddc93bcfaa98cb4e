// Slot pools: objects of one kind made one after another lie one after
// another, freed places are taken again lowest first, and a pool emptied
// starts again from its beginning, so a new scene is laid out in its order.
#include "engine/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/engine.h"

using namespace eng;

namespace {

std::uintptr_t at(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

struct PoolProbe : Component {
    int n = 0;
    void onFrame() override { ++n; }
};

}  // namespace

TEST(SlotPool, HandsOutInOrderReusesLowestFirstAndRestartsWhenEmpty) {
    SlotPool pool(40, 8);
    std::vector<void*> p;
    for (int i = 0; i < 6; ++i) p.push_back(pool.take());
    for (int i = 1; i < 6; ++i) EXPECT_EQ(at(p[i]) - at(p[i - 1]), pool.slotSize());
    SlotPool::free(p[4]);
    SlotPool::free(p[1]);
    SlotPool::free(p[3]);
    EXPECT_EQ(pool.take(), p[1]);
    EXPECT_EQ(pool.take(), p[3]);
    EXPECT_EQ(pool.take(), p[4]);
    for (void* q : p) SlotPool::free(q);
    EXPECT_EQ(pool.live(), 0u);
    EXPECT_EQ(pool.take(), p[0]);  // emptied: from the start again
    SlotPool::free(p[0]);
}

TEST(SlotPool, FillsBlockAfterBlock) {
    SlotPool pool(1000, 8);
    std::vector<void*> p;
    for (std::size_t i = 0; i < 3 * SlotPool::kBlock / 1000; ++i) p.push_back(pool.take());
    for (void* q : p) {
        std::uintptr_t block = at(q) & ~(SlotPool::kBlock - 1);
        EXPECT_LE(at(q) + pool.slotSize(), block + SlotPool::kBlock);  // never across a block's end
    }
    for (void* q : p) SlotPool::free(q);
    EXPECT_EQ(pool.live(), 0u);
}

TEST(SlotPool, ComponentsOfATypeLieTogetherInTheOrderTheyAreMade) {
    Engine e;
    std::vector<PoolProbe*> made;
    e.openScene("pool", [&](Engine& en) {
        for (int i = 0; i < 50; ++i) {
            Node* n = en.createNode("n");
            n->add<PoolProbe>();
            made.push_back(n->add<PoolProbe>());
        }
    });
    for (std::size_t i = 1; i < made.size(); ++i) EXPECT_LT(at(made[i - 1]), at(made[i]));
    e.step(1.0 / 60);
    for (PoolProbe* p : made) EXPECT_EQ(p->n, 1);
}
