#pragma once
// Small building blocks for the career and route tests: the player's bus,
// trigger volumes, and stepping with one physics step per frame.

#include <string>

#include "ads/AdsScript.h"
#include "gameplay/GamePlay_Sound_Manager.h"
#include "packages/animation.h"
#include "engine/audio.h"
#include "engine/ui.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"

namespace careertest {

// One fixed physics step per frame.
constexpr double kFrame = 0.02;

// The player's bus: a box body tagged "Player". These tests place buses by
// hand where the triggers are, so their world has no solid part.
inline eng::Node* makeBus(eng::Engine& e, eng::Vec3 at = {0, 0, -50}, const std::string& tag = "Player") {
    e.physics().setSolidsEnabled(false);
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

// The scene's ad manager (its banner hooks log "ShowBanner: <name>").
inline game::AdsScript* makeAds(eng::Engine& e) { return e.createNode("Ads")->add<game::AdsScript>(); }

// The narrator with a clip per message, named after its field.
struct Narrator {
    game::GamePlay_Sound_Manager* manager = nullptr;
    eng::AudioSource* voice = nullptr;
    eng::Node* panel = nullptr;
    eng::UiText* text = nullptr;
    // Clips played so far (message voices), in order.
    std::vector<std::string> played;
    int seen = 0;
    // Call once per frame to collect newly started voices.
    void collect() {
        if (voice->playCount() != seen) {
            seen = voice->playCount();
            played.push_back(voice->clip ? voice->clip->name : "-");
        }
    }
};
inline Narrator makeNarrator(eng::Engine& e) {
    Narrator n;
    eng::Node* root = e.createNode("Narrator");
    n.voice = e.createNode("voice", root)->add<eng::AudioSource>();
    auto* bg = e.createNode("background", root)->add<eng::AudioSource>();
    auto* steps = e.createNode("footsteps", root)->add<eng::AudioSource>();
    n.panel = e.createNode("panel", root);
    n.text = e.createNode("text", n.panel)->add<eng::UiText>();
    n.panel->hide();
    eng::Assets& a = e.assets();
    n.manager = root->add<game::GamePlay_Sound_Manager>([&](game::GamePlay_Sound_Manager& m) {
        m.StartMsg = a.clip("StartMsg");
        m.PickSoldier = a.clip("PickSoldier");
        m.GotoDropLocation = a.clip("GotoDropLocation");
        m.DropsSoldiers = a.clip("DropsSoldiers");
        m.GoodJobDriver = a.clip("GoodJobDriver");
        m.YouBusted = a.clip("YouBusted");
        m.LevelFailed = a.clip("LevelFailed");
        m.Notisfications = n.voice;
        m.BackgroundSounds = bg;
        m.FootStepsSounds = steps;
        m.TypewriterObj = n.panel;
        m.TypewriterText = n.text;
    });
    return n;
}

// Warnings and errors logged since the last Log::clear(), one per line: a
// scene built right plays without any.
inline std::string faults() {
    std::string out;
    for (auto& l : eng::Log::lines())
        if (l.level != eng::LogLevel::Info) out += l.text + "\n";
    return out;
}

inline void frames(eng::Engine& e, int n) { e.stepFrames(n, kFrame); }

// Puts `body` at `at` and runs the frame whose physics step reports enters and leaves.
inline void moveTo(eng::Engine& e, eng::Node* body, eng::Vec3 at) {
    body->setPosition(at);
    e.step(kFrame);
}

}  // namespace careertest
