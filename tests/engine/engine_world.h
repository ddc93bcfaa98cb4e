#pragma once
// The platform tests' world: an engine stepped with a fixed frame, and a probe
// component that writes every callback it receives into one shared trace as
// "<label>.<event>", so a test can compare what happened, in order, with
// what the engine's rules say. A probe can also act from inside a callback.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/registry.h"

namespace enginetest {

inline std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}
inline int traced(const std::string& line) {
    int n = 0;
    for (auto& l : trace()) n += l == line;
    return n;
}

struct EngineProbe : eng::Component {
    std::string label;
    std::set<std::string> only;  // record only these events (all when empty)
    // Actions run after recording an event ("frame", "physics", ...).
    std::map<std::string, std::function<void(EngineProbe&)>> on;

    void rec(const std::string& ev) {
        if (only.empty() || only.count(ev)) trace().push_back(label + "." + ev);
        if (auto it = on.find(ev); it != on.end() && it->second) {
            auto fn = it->second;  // the action may replace itself
            fn(*this);
        }
    }
    void onCreate() override { rec("create"); }
    void onShow() override { rec("show"); }
    void onHide() override { rec("hide"); }
    void onFirstFrame() override { rec("first"); }
    void onFrame() override { rec("frame"); }
    void onLateFrame() override { rec("late"); }
    void onPhysicsStep() override { rec("physics"); }
    void onBodyEnter(eng::Collider& other) override { rec("enter:" + other.node().name()); }
    void onBodyLeave(eng::Collider& other) override { rec("leave:" + other.node().name()); }
    void onOverlay() override { rec("overlay"); }
    void onAppResume() override { rec("resume"); }
    void onDestroyed() override { rec("destroyed"); }

    // Operations called by name.
    void Ping() { rec("Ping"); }
    void Mark(std::string what) { rec("Mark:" + what); }
};

// A test world: one engine, a fixed frame, helpers to make probes.
struct World {
    eng::Engine e;
    double frame = 1.0 / 60;

    World() {
        trace().clear();
        eng::Log::clear();
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) e.step(frame);
    }
    // A new object named `name` with a probe labelled `label` (default: the name).
    static EngineProbe* probe(eng::Engine& en, const std::string& name, eng::Node* parent = nullptr,
                              std::set<std::string> only = {}, const std::string& label = "") {
        eng::Node* n = en.createNode(name, parent);
        return n->add<EngineProbe>([&](EngineProbe& p) {
            p.label = label.empty() ? name : label;
            p.only = std::move(only);
        });
    }
    // Opens a scene built by `build` and clears the trace.
    void open(const std::function<void(eng::Engine&)>& build, const std::string& name = "test") {
        e.openScene(name, build);
    }
};

}  // namespace enginetest
