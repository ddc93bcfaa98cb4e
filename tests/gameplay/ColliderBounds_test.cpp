/*
 * Moves a 2-wide body by hand through a 6-wide trigger volume and checks that ColliderBounds
 * starts watching on entry, reports once when the body is wholly inside, and reports again only
 * after a new entry.
 */
#include <gtest/gtest.h>

#include "gameplay/ColliderBounds.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"

using namespace eng;
using game::ColliderBounds;

TEST(ColliderBoundsTest, ReportsOnceInsideThenWatchesTheNextEntry) {
    Log::clear();
    Engine e;
    Node* body = nullptr;
    ColliderBounds* cb = nullptr;
    e.openScene("Bounds", [&](Engine& en) {
        en.createNode("Volume")->add<BoxCollider>([](BoxCollider& b) {
            b.isTrigger = true;
            b.size = {6, 4, 6};
        });
        body = en.createNode("Body");
        body->setPosition({20, 0, 0});
        body->add<BoxCollider>([](BoxCollider& b) { b.size = {2, 2, 2}; });
        body->add<RigidBody>()->setKinematic(true);
        cb = body->add<ColliderBounds>();
    });
    auto place = [&](float x) {
        body->setPosition({x, 0, 0});
        e.step(0.1);
    };
    place(20);
    EXPECT_EQ(cb->playerCollider.get(), body->get<Collider>());
    // The volume ends at x = 3. Here the body spans 2 to 4, so the watch runs without a report; at
    // x = 2 it spans 1 to 3, and touching the face counts as inside.
    place(3);  // half in
    EXPECT_TRUE(cb->boundsRoutine);
    EXPECT_FALSE(Log::has("Object in bounds"));
    place(2);  // flush with the volume's face
    EXPECT_TRUE(Log::has(LogLevel::Error, "Object in bounds"));
    EXPECT_FALSE(cb->boundsRoutine);
    place(1);
    EXPECT_EQ(Log::count("Object in bounds"), 1);
    place(20);
    place(0);
    EXPECT_EQ(Log::count("Object in bounds"), 2);
}
