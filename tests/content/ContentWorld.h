#pragma once
// Helpers for the tests that load the game's own scene files: where the
// content lives, a fresh engine on the game's scene list, the level layouts
// the scenes were generated from, and a few ways to play a driving scene as a
// player would (buttons, the bus's autopilot, holding the throttle).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "frontend/MainMenuController.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "scene/scenefile.h"
#include "engine/ui.h"
#include "packages/vehicle.h"
#include "progress/SceneList.h"

namespace content {

constexpr double kFrame = 1.0 / 60;

inline std::filesystem::path contentDir() { return std::filesystem::path(BUSGAME_SOURCE_DIR) / "content"; }

inline nlohmann::json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

// The layout of one mode (content/levels/<stem>.json).
inline nlohmann::json layout(const std::string& stem) { return readJson(contentDir() / "levels" / (stem + ".json")); }

struct World {
    eng::Engine e;

    World() {
        eng::Log::clear();
        game::MainMenuController::IsNextLevel = false;
        eng::registerSceneFileLoader();
        game::addGameScenes(e, contentDir().string());
    }
    ~World() { game::MainMenuController::IsNextLevel = false; }

    eng::ProgressStore& store() { return e.store(); }

    bool open(const std::string& scene) { return e.openScene(scene); }

    eng::Node* find(const std::string& path) const { return e.findByPath(path); }

    bool shown(const std::string& path) const {
        eng::Node* n = find(path);
        return n && n->activeInTree();
    }

    std::string text(const std::string& path) const {
        eng::Node* n = find(path);
        eng::UiText* t = n ? n->get<eng::UiText>() : nullptr;
        return t ? t->text() : "<no text at " + path + ">";
    }

    // Called after every frame these helpers step (to watch something along the way).
    std::function<void()> everyFrame;

    // Steps frames until `cond` holds; false after `seconds` of real time.
    bool until(const std::function<bool()>& cond, double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame); i <= n; ++i) {
            if (cond()) return true;
            e.step(kFrame);
            if (everyFrame) everyFrame();
        }
        return false;
    }
    void wait(double seconds) { e.stepSeconds(seconds, kFrame); }

    // Presses a shown button, as a player's tap would.
    void click(const std::string& path) {
        eng::Node* n = find(path);
        ASSERT_NE(n, nullptr) << path;
        ASSERT_TRUE(n->activeInTree()) << path << " is hidden";
        auto* b = n->get<eng::UiButton>();
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->click()) << path;
        e.step(kFrame);
    }

    eng::VehicleController* bus() const { return e.findComponent<eng::VehicleController>(); }

    // The autopilot to `path`; true once the bus has stopped there.
    bool driveTo(const std::string& path, float radius = 1.5f, double seconds = 60) {
        eng::Node* target = find(path);
        eng::VehicleController* v = bus();
        if (!target || !v) return false;
        eng::Ref<eng::VehicleController> ref(v);
        v->DriveTo(target->position(), radius);
        return until([&] { return !ref || !ref->autopilotActive(); }, seconds) && ref && ref->autopilotArrived();
    }
    // The autopilot towards `path`, stepping until `done` holds (the bus may be frozen on the way).
    bool driveUntil(const std::string& path, const std::function<bool()>& done, float radius = 0.3f,
                    double seconds = 60) {
        eng::Node* target = find(path);
        eng::VehicleController* v = bus();
        if (!target || !v) return false;
        v->DriveTo(target->position(), radius);
        bool ok = until(done, seconds);
        if (auto* b = bus()) b->CancelAutopilot();
        return ok;
    }
    // Full throttle straight ahead until `done` holds (the "w" key).
    bool throttleUntil(const std::function<bool()>& done, double seconds = 20) {
        e.input().pressKey(eng::Key::W);
        bool ok = until(done, seconds);
        e.input().releaseKey(eng::Key::W);
        e.step(kFrame);
        return ok;
    }

    bool busFrozen() const {
        eng::VehicleController* v = bus();
        auto* rb = v ? v->node().get<eng::RigidBody>() : nullptr;
        return rb && rb->isKinematic();
    }

    // Error lines logged since the last clear, one per line of the result.
    static std::string errors() {
        std::string out;
        for (const auto& l : eng::Log::lines())
            if (l.level == eng::LogLevel::Error) out += "  " + l.text + "\n";
        return out;
    }
};

}  // namespace content
