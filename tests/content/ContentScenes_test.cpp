// The game's scene files as a whole: each one loads and starts without a
// scene fault, carries the name the scene list loads it by, and together they
// use every component the game registers.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "ContentWorld.h"
#include "engine/registry.h"

namespace fs = std::filesystem;
using content::World;

namespace {

std::vector<fs::path> sceneFiles() {
    std::vector<fs::path> out;
    for (const auto& f : fs::directory_iterator(content::contentDir()))
        if (f.is_regular_file() && f.path().extension() == ".json") out.push_back(f.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Type names of every component the game's sources register.
std::set<std::string> registeredInSources() {
    std::set<std::string> out;
    const std::regex plain(R"(REGISTER_COMPONENT\(\s*(\w+)\s*\))");
    const std::regex named(R"(REGISTER_COMPONENT_AS\(\s*[\w:]+\s*,\s*\"([^\"]+)\"\s*\))");
    for (const auto& f : fs::recursive_directory_iterator(fs::path(BUSGAME_SOURCE_DIR) / "src")) {
        if (f.path().extension() != ".cpp") continue;
        std::ifstream in(f.path());
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        for (const auto* re : {&plain, &named})
            for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it) out.insert((*it)[1]);
    }
    return out;
}

void collectTypes(const nlohmann::json& scene, std::set<std::string>& out) {
    for (const auto& o : scene.value("objects", nlohmann::json::array()))
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.contains("type") && c["type"].is_string()) out.insert(c["type"].get<std::string>());
}

// Registered types that no scene needs to carry.
const std::set<std::string> kDeveloperTools = {
    "Collider",        // the abstract base of the colliders
    "ColliderBounds",  // logs an error-level line whenever a body lies inside a volume: a debugging probe
};

// Types whose scenes have not been written yet; entries go as their scenes
// land (the test says which ones have become stale).
const std::set<std::string> kNotYetInAScene = {};

}  // namespace

TEST(ContentScenes, EveryFileLoadsAndStartsWithoutASceneFault) {
    auto files = sceneFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        World w;
        std::string error;
        ASSERT_TRUE(eng::loadSceneFile(w.e, f.string(), error)) << error;
        w.wait(3);  // set-up, first frames, the controller's delayed calls
        EXPECT_EQ(World::errors(), "") << "error lines while starting " << f.filename();
    }
}

TEST(ContentScenes, FilesCarryTheNamesTheSceneListLoadsThemBy) {
    std::set<std::string> listed;
    for (const auto& s : game::kGameScenes) {
        fs::path p = content::contentDir() / (std::string(s.file) + ".json");
        listed.insert(p.filename().string());
        if (!fs::exists(p)) continue;  // a scene still being written
        EXPECT_EQ(content::readJson(p).value("scene", ""), s.name) << p.filename();
    }
    for (const char* driving : {"Night Parking Lot", "Day Parking Lot", "Game_Play 2", "BeachParking",
                                "Street Parking", "CareerMode", "ParkingMode"}) {
        World w;
        EXPECT_TRUE(w.open(driving)) << driving << ": " << w.e.lastSceneError();
        EXPECT_EQ(w.e.sceneName(), driving);
    }
    for (const auto& f : sceneFiles()) EXPECT_TRUE(listed.count(f.filename().string())) << f << " is in no scene list";
}

TEST(ContentScenes, EveryGameComponentAppearsInSomeScene) {
    std::set<std::string> used;
    for (const auto& f : sceneFiles()) collectTypes(content::readJson(f), used);
    const auto registered = registeredInSources();
    ASSERT_GT(registered.size(), 50u);
    std::vector<std::string> missing, stale;
    for (const auto& t : registered) {
        EXPECT_NE(eng::Registry::get().byName(t), nullptr) << t << " is not in the registry";
        if (used.count(t) || kDeveloperTools.count(t)) continue;
        if (!kNotYetInAScene.count(t)) missing.push_back(t);
    }
    for (const auto& t : kNotYetInAScene) {
        EXPECT_TRUE(registered.count(t)) << t << " in kNotYetInAScene is not a registered type";
        if (used.count(t)) stale.push_back(t);
    }
    std::string m;
    for (const auto& t : missing) m += " " + t;
    EXPECT_TRUE(missing.empty()) << "registered but in no scene:" << m;
    if (!stale.empty()) {
        std::string s;
        for (const auto& t : stale) s += " " + t;
        std::cout << "[ note ] now used by a scene, drop from kNotYetInAScene:" << s << "\n";
    }
}
