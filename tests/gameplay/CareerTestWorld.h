#pragma once
// Small building blocks for the career and route tests: the player's bus,
// trigger volumes, and stepping with one physics step per frame.

#include <string>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace careertest {

// One fixed physics step per frame.
constexpr double kFrame = 0.02;

// The player's bus: a box body tagged "Player".
inline eng::Node* makeBus(eng::Engine& e, eng::Vec3 at = {0, 0, -50}, const std::string& tag = "Player") {
    eng::Node* bus = e.createNode(tag == "Player" ? "Bus" : "Other");
    bus->setTag(tag);
    bus->setPosition(at);
    bus->add<eng::BoxCollider>([](eng::BoxCollider& b) { b.size = {2.5f, 3, 10}; });
    bus->add<eng::RigidBody>();
    return bus;
}

// A trigger volume at `at`, with a box collider of `size`.
inline eng::Node* makeTrigger(eng::Engine& e, const std::string& name, eng::Vec3 at, eng::Vec3 size = {4, 4, 4}) {
    eng::Node* n = e.createNode(name);
    n->setPosition(at);
    n->add<eng::BoxCollider>([&](eng::BoxCollider& b) {
        b.isTrigger = true;
        b.size = size;
    });
    return n;
}

// An animator state of `length` seconds.
inline eng::AnimState animState(const std::string& name, float length = 1) {
    eng::AnimState s;
    s.name = name;
    s.length = length;
    return s;
}

inline void frames(eng::Engine& e, int n) { e.stepFrames(n, kFrame); }

// Puts `body` at `at` and runs the frame whose physics step reports enters and leaves.
inline void moveTo(eng::Engine& e, eng::Node* body, eng::Vec3 at) {
    body->setPosition(at);
    e.step(kFrame);
}

}  // namespace careertest
