/*
 * Runs small scenes of boxes on a ground plane and checks that the physics world and the engine's
 * nodes agree. Each test builds a scene through the fixture, steps it at 0.02 s and reads
 * positions back from the nodes. Changes are made on the nodes and components, never on the
 * physics world directly, and show up in the steps that follow. The body and static counts tell
 * whether the world still holds something it should have dropped.
 */
#include "packages/bulletworld.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/engine.h"
#include "engine/physics.h"

using namespace eng;

namespace {
struct SolidWorldFixture {
    Engine e;
    // The scene is built before the constructor returns, so node pointers set inside `build` can
    // be used straight after.
    explicit SolidWorldFixture(const std::function<void(Engine&)>& build) {
        e.openScene("solids", [&](Engine& en) {
            en.createNode("ground")->add<PlaneCollider>();
            build(en);
        });
    }
    void run(double seconds) { e.stepSeconds(seconds, 0.02); }
    // `of` gives null while solids are switched off, so call this only with them on.
    BulletWorld& solids() { return *BulletWorld::of(e); }
};

Node* box(Engine& e, const char* name, Vec3 at, Vec3 size, float mass = 0, bool kinematic = false) {
    Node* n = e.createNode(name);
    n->setPosition(at);
    n->add<BoxCollider>([&](BoxCollider& b) { b.size = size; });
    // With no mass and not kinematic, the box gets no RigidBody and stays static scenery. A
    // kinematic box given no mass gets a mass of 1.
    if (mass > 0 || kinematic)
        n->add<RigidBody>([&](RigidBody& r) {
            r.mass = mass > 0 ? mass : 1;
            r.setKinematic(kinematic);
        });
    return n;
}
}  // namespace

TEST(SolidWorld, ABoxFallsAndRestsOnTheGround) {
    Node* b = nullptr;
    SolidWorldFixture w([&](Engine& en) { b = box(en, "crate", {0, 5, 0}, {1, 1, 1}, 10); });
    w.run(3);
    // A box 1 high rests with its centre half its height above the ground, at 0.5.
    EXPECT_NEAR(b->position().y, 0.5f, 0.03f);
    EXPECT_LT(b->get<RigidBody>()->velocity.length(), 0.05f);
    // The ground plane is the one static; the crate counts only as a body.
    EXPECT_EQ(w.solids().staticCount(), 1u);
    EXPECT_EQ(w.solids().bodyCount(), 1u);
}

TEST(SolidWorld, TakesUpWhatTheGameChanges) {
    struct Case {
        const char* name;
        std::function<void(Node& crate, Node& floor)> change;
        std::function<void(Node& crate)> expect;
    };
    const Case cases[] = {
        {"a velocity set on the body",
         [](Node& c, Node&) {
             c.get<RigidBody>()->velocity = {0, 0, 5};
         },
         [](Node& c) { EXPECT_GT(c.position().z, 0.5f); }},
        {"a move by hand teleports it",
         [](Node& c, Node&) {
             // 20 is far beyond the slab, which ends at x = 2, so only x is checked: the crate is
             // free to fall there.
             c.setPosition({20, 0.5f, 0});
         },
         [](Node& c) { EXPECT_NEAR(c.position().x, 20, 0.01f); }},
        {"the floor under it switched off", [](Node&, Node& f) { f.get<BoxCollider>()->setEnabled(false); },
         [](Node& c) { EXPECT_LT(c.position().y, 2.5f); }},
        {"the floor under it moved away",
         [](Node&, Node& f) {
             f.setPosition({50, 2, 0});
         },
         [](Node& c) { EXPECT_LT(c.position().y, 2.5f); }},
        {"its body frozen",
         [](Node& c, Node& f) {
             // The floor is taken away too; otherwise a crate that was not frozen would also stay
             // at 2.5.
             f.get<BoxCollider>()->setEnabled(false);
             c.get<RigidBody>()->setKinematic(true);
         },
         [](Node& c) { EXPECT_NEAR(c.position().y, 2.5f, 0.02f); }},
        {"its collider switched off: no longer solid, it moves by its velocity",
         [](Node& c, Node&) {
             c.get<BoxCollider>()->setEnabled(false);
             c.get<RigidBody>()->velocity = {1, 0, 0};
         },
         [](Node& c) {
             EXPECT_NEAR(c.position().y, 2.5f, 0.02f);
             // 1 m/s for 0.5 s is 0.5, so 0.4 leaves some slack.
             EXPECT_GT(c.position().x, 0.4f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node *crate = nullptr, *floor = nullptr;
        // Each case gets a fresh world, so one change cannot carry over into the next.
        SolidWorldFixture w([&](Engine& en) {
            floor = box(en, "floor", {0, 1.5f, 0}, {4, 1, 4});  // a static slab, top at 2
            crate = box(en, "crate", {0, 2.5f, 0}, {1, 1, 1}, 10);
        });
        w.run(1);
        // The crate must be at rest on the slab first, or the change would not explain what
        // happens after it.
        ASSERT_NEAR(crate->position().y, 2.5f, 0.02f);
        c.change(*crate, *floor);
        w.run(0.5);
        c.expect(*crate);
    }
}

TEST(SolidWorld, AKinematicBodyPushesAndIsNotPushed) {
    Node *pusher = nullptr, *crate = nullptr;
    SolidWorldFixture w([&](Engine& en) {
        pusher = box(en, "pusher", {0, 1, -3}, {2, 2, 2}, 0, true);
        crate = box(en, "crate", {0, 0.5f, 0}, {1, 1, 1}, 50);
    });
    w.run(1);
    for (int i = 0; i < 100; ++i) {  // its owner moves it at 5 m/s
        pusher->setPosition(pusher->position() + Vec3{0, 0, 0.1f});
        w.e.step(0.02);
    }
    // 100 moves of 0.1 take it from -3 to 7, with nothing lost to the crate's weight. Its front
    // face is then at 8, so the crate's centre belongs near 8.5.
    EXPECT_NEAR(pusher->position().z, 7, 1e-3);
    EXPECT_NEAR(pusher->position().y, 1, 1e-6);
    EXPECT_GT(crate->position().z, 7.5f);  // shoved ahead of it
}

TEST(SolidWorld, ABodyThatGoesLeavesNothingBehind) {
    Node* crate = nullptr;
    SolidWorldFixture w([&](Engine& en) { crate = box(en, "crate", {0, 0.5f, 0}, {1, 1, 1}, 10); });
    w.run(0.1);
    // The pointer must not be used after this; the later checks go through the counts and the new
    // box.
    crate->destroy();
    w.run(0.1);
    EXPECT_EQ(w.solids().bodyCount(), 0u);
    Node* again = box(w.e, "again", {0, 3, 0}, {1, 1, 1}, 10);  // may take the old one's address
    w.run(2);
    EXPECT_NEAR(again->position().y, 0.5f, 0.03f);
    EXPECT_EQ(w.solids().bodyCount(), 1u);
    // A scene change forgets everything.
    w.e.openScene("empty", [](Engine&) {});
    w.e.step(0.02);
    // The counts are unsigned, so a sum of 0 means both are 0.
    EXPECT_EQ(w.solids().bodyCount() + w.solids().staticCount(), 0u);
}

TEST(SolidWorld, SwitchedOffTheEngineMovesBodiesByTheirVelocity) {
    Node* crate = nullptr;
    SolidWorldFixture w([&](Engine& en) { crate = box(en, "crate", {0, 5, 0}, {1, 1, 1}, 10); });
    // Switched off before the first step. Without solids no gravity acts: y stays at 5 and z
    // reaches 2 m/s times 1 s.
    w.e.physics().setSolidsEnabled(false);
    crate->get<RigidBody>()->velocity = {0, 0, 2};
    w.run(1);
    EXPECT_NEAR(crate->position().y, 5, 1e-4);
    EXPECT_NEAR(crate->position().z, 2, 0.03f);
    EXPECT_EQ(BulletWorld::of(w.e), nullptr);
}
