/*
 * Checks a component that waits for a delay, shows the next node and then removes itself from its
 * own node. The three-node chain shows that a link's wait starts only once that link is shown, so
 * the delays add up along the chain. The other tests separate the two clocks involved: the reveal
 * keeps to real time when game time almost stands still, while a call on game time removes a
 * component that has no next node.
 */
#include <gtest/gtest.h>

#include "dressing/EnableGameObjectInHierarchy.h"
#include "engine/engine.h"
#include "engine/log.h"

using namespace eng;
using game::EnableGameObjectInHierarchy;

namespace {
// A chain a -> b -> c: each link reveals the next after its delay.
struct Chain {
    Engine e;
    Node *a = nullptr, *b = nullptr, *c = nullptr;
    explicit Chain(float delay) {
        e.openScene("chain", [&](Engine& en) {
            a = en.createNode("a");
            b = en.createNode("b");
            c = en.createNode("c");
            // Both later links are hidden before their components are added; otherwise their
            // delays would run alongside the first one instead of after it.
            b->hide();
            c->hide();
            a->add<EnableGameObjectInHierarchy>([&](EnableGameObjectInHierarchy& x) {
                x.Next = b;
                x.Delay = delay;
            });
            b->add<EnableGameObjectInHierarchy>([&](EnableGameObjectInHierarchy& x) {
                x.Next = c;
                x.Delay = delay;
            });
        });
    }
};
}  // namespace

TEST(EnableGameObjectInHierarchy, RevealsTheChainOneAfterAnotherAndGoes) {
    Log::clear();
    Chain ch(0.5f);
    EXPECT_TRUE(Log::has("Yes its working"));
    // The 0.5 s delay takes 30 frames of 1/60 s: after 29 the next node must still be hidden, and
    // one more shows it.
    ch.e.stepFrames(29);
    EXPECT_FALSE(ch.b->shown());
    ch.e.stepFrames(1);
    EXPECT_TRUE(ch.b->shown());
    EXPECT_EQ(ch.a->get<EnableGameObjectInHierarchy>(), nullptr);  // gone after the reveal
    ch.e.stepFrames(30);
    EXPECT_TRUE(ch.c->shown());
    EXPECT_EQ(ch.b->get<EnableGameObjectInHierarchy>(), nullptr);
}

TEST(EnableGameObjectInHierarchy, RevealsInRealTimeWhileTheGameIsPaused) {
    Chain ch(1);
    // At this scale one real second is only 0.00001 s of game time, so a 1 s delay counted in game
    // time could not end within the test.
    ch.e.setTimeScale(0.00001f);
    ch.e.stepSeconds(1.0);
    ch.e.step(1.0 / 60);
    EXPECT_TRUE(ch.b->shown());
    ch.e.stepSeconds(1.1);
    EXPECT_TRUE(ch.c->shown());
}

TEST(EnableGameObjectInHierarchy, GameTimeCallWithoutNextRemovesIt) {
    Engine e;
    Node* a = nullptr;
    e.openScene("lone", [&](Engine& en) {
        a = en.createNode("a");
        a->add<EnableGameObjectInHierarchy>([](EnableGameObjectInHierarchy& x) { x.Delay = 0.5f; });
    });
    // Game time ahead of real time: the game-time call comes first.
    e.setTimeScale(4);
    // Ten frames of 1/60 s are about 0.17 s of real time but 0.67 s of game time at scale 4, so
    // only the game-time delay of 0.5 s has passed.
    e.stepFrames(10);
    EXPECT_EQ(a->get<EnableGameObjectInHierarchy>(), nullptr);
}
