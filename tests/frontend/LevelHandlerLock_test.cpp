/*
 * Checks that a page opens level buttons according to "Level_unlock" flags in the store. The
 * fixture creates locked buttons for levels 2 to 20, wires them to the page's fields and runs one
 * frame; `opened` and `untouched` then judge a button. Flags have to be written before `open`,
 * because the page acts on them as it starts.
 */
#include <gtest/gtest.h>

#include "frontend/LevelHandlerLock.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/ui.h"

using game::LevelHandlerLock;

namespace {

class LevelHandlerLockTest : public ::testing::Test {
protected:
    eng::Engine e;
    std::vector<eng::UiButton*> buttons;  // levels 2..20
    LevelHandlerLock* page = nullptr;

    void open(bool leaveOutLevel7 = false) {
        e.openScene("Levels", [&](eng::Engine& en) {
            buttons.clear();
            for (int n = 2; n <= 20; ++n) {
                eng::Node* b = en.createNode("Level" + std::to_string(n));
                en.createNode("Lock", b);
                buttons.push_back(b->add<eng::UiButton>([](eng::UiButton& x) { x.interactable = false; }));
            }
            page = en.createNode("Page")->add<LevelHandlerLock>([&](LevelHandlerLock& p) {
                eng::Ref<eng::UiButton>* fields[] = {&p.level2,  &p.level3,  &p.level4,  &p.level5,  &p.level6,
                                                    &p.level7,  &p.level8,  &p.level9,  &p.level10, &p.level11,
                                                    &p.level12, &p.level13, &p.level14, &p.level15, &p.level16,
                                                    &p.level17, &p.level18, &p.level19, &p.level20};
                // Entry i stands for level i + 2 in both lists, so their order has to match.
                for (std::size_t i = 0; i < 19; ++i) *fields[i] = buttons[i];
                // Just the page's reference is dropped; button 7 still exists, so `untouched(7)`
                // can look at it.
                if (leaveOutLevel7) p.level7.reset();
            });
        });
        e.step(1.0 / 60);
    }
    // Child 0 is the lock mark made in `open`. This is not the opposite of `untouched`: a button
    // with only one of its two properties changed fails both.
    bool opened(int level) const {
        auto* b = buttons[static_cast<std::size_t>(level - 2)];
        return b->interactable && !b->node().child(0)->shown();
    }
    bool untouched(int level) const {
        auto* b = buttons[static_cast<std::size_t>(level - 2)];
        return !b->interactable && b->node().child(0)->shown();
    }
};

TEST_F(LevelHandlerLockTest, NoFlagsChangeNoButton) {
    open();
    for (int n = 2; n <= 20; ++n) EXPECT_TRUE(untouched(n)) << n;
}

// Only the exact string "T" opens a level; lower case, "True" and the integer 1 do not. Levels 3
// and 19 are checked as neighbours of opened ones, to catch an index that is off by one.
TEST_F(LevelHandlerLockTest, OpensExactlyTheLevelsFlaggedT) {
    e.store().writeString("Level_unlock2", "T");
    e.store().writeString("Level_unlock9", "t");
    e.store().writeString("Level_unlock10", "True");
    e.store().writeInt("Level_unlock11", 1);
    e.store().writeString("Level_unlock20", "T");
    e.store().writeString("Level_unlock1", "T");   // no such button
    e.store().writeString("Level_unlock21", "T");  // nor this one
    open();
    EXPECT_TRUE(opened(2));
    EXPECT_TRUE(opened(20));
    for (int n : {3, 9, 10, 11, 19}) EXPECT_TRUE(untouched(n)) << n;
}

TEST_F(LevelHandlerLockTest, MissingButtonIsReportedAndTheRestStillOpen) {
    eng::Log::clear();
    e.store().writeString("Level_unlock7", "T");
    e.store().writeString("Level_unlock8", "T");
    open(true);
    EXPECT_TRUE(untouched(7));
    EXPECT_TRUE(opened(8));
    EXPECT_EQ(eng::Log::lines().size(), 1u);
    EXPECT_EQ(eng::Log::lines().front().level, eng::LogLevel::Error);
}

}  // namespace
